// The panel without a screen: `orvane --headless` becomes a program of its own,
// built without the widget library, which answers and saves as the desktop
// program does.
#include "OrvaneProcess.h"
#include "PanelConfig.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The demo panel, listening on port.
QByteArray demoOn(quint16 port)
{
    QByteArray demo = readBytes(QStringLiteral(ORVANE_DEMO_PANEL));
    const QByteArray listen = "<NTP_TXT name=\"ListenPort\" value=\"";
    const qsizetype at = demo.indexOf(listen);
    if (at < 0)
        return {};
    const qsizetype end = demo.indexOf('"', at + listen.size());
    return demo.replace(at + listen.size(), end - at - listen.size(), QByteArray::number(port));
}

// Limits and trends, a bridge that is off but whose section the file has, a
// root setting and a section of a newer version, and a line's own section.
QByteArray richOn(quint16 port)
{
    return PanelConfig()
        .lines(2)
        .confirmClose(false)
        .autoSave(true)
        .listenPort(port)
        .number(QStringLiteral("FutureRootSetting"), 7)
        .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
        .caption(QStringLiteral("Load"), QStringLiteral("%"))
        .format(QStringLiteral("Speed"), QStringLiteral("%6.1f"))
        .button(QStringLiteral("Stop"), QStringLiteral("Stop;Now=1"))
        .section("  <ARX name=\"LineLimits\">\r\n"
                 "    <NTP_INT name=\"AlarmColor\" value=\"255\"/>\r\n"
                 "    <ARX name=\"Line1\">\r\n"
                 "      <NTP_TXT name=\"HighAlarm\" value=\"90\"/>\r\n"
                 "      <NTP_TXT name=\"Deadband\" value=\"2\"/>\r\n"
                 "      <NTP_INT name=\"TrendSeconds\" value=\"60\"/>\r\n"
                 "      <NTP_TXT name=\"FutureLimit\" value=\"x\"/>\r\n"
                 "    </ARX>\r\n"
                 "  </ARX>\r\n")
        .section("  <ARX name=\"MqttBridge\">\r\n"
                 "    <NTP_BOOL name=\"Enabled\" value=\"false\"/>\r\n"
                 "    <NTP_TXT name=\"Host\" value=\"127.0.0.1\"/>\r\n"
                 "  </ARX>\r\n")
        .section("  <ARX name=\"Numira2\">\r\n"
                 "    <NTP_TXT name=\"TagName\" value=\"load-tag\"/>\r\n"
                 "    <NTP_INT name=\"TagColor\" value=\"65280\"/>\r\n"
                 "  </ARX>\r\n")
        .section("  <ARX name=\"FromANewerVersion\">\r\n"
                 "    <NTP_TXT name=\"Kept\" value=\"as read\"/>\r\n"
                 "  </ARX>\r\n")
        .toArx();
}

// What a panel answers to each of these, in order.
const char *const Commands[] = {
    "SetValue;Speed=12.345",   "GetValue;Value=Speed", "SetValue;Load=words",
    "GetValue;Value=Load",     "SetValue;Nowhere=1",   "SetTagColor;Speed=clRed",
    "GetTagColor;Value=Speed", "GetVersion",           "Show",
    "NoSuchCommand;A=1",
};

struct PanelRun
{
    QStringList answers;
    QByteArray saved;
};

// Runs the program on file (headless or not) through the commands, then ends it
// as a service manager does.
std::optional<PanelRun> runPanel(const QString &file, quint16 port, bool headless)
{
    OrvaneProcess orvane;
    QStringList arguments;
    if (headless)
        arguments << QStringLiteral("--headless");
    orvane.start(arguments << file);
    LineClient client;
    if (!client.connectTo(port))
        return std::nullopt;
    PanelRun run;
    // Not every command is answered (Show without a state, a SetValue without the
    // option): what comes back before the last one's answer is the panel's answer.
    for (const char *command : Commands)
        client.send(QString::fromLatin1(command));
    const QString last = QStringLiteral("GetValueResponse;EndOfCommands=Error;");
    client.send(QStringLiteral("GetValue;Value=EndOfCommands"));
    for (int i = 0; i < 50; ++i) {
        const std::optional<QString> answer = client.readLine();
        if (!answer || *answer == last)
            break;
        run.answers.append(*answer);
    }
    if (orvane.stopWith(SIGTERM) != std::optional<int>(0))
        return std::nullopt;
    run.saved = readBytes(file);
    return run;
}

TEST(HeadlessE2E, TheHeadlessPanelIsAProgramWithoutWidgetsInTheSameProcess)
{
    QTemporaryDir dir;
    const quint16 port = freeLoopbackPort();
    const QString file = dir.filePath(QStringLiteral("demo.arx"));
    ASSERT_TRUE(writeBytes(file, demoOn(port)));
    OrvaneProcess orvane;
    orvane.start({QStringLiteral("--headless"), file});
    const qint64 pid = orvane.pid();
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("GetValue;Value=Speed"));
    ASSERT_TRUE(client.readLine());

    EXPECT_EQ(orvane.pid(), pid);
    EXPECT_EQ(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName(),
              QStringLiteral("orvane-headless"));
    const QByteArray maps = readBytes(QStringLiteral("/proc/%1/maps").arg(pid));
    ASSERT_FALSE(maps.isEmpty());
    EXPECT_TRUE(maps.contains("libQt6Core")) << maps.constData();
    EXPECT_FALSE(maps.contains("libQt6Widgets")) << maps.constData();
    EXPECT_FALSE(maps.contains("libQt6Gui")) << maps.constData();
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
}

struct PanelRow
{
    const char *name;
    QByteArray (*text)(quint16 port);
};

void PrintTo(const PanelRow &row, std::ostream *os)
{
    *os << row.name;
}

class HeadlessAsDesktop : public ::testing::TestWithParam<PanelRow>
{
};

// The same file, once under each program: the same answers, and the same bytes
// saved at the end.
TEST_P(HeadlessAsDesktop, AnswersAndSavesAsTheDesktopProgram)
{
    const quint16 port = freeLoopbackPort();
    const QByteArray text = GetParam().text(port);
    ASSERT_FALSE(text.isEmpty());
    QTemporaryDir desktopDir;
    QTemporaryDir headlessDir;
    const QString desktopFile = desktopDir.filePath(QStringLiteral("panel.arx"));
    const QString headlessFile = headlessDir.filePath(QStringLiteral("panel.arx"));
    ASSERT_TRUE(writeBytes(desktopFile, text));
    ASSERT_TRUE(writeBytes(headlessFile, text));

    const std::optional<PanelRun> desktop = runPanel(desktopFile, port, false);
    ASSERT_TRUE(desktop);
    const std::optional<PanelRun> headless = runPanel(headlessFile, port, true);
    ASSERT_TRUE(headless);
    EXPECT_GE(desktop->answers.size(), 5) << desktop->answers.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(desktop->answers.contains(QStringLiteral("GetTagColorResponse;Speed=Red;")))
        << desktop->answers.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(headless->answers, desktop->answers);
    EXPECT_TRUE(desktop->saved.contains("<ARX name=\"Numira1\">"));
    EXPECT_EQ(headless->saved, desktop->saved);
}

INSTANTIATE_TEST_SUITE_P(Panels, HeadlessAsDesktop,
                         ::testing::Values(PanelRow{"Demo", demoOn}, PanelRow{"LimitsMqttAndUnknown", richOn}),
                         [](const ::testing::TestParamInfo<PanelRow> &info) { return std::string(info.param.name); });

} // namespace
