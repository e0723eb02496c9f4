// The configuration file across runs of the real program.
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A panel with two values, Speed and Temperature, which the tests address by these names. Only the
// port and the name of the protocol section vary between the callers.
QByteArray fixture(quint16 port, const char *protocolSection)
{
    return PanelConfig()
        .title(QStringLiteral("Rig 7"))
        .lines(2)
        .confirmClose(false)
        .autoSave(true)
        .okResponses(true)
        .protocolSection(QString::fromLatin1(protocolSection))
        .listenPort(port)
        .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
        .caption(QStringLiteral("Temperature"), QStringLiteral("\u00B0C"))
        .toArx();
}

// The file is closed when f goes out of scope, so the bytes are on disk before a program is
// started on them. The ASSERT leaves only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // Latin-1 maps every byte to one character, so two equal strings mean equal files, whatever
    // encoding the file uses.
    return QString::fromLatin1(f.readAll());
}

} // namespace

TEST(ConfigurationE2E, SettingsChangedOverTheProtocolSurviveARestart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rig.arx"));
    const quint16 port = freeLoopbackPort();
    writeFile(file, fixture(port, "NexoCmdProtocol5"));

    {
        // The inner block destroys the first process and its client before the second run listens
        // on the same port.
        OrvaneProcess orvane;
        orvane.start({file});
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        client.send(QStringLiteral("SetTagColor;Temperature=Lime"));
        EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("SetTagColorResponse;Temperature=OK;")));
        // The file is read only after the program has ended, because the new colour is saved on
        // the way out.
        EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    }
    const QString saved = readFile(file);
    EXPECT_TRUE(saved.contains(QStringLiteral("<NTP_TXT name=\"Title\" value=\"Rig 7\"/>")));
    EXPECT_TRUE(saved.contains(QStringLiteral("<ARX name=\"Numira2\">")));

    OrvaneProcess again;
    again.start({file});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("GetTagColor;Value=Temperature"));
    // The second process knows the colour only from the file, so this answer proves that it was
    // both written and read.
    EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("GetTagColorResponse;Temperature=Lime;")));
    EXPECT_EQ(again.stopWith(SIGTERM), std::optional<int>(0));
    // The second run changes nothing, so its own save must reproduce the file exactly.
    EXPECT_EQ(readFile(file), saved);
}

TEST(ConfigurationE2E, AnOlderProtocolSectionStillSetsThePort)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.arx"));
    const quint16 port = freeLoopbackPort();
    writeFile(file, fixture(port, "NexoCmdProtocol4"));
    OrvaneProcess orvane;
    orvane.start({file});
    LineClient client;
    // The port stands only in the older section, so a connection shows that the section was read.
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("SetValue;Speed=12.5"));
    EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("SetValueResponse;Speed=OK;")));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
}

// Settings added later are written only when set: the demo panel, which sets none
// of them, is saved exactly as it was read.
TEST(ConfigurationE2E, TheDemoPanelIsSavedByteForByte)
{
    QFile demo(QStringLiteral(ORVANE_DEMO_PANEL));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QByteArray bytes = demo.readAll();
    const quint16 port = freeLoopbackPort();
    const QByteArray listen = "<NTP_TXT name=\"ListenPort\" value=\"8701\"/>";
    // Without this check a demo panel with another port would pass through replace unchanged, and
    // the test would fail later with a connection error that hides the cause.
    ASSERT_TRUE(bytes.contains(listen));
    // A free port replaces the fixed one, so the test doesn't collide with a panel already
    // running. The saved file is compared with these altered bytes, not with the demo file itself.
    bytes.replace(listen, "<NTP_TXT name=\"ListenPort\" value=\"" + QByteArray::number(port) + "\"/>");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.arx"));
    writeFile(file, bytes);
    OrvaneProcess orvane;
    orvane.start({file});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("Show;Value=Status"));
    // The answer shows that the panel is loaded and serving before it is stopped. The command must
    // leave no trace in the saved file.
    EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("ShowResponse;Status=Visible")));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);
}
