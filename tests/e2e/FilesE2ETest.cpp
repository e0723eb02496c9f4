// The configuration file is never lost or silently changed by the real program:
// full disks, early signals, values it cannot read, sections it does not know or a
// control refuses, and signals while a box is open.
#include "OrvaneProcess.h"
#include "QtPrinters.h"
#include "X11Session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the one occurrence of what in bytes.
QByteArray replaced(QByteArray bytes, const QByteArray &what, const QByteArray &with)
{
    EXPECT_EQ(bytes.count(what), 1) << what.toStdString();
    return bytes.replace(what, with);
}

class FilesE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        port = freeLoopbackPort();
        // The demo panel, listening on a port of its own.
        demo = replaced(readBytes(QStringLiteral(ORVANE_SOURCE_DIR "/examples/demo.arx")),
                        "<NTP_TXT name=\"ListenPort\" value=\"8701\"/>",
                        "<NTP_TXT name=\"ListenPort\" value=\"" + QByteArray::number(port) + "\"/>");
    }

    void TearDown() override
    {
        if (HasFailure())
            dir.setAutoRemove(false);
    }

    QString write(const QByteArray &bytes)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    }

    // Writes the panel file and starts the program on it, its standard error kept.
    void startOn(const QByteArray &bytes, OrvaneProcess &orvane)
    {
        write(bytes);
        OrvaneProcess::Launch launch;
        launch.captureErrors = true;
        orvane.start({file}, launch);
    }

    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("panel.arx"));
    quint16 port = 0;
    QByteArray demo;
};

} // namespace

TEST_F(FilesE2E, TheDemoPanelSavesByteIdentically)
{
    write(demo);
    OrvaneProcess orvane;
    orvane.start({file});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    EXPECT_EQ(readBytes(file), demo);
}

namespace {

// Where the panel's window is shown: offscreen, or on an X server under a
// window manager that frames every window, even one that asks for no frame.
struct WindowRow
{
    const char *name;
    bool x11;
    bool titleBar;
};

void PrintTo(const WindowRow &row, std::ostream *os)
{
    *os << row.name;
}

class FilesWindowE2E : public FilesE2E, public ::testing::WithParamInterface<WindowRow>
{
};

} // namespace

// The window is saved where and as large as it was loaded, start after start.
TEST_P(FilesWindowE2E, TheWindowKeepsItsPlaceAndSizeRunAfterRun)
{
    const WindowRow &row = GetParam();
    X11Session x11;
    OrvaneProcess::Launch launch;
    if (row.x11) {
        if (!X11Session::available())
            GTEST_SKIP() << "Xvfb or twm is not installed (scripts/deps.sh installs them)";
        const QString why = x11.start();
        ASSERT_EQ(why, QString());
        launch.platform = QStringLiteral("xcb");
        launch.environment.insert(QStringLiteral("DISPLAY"), x11.display());
    }
    const QByteArray panel =
        row.titleBar ? demo
                     : replaced(demo, "<NTP_BOOL name=\"EnableWindowTitle\" value=\"true\"/>",
                                "<NTP_BOOL name=\"EnableWindowTitle\" value=\"false\"/>");
    write(panel);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        OrvaneProcess orvane;
        orvane.start({file}, launch);
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
        EXPECT_EQ(readBytes(file), panel);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FilesWindowE2E,
                         ::testing::Values(WindowRow{"OffscreenWithoutTitleBar", false, false},
                                           WindowRow{"X11WithoutTitleBar", true, false},
                                           WindowRow{"X11WithTitleBar", true, true}),
                         [](const ::testing::TestParamInfo<WindowRow> &info) { return std::string(info.param.name); });

// A disk that takes no more than 4 KiB of the new file: the old one stays whole
// and the failure is reported.
TEST_F(FilesE2E, AFullDiskLeavesTheFileWholeAndSaysSo)
{
    ASSERT_GT(demo.size(), 4096);
    write(demo);
    OrvaneProcess orvane;
    OrvaneProcess::Launch launch;
    launch.captureErrors = true;
    launch.inChild = [] {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    };
    orvane.start({file}, launch);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    EXPECT_EQ(readBytes(file), demo);
    EXPECT_TRUE(orvane.errors().contains(QStringLiteral("could not be saved to %1").arg(file))) << orvane.errors().toStdString();
}

// A signal at any moment of the start-up either comes before the file is loaded
// (nothing is saved) or after (the same panel is saved): the file never changes.
TEST_F(FilesE2E, ASignalDuringTheStartNeverWritesTheDefaultsOverTheFile)
{
    for (const int delayMs : {0, 30, 60, 90, 120, 160, 200, 300}) {
        SCOPED_TRACE(delayMs);
        write(demo);
        OrvaneProcess orvane;
        orvane.start({file});
        ASSERT_TRUE(orvane.waitForHandler(SIGTERM));
        QThread::msleep(delayMs);
        EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
        EXPECT_EQ(readBytes(file), demo);
    }
}

namespace {

struct ValueRow
{
    const char *name;
    const char *stored;   // the demo's line
    const char *changed;  // what stands there instead
    const char *message;  // standard error names the value so; empty: no message
    const char *saved;    // the line saved at close; empty: the file is kept as it was
    const char *question; // a protocol question and its answer, showing what the run uses
    const char *answer;
};

void PrintTo(const ValueRow &row, std::ostream *os)
{
    *os << row.name;
}

class FilesValueE2E : public FilesE2E, public ::testing::WithParamInterface<ValueRow>
{
};

} // namespace

TEST_P(FilesValueE2E, AValueIsReadExactlyOrNamedAndTheFileKept)
{
    const ValueRow &row = GetParam();
    const QByteArray bytes = replaced(demo, row.stored, row.changed);
    OrvaneProcess orvane;
    startOn(bytes, orvane);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QLatin1String(row.question));
    EXPECT_EQ(client.readLine(), std::optional<QString>(QLatin1String(row.answer)));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));

    const QString errors = orvane.errors();
    if (*row.message) {
        EXPECT_EQ(errors.count(QLatin1String(row.message)), 1) << errors.toStdString();
    } else {
        EXPECT_FALSE(errors.contains(QStringLiteral("cannot be read"))) << errors.toStdString();
    }
    if (*row.saved) {
        EXPECT_EQ(readBytes(file), replaced(demo, row.stored, row.saved));
    } else {
        EXPECT_EQ(readBytes(file), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FilesValueE2E,
    ::testing::Values(
        // A word where a number belongs: the default of 3 lines, so the fourth caption
        // is not shown; the file keeps the word and the four lines' settings.
        ValueRow{"NoOfLinesAsAWord", "<NTP_INT name=\"NoOfLines\" value=\"4\"/>",
                 "<NTP_TXT name=\"NoOfLines\" value=\"four\"/>", "NoOfLines (line 12, column 36)", "",
                 "GetValue;Value=Status", "GetValueResponse;Status=Error;"},
        ValueRow{"XPosAsAWord", "<NTP_INT name=\"XPos\" value=\"120\"/>", "<NTP_TXT name=\"XPos\" value=\"abc\"/>",
                 "XPos (line 38, column 31)", "", "GetValue;Value=Status", "GetValueResponse;Status=-;"},
        // Exact conversions: a whole number held as text, and 2 as a Boolean.
        ValueRow{"NoOfLinesAsText", "<NTP_INT name=\"NoOfLines\" value=\"4\"/>",
                 "<NTP_TXT name=\"NoOfLines\" value=\"4\"/>", "", "<NTP_INT name=\"NoOfLines\" value=\"4\"/>",
                 "GetValue;Value=Status", "GetValueResponse;Status=-;"},
        ValueRow{"TopmostAsTwo", "<NTP_BOOL name=\"Topmost\" value=\"false\"/>",
                 "<NTP_INT name=\"Topmost\" value=\"2\"/>", "", "<NTP_BOOL name=\"Topmost\" value=\"true\"/>",
                 "GetValue;Value=Status", "GetValueResponse;Status=-;"}),
    [](const ::testing::TestParamInfo<ValueRow> &info) { return std::string(info.param.name); });

// What the program does not know is written back as it was read, after what it knows.
TEST_F(FilesE2E, UnknownSectionsAndPropertiesAreWrittenBackAfterTheKnownOnes)
{
    const QByteArray property = "  <NTP_TXT name=\"FutureKey\" value=\"a &amp; b\"/>\r\n";
    const QByteArray section = "  <ARX name=\"FutureSection\">\r\n"
                               "    <NTP_INT name=\"Level\" value=\"7\"/>\r\n"
                               "    <ARX name=\"Inner\">\r\n"
                               "      <NTP_BOOL name=\"On\" value=\"true\"/>\r\n"
                               "    </ARX>\r\n"
                               "  </ARX>\r\n";
    const QByteArray firstKey = "  <NTP_BOOL name=\"EnableTitle\"";
    const QByteArray firstSection = "  <ARX name=\"NexoCmdProtocol5\">";
    // Read first among the known ones ...
    write(replaced(replaced(demo, firstKey, property + firstKey), firstSection, section + firstSection));

    OrvaneProcess orvane;
    orvane.start({file});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));

    // ... written back after them.
    const QByteArray lastKey = "  <NTP_INT name=\"Width\" value=\"560\"/>\r\n";
    QByteArray expected = replaced(demo, lastKey, lastKey + property);
    expected.insert(expected.size() - int(qstrlen("</ARX>\r\n")), section);
    EXPECT_EQ(readBytes(file), expected);
}

namespace {

struct SectionRow
{
    const char *name;
    const char *stored;
    const char *changed;
    const char *section; // named once in the messages so
    const char *reason;  // named in the message
    bool listens;        // the protocol section is whole, so the panel answers on its port
};

void PrintTo(const SectionRow &row, std::ostream *os)
{
    *os << row.name;
}

class FilesSectionE2E : public FilesE2E, public ::testing::WithParamInterface<SectionRow>
{
};

} // namespace

// A control refusing its section does not end the run: that control keeps its
// defaults, one message names the section, the rest loads, the file is kept.
TEST_P(FilesSectionE2E, ARefusedSectionIsNamedAndTheRestLoads)
{
    const SectionRow &row = GetParam();
    const QByteArray bytes = replaced(demo, row.stored, row.changed);
    OrvaneProcess orvane;
    startOn(bytes, orvane);
    ASSERT_TRUE(orvane.waitForErrors(QLatin1String(row.section)))
        << orvane.errors().toStdString();
    ASSERT_TRUE(orvane.running());
    if (row.listens) {
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        client.send(QStringLiteral("Show;Value=Status"));
        EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("ShowResponse;Status=Visible")));
    }
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    const QString errors = orvane.errors();
    EXPECT_EQ(errors.count(QLatin1String(row.section)), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String(row.reason))) << errors.toStdString();
    EXPECT_EQ(readBytes(file), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FilesSectionE2E,
    ::testing::Values(
        SectionRow{"TimeoutAsAWord", "<NTP_INT name=\"Timeout\" value=\"20\"/>",
                   "<NTP_TXT name=\"Timeout\" value=\"twenty\"/>", "section NexoCmdProtocol5:", "Timeout", false},
        SectionRow{"ModeAsAWord", "<NTP_INT name=\"Mode\" value=\"0\"/>", "<NTP_TXT name=\"Mode\" value=\"server\"/>",
                   "section NexoCmdProtocol5:", "Mode", false},
        SectionRow{"TimeoutZero", "<NTP_INT name=\"Timeout\" value=\"20\"/>", "<NTP_INT name=\"Timeout\" value=\"0\"/>",
                   "section NexoCmdProtocol5:", "Timeout", false},
        SectionRow{"CaptionItemAsARow", "<ARX name=\"CaptionsTabulon\">\r\n    <ARX name=\"Tabulon2X\">\r\n      <ARX name=\"Item1\">",
                   "<ARX name=\"CaptionsTabulon\">\r\n    <ARX name=\"Tabulon2X\">\r\n      <ARX name=\"Row1\">",
                   "section CaptionsTabulon:", "Row1", true},
        SectionRow{"LineTagColourAsAWord", "<ARX name=\"Numira1\">\r\n    <ARX name=\"Numira\">\r\n      <NTP_INT name=\"TagColor\" value=\"65280\"/>",
                   "<ARX name=\"Numira1\">\r\n    <ARX name=\"Numira\">\r\n      <NTP_TXT name=\"TagColor\" value=\"green\"/>",
                   "(section Numira1)", "TagColor", true}),
    [](const ::testing::TestParamInfo<SectionRow> &info) { return std::string(info.param.name); });

namespace {

struct BoxRow
{
    const char *name;
    const char *file; // nothing: started without a configuration file
};

void PrintTo(const BoxRow &row, std::ostream *os)
{
    *os << row.name;
}

class FilesBoxE2E : public FilesE2E, public ::testing::WithParamInterface<BoxRow>
{
};

} // namespace

// With real, modal boxes: a termination signal while one is open (at logout, say)
// ends the run cleanly and touches no file.
TEST_P(FilesBoxE2E, ASignalWhileABoxIsOpenEndsTheRunCleanly)
{
    const BoxRow &row = GetParam();
    QStringList arguments;
    if (row.file)
        arguments << write(row.file);
    OrvaneProcess orvane;
    OrvaneProcess::Launch launch;
    launch.platform = QStringLiteral("minimal");
    orvane.start(arguments, launch);
    ASSERT_TRUE(orvane.waitForHandler(SIGTERM));
    // Long enough for the box to be open and waiting for an answer.
    QThread::msleep(2500);
    ASSERT_TRUE(orvane.running());
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    if (row.file) {
        EXPECT_EQ(readBytes(file), QByteArray(row.file));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FilesBoxE2E,
                         ::testing::Values(BoxRow{"NoConfigurationFile", nullptr},
                                           BoxRow{"RejectedFile", "not a configuration"}),
                         [](const ::testing::TestParamInfo<BoxRow> &info) { return std::string(info.param.name); });
