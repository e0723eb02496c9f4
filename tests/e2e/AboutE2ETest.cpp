// GetVersion against the real program: the version line of its own version block.
#include "OrvaneProcess.h"
#include "OrvaneVersion.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

TEST(AboutE2E, GetVersionAnswersTheProgramsVersionLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const quint16 port = freeLoopbackPort();
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    ASSERT_TRUE(PanelConfig().confirmClose(false).listenPort(port).writeTo(file));

    OrvaneProcess orvane;
    orvane.start({file});
    ASSERT_TRUE(orvane.running());
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));

    // The block's file version is the release number; its "Date" is a fixed release date.
    const QStringList v = QStringLiteral(ORVANE_VERSION).split(QLatin1Char('.'));
    ASSERT_EQ(v.size(), 4);
    const QRegularExpression expected(
        QStringLiteral("^GetVersionResponse;Version=Version %1\\.%2 update %3 build %4, \\d{4}-\\d{2}-\\d{2}$")
            .arg(v[0], v[1], v[2], v[3]));
    client.send(QStringLiteral("GetVersion"));
    const std::optional<QString> answer = client.readLine();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(expected.match(*answer).hasMatch()) << answer->toStdString();

    // Read once at start-up: asking again gives the same line.
    client.send(QStringLiteral("getversion"));
    EXPECT_EQ(client.readLine(), answer);

    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));

    // The command line's --version prints the same line.
    QProcess version;
    version.start(QStringLiteral(ORVANE_BINARY), {QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForFinished(30000));
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_EQ(QStringLiteral("GetVersionResponse;Version=") + QString::fromLocal8Bit(version.readAllStandardOutput()),
              *answer + QLatin1Char('\n'));
}

} // namespace
