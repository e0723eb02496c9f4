// The program's command line: options answer and end, unknown ones are refused,
// and nothing is ever taken as a configuration file unless it is one.
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Starts the real binary as a child process and judges it from outside, by exit status, output
// streams, protocol answers and the files left in its folder. The first test feeds a table of
// argument lists through runIn, which returns a Finished or nothing, and then lists the folder to
// see that no file appeared. The second test keeps its process running so that it can talk to it
// over a socket, ends it with SIGTERM and checks the same listing. Both work in temporary folders,
// so a listing shows only what that run left behind.
struct Finished
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program in folder without a display; nothing when it hung or crashed.
std::optional<Finished> runIn(const QString &folder, const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited environment stays except for these three, so the child gets neither a display
    // nor a Qt platform choice from the session running the tests.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(ORVANE_BINARY), arguments);
    // A program that could not be started also ends here, because waitForFinished then returns
    // false. The exit status is tested because exitCode means nothing after a crash.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        // Waits again so that the killed child is reaped before p is destroyed.
        p.waitForFinished(5000);
        return std::nullopt;
    }
    return Finished{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                    QString::fromLocal8Bit(p.readAllStandardError())};
}

QStringList entries(const QString &folder)
{
    // Hidden makes a stray dot file count too. Without NoDotAndDotDot an empty folder would list
    // "." and ".." and never equal an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(CommandLineE2E, OptionsAnswerOrAreRefusedAndNeverBecomeAFile)
{
    enum Outcome { Help, Version, Refused };
    struct Case
    {
        QStringList arguments;
        Outcome outcome;
    };
    // The mixed rows fix the precedence: --help answers even with a file name after it, while
    // --version followed by --bogus is refused. "--headles" shows that a near miss is not taken as
    // an abbreviation, even after a file name.
    const Case cases[] = {
        {{QStringLiteral("--help")}, Help},
        {{QStringLiteral("-h")}, Help},
        {{QStringLiteral("--help"), QStringLiteral("panel.arx")}, Help},
        {{QStringLiteral("--version")}, Version},
        {{QStringLiteral("--bogus")}, Refused},
        {{QStringLiteral("-x")}, Refused},
        {{QStringLiteral("--version"), QStringLiteral("--bogus")}, Refused},
        {{QStringLiteral("panel.arx"), QStringLiteral("--headles")}, Refused},
        {{QStringLiteral("--version=2")}, Refused},
        {{QStringLiteral("-")}, Refused},
        {{QStringLiteral("one.arx"), QStringLiteral("two.arx")}, Refused},
    };
    const QString usage = QStringLiteral("Usage: orvane [options] [FILE.arx]");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // A new folder for each row, so a leftover file is reported under the arguments that made
        // it.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::optional<Finished> run = runIn(dir.path(), c.arguments);
        ASSERT_TRUE(run);
        switch (c.outcome) {
        case Help:
            EXPECT_EQ(run->exitCode, 0);
            EXPECT_TRUE(run->out.startsWith(usage)) << run->out.toStdString();
            EXPECT_TRUE(run->out.contains(QStringLiteral("--headless"))) << run->out.toStdString();
            // What a new user needs before the man page: port, protocol, MQTT, signals, files, examples.
            for (const char *fact : {"127.0.0.1:8701", "GetValue;Value=Speed", "MQTT", "SIGTERM", "SIGHUP", "FILE.arx",
                                     "Examples:", "orvane-send 'SetValue;Speed=12.5'"})
                EXPECT_TRUE(run->out.contains(QString::fromUtf8(fact))) << fact;
            EXPECT_EQ(run->err, QString());
            break;
        case Version:
            EXPECT_EQ(run->exitCode, 0);
            // Accepts a line such as "Version 1.2 update 3 build 45, some text". The numbers may
            // have any length, so a new release does not break the test.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+ update \\d+ build \\d+, .+\\n$"))
                            .match(run->out)
                            .hasMatch())
                << run->out.toStdString();
            break;
        case Refused:
            EXPECT_EQ(run->exitCode, 2);
            // A refusal writes to standard error alone, so a script reading standard output gets
            // nothing it could mistake for an answer.
            EXPECT_EQ(run->out, QString());
            EXPECT_TRUE(run->err.startsWith(QStringLiteral("orvane: "))) << run->err.toStdString();
            EXPECT_TRUE(run->err.contains(usage)) << run->err.toStdString();
            break;
        }
        EXPECT_EQ(entries(dir.path()), QStringList());
    }
}

// A name starting with "-" is a file after "--"; --headless needs no display.
TEST(CommandLineE2E, HeadlessPanelReadsAndSavesAFileNamedLikeAnOption)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const quint16 port = freeLoopbackPort();
    const QString name = QStringLiteral("-panel.arx");
    // Written through the full path, where the leading "-" has no effect. The program later gets
    // the bare name, which it resolves against its working directory.
    ASSERT_TRUE(PanelConfig().confirmClose(false).listenPort(port).writeTo(dir.filePath(name)));

    // Declared after dir and so destroyed before it: when an assertion leaves the test early, the
    // QProcess destructor kills the child before its folder is removed.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(var));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    // Standard error goes straight to the test's own, so the program's messages appear in the test
    // log.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ORVANE_BINARY), {QStringLiteral("--headless"), QStringLiteral("--"), name});
    ASSERT_TRUE(p.waitForStarted(10000));

    LineClient client;
    EXPECT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("GetVersion"));
    const std::optional<QString> answer = client.readLine();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->startsWith(QStringLiteral("GetVersionResponse;"))) << answer->toStdString();

    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000));
    // Dying from the signal's default action would count as CrashExit, so this shows that the
    // program handled SIGTERM itself.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // The close-time save went to the named file and nowhere else.
    EXPECT_EQ(entries(dir.path()), QStringList{name});
}

} // namespace
