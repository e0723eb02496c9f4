// The configuration file is never lost or silently changed by the real program:
// full disks, early signals, values it cannot read, sections it does not know or a
// control refuses, and signals while a box is open.
#include "OrvaneProcess.h"
#include "QtPrinters.h"
#include "X11Session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const QByteArray panel = row.titleBar ? demo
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

// A panel whose button asks before sending keeps that in its own section, with
// what this version does not know in it, across a run and its close-time save.
TEST_F(FilesE2E, AButtonThatAsksKeepsItsSectionAcrossARun)
{
    const QByteArray options = "  <ARX name=\"ButtonOptions\">\r\n"
                               "    <NTP_TXT name=\"Style\" value=\"red\"/>\r\n"
                               "    <ARX name=\"Button2\">\r\n"
                               "      <NTP_BOOL name=\"AskBeforeSending\" value=\"true\"/>\r\n"
                               "    </ARX>\r\n"
                               "  </ARX>\r\n";
    QByteArray bytes = demo;
    ASSERT_TRUE(bytes.endsWith("</ARX>\r\n"));
    bytes.insert(bytes.size() - int(qstrlen("</ARX>\r\n")), options);
    OrvaneProcess orvane;
    startOn(bytes, orvane);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    EXPECT_FALSE(orvane.errors().contains(QStringLiteral("button"))) << orvane.errors().toStdString();
    // Written back where it was: after the program's own sections.
    EXPECT_EQ(readBytes(file), bytes);
}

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
    EXPECT_TRUE(orvane.errors().contains(QStringLiteral("could not be saved to %1").arg(file)))
        << orvane.errors().toStdString();
}

namespace {

// Gives the calling process a file system of its own at folder: a tmpfs of
// pages pages in a mount namespace of its own (and a user namespace where it is
// not root). Only system calls, so it may run between fork and exec. False
// where the system allows neither.
bool mountSmallDisk(const char *folder, int pages)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        const auto put = [](const char *file, const char *text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text, ::strlen(text)) == ssize_t(::strlen(text));
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        char map[64];
        ::snprintf(map, sizeof map, "%u %u 1", unsigned(uid), unsigned(uid));
        if (!put("/proc/self/uid_map", map) || !put("/proc/self/setgroups", "deny"))
            return false;
        ::snprintf(map, sizeof map, "%u %u 1", unsigned(gid), unsigned(gid));
        if (!put("/proc/self/gid_map", map))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    char options[32];
    ::snprintf(options, sizeof options, "size=%dk", pages * 4);
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("tmpfs", folder, "tmpfs", 0, options) == 0;
}

} // namespace

// A full disk: the panel's file on a small disk of its own that holds the file
// but not a second copy. The save says why it failed in the system's words.
TEST_F(FilesE2E, AFullDiskSaysNoSpaceLeftOnDevice)
{
    ASSERT_GT(demo.size(), 4096);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("small")));
    const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("small")));
    const QByteArray panel = folder + "/panel.arx";
    const int pages = int((demo.size() + 4095) / 4096) + 1;
    const pid_t probe = ::fork();
    if (probe == 0)
        ::_exit(mountSmallDisk(folder.constData(), pages) ? 0 : 1);
    int status = 0;
    ::waitpid(probe, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        GTEST_SKIP() << "this system gives the test no file system of its own";

    OrvaneProcess orvane;
    OrvaneProcess::Launch launch;
    launch.captureErrors = true;
    const QByteArray bytes = demo;
    launch.inChild = [folder, panel, pages, bytes] {
        if (!mountSmallDisk(folder.constData(), pages))
            ::_exit(3);
        const int fd = ::open(panel.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::close(fd) != 0)
            ::_exit(3);
    };
    orvane.start({QFile::decodeName(panel)}, launch);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    const QString errors = orvane.errors();
    EXPECT_TRUE(errors.contains(
        QStringLiteral("could not be saved to %1: No space left on device").arg(QFile::decodeName(panel))))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("Unknown error"))) << errors.toStdString();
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
                 "GetValue;Value=Status", "GetValueResponse;Status=-;"},
        // Numbers outside their range: the nearest bound is used (no line at all for
        // -1, so no Status line; a thousand for more), and the file keeps the number.
        ValueRow{"NoOfLinesBelowItsRange", "<NTP_INT name=\"NoOfLines\" value=\"4\"/>",
                 "<NTP_INT name=\"NoOfLines\" value=\"-1\"/>",
                 "NoOfLines (line 12, column 36): -1 is outside the range 0 to 1000; 0 is used", "",
                 "GetValue;Value=Status", "GetValueResponse;Status=Error;"},
        ValueRow{"NoOfLinesAboveItsRange", "<NTP_INT name=\"NoOfLines\" value=\"4\"/>",
                 "<NTP_INT name=\"NoOfLines\" value=\"100000\"/>",
                 "NoOfLines (line 12, column 36): 100000 is outside the range 0 to 1000; 1000 is used", "",
                 "GetValue;Value=Status", "GetValueResponse;Status=-;"},
        ValueRow{"LineHeightBelowItsRange", "<NTP_INT name=\"LineHeight\" value=\"44\"/>",
                 "<NTP_INT name=\"LineHeight\" value=\"-5\"/>",
                 "LineHeight (line 11, column 37): -5 is outside the range 0 to 1000; 0 is used", "",
                 "GetValue;Value=Status", "GetValueResponse;Status=-;"},
        ValueRow{"WidthBelowItsRange", "<NTP_INT name=\"Width\" value=\"560\"/>",
                 "<NTP_INT name=\"Width\" value=\"-100\"/>",
                 "Width (line 41, column 32): -100 is outside the range 1 to 16777215; 1 is used", "",
                 "GetValue;Value=Status", "GetValueResponse;Status=-;"},
        ValueRow{"PosValuesAboveItsRange", "<NTP_INT name=\"PosValues\" value=\"200\"/>",
                 "<NTP_INT name=\"PosValues\" value=\"999999\"/>",
                 "PosValues (line 14, column 36): 999999 is outside the range 0 to 1000; 1000 is used", "",
                 "GetValue;Value=Status", "GetValueResponse;Status=-;"}),
    [](const ::testing::TestParamInfo<ValueRow> &info) { return std::string(info.param.name); });

// A large panel whose line count is out of range runs without lines, says so, and
// its file, every line's section and limits included, survives the close whole.
TEST_F(FilesE2E, ALargePanelWithItsLineCountOutOfRangeKeepsItsFile)
{
    QByteArray lines;
    QByteArray limits = "  <ARX name=\"LineLimits\">\r\n";
    for (int n = 1; n <= 200; ++n) {
        const QByteArray number = QByteArray::number(n);
        if (n > 4) {
            lines += "  <ARX name=\"Numira" + number
                     + "\">\r\n    <ARX name=\"Numira\">\r\n"
                       "      <NTP_TXT name=\"CaptionString\" value=\"Line "
                     + number
                     + "\"/>\r\n"
                       "      <NTP_INT name=\"RightDivider\" value=\"200\"/>\r\n    </ARX>\r\n  </ARX>\r\n";
        }
        limits += "    <ARX name=\"Line" + number
                  + "\">\r\n"
                    "      <NTP_TXT name=\"LowAlarm\" value=\"-"
                  + number
                  + ".5\"/>\r\n"
                    "      <NTP_TXT name=\"HighAlarm\" value=\""
                  + number
                  + "0\"/>\r\n"
                    "      <NTP_INT name=\"TrendSeconds\" value=\"60\"/>\r\n    </ARX>\r\n";
    }
    limits += "  </ARX>\r\n";
    QByteArray bytes = replaced(demo, "<NTP_INT name=\"NoOfLines\" value=\"4\"/>",
                                "<NTP_INT name=\"NoOfLines\" value=\"-1\"/>");
    ASSERT_TRUE(bytes.endsWith("</ARX>\r\n"));
    bytes.insert(bytes.size() - int(qstrlen("</ARX>\r\n")), lines + limits);
    ASSERT_GT(bytes.size(), 40000);

    OrvaneProcess orvane;
    startOn(bytes, orvane);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("GetValue;Value=Status"));
    EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("GetValueResponse;Status=Error;")));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    const QString errors = orvane.errors();
    EXPECT_EQ(errors.count(
                  QStringLiteral("NoOfLines (line 12, column 36): -1 is outside the range 0 to 1000; 0 is used")),
              1)
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("will not overwrite that file"))) << errors.toStdString();
    EXPECT_EQ(readBytes(file), bytes);
}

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
    ASSERT_TRUE(orvane.waitForErrors(QLatin1String(row.section))) << orvane.errors().toStdString();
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
        SectionRow{"CaptionItemAsARow",
                   "<ARX name=\"CaptionsTabulon\">\r\n    <ARX name=\"Tabulon2X\">\r\n      <ARX name=\"Item1\">",
                   "<ARX name=\"CaptionsTabulon\">\r\n    <ARX name=\"Tabulon2X\">\r\n      <ARX name=\"Row1\">",
                   "section CaptionsTabulon:", "Row1", true},
        SectionRow{"LineTagColourAsAWord",
                   "<ARX name=\"Numira1\">\r\n    <ARX name=\"Numira\">\r\n      <NTP_INT name=\"TagColor\" "
                   "value=\"65280\"/>",
                   "<ARX name=\"Numira1\">\r\n    <ARX name=\"Numira\">\r\n      <NTP_TXT name=\"TagColor\" "
                   "value=\"green\"/>",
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

namespace {

struct EditRow
{
    const char *name;
    const char *unsavedBefore; // a file already named NAME.unsaved; nothing: none
    bool remove;               // the other program deletes the file instead of editing it
};

void PrintTo(const EditRow &row, std::ostream *os)
{
    *os << row.name;
}

class FilesEditE2E : public FilesE2E, public ::testing::WithParamInterface<EditRow>
{
};

const QByteArray SpeedCaption = "<NTP_TXT name=\"CaptionString\" value=\"Speed\"/>";
const QByteArray VelocityCaption = "<NTP_TXT name=\"CaptionString\" value=\"Velocity\"/>";

// The demo with its first line renamed from Speed to Velocity: in the captions
// and format grids and in the line's own section, as the panel itself saves it.
QByteArray renamed(QByteArray demo)
{
    EXPECT_EQ(demo.count("value=\"Speed\""), 3);
    return demo.replace("value=\"Speed\"", "value=\"Velocity\"");
}

} // namespace

// Another program edits the file while the panel runs (a deployment tool, sed -i,
// an editor): the close-time save leaves that edit, says so, and writes the
// panel's state beside the file, never over another file. A deleted file loses
// nothing and is written again.
TEST_P(FilesEditE2E, AnEditByAnotherProgramSurvivesTheCloseAndThePanelGoesBeside)
{
    const EditRow &row = GetParam();
    const QString unsaved = file + QStringLiteral(".unsaved");
    if (row.unsavedBefore) {
        QFile f(unsaved);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(row.unsavedBefore);
    }
    OrvaneProcess orvane;
    startOn(demo, orvane);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    const QByteArray edited = renamed(demo);
    if (row.remove)
        ASSERT_TRUE(QFile::remove(file));
    else
        write(edited);
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));

    const QString errors = orvane.errors();
    if (row.remove) {
        EXPECT_EQ(readBytes(file), demo);
        EXPECT_FALSE(QFile::exists(unsaved));
        EXPECT_FALSE(errors.contains(QStringLiteral("changed"))) << errors.toStdString();
        return;
    }
    const QString beside = row.unsavedBefore ? unsaved + QStringLiteral(".2") : unsaved;
    EXPECT_EQ(readBytes(file), edited);
    EXPECT_EQ(readBytes(beside), demo);
    if (row.unsavedBefore) {
        EXPECT_EQ(readBytes(unsaved), QByteArray(row.unsavedBefore));
    }
    EXPECT_EQ(errors.count(QStringLiteral("%1 was changed by another program").arg(file)), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(beside)) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, FilesEditE2E,
                         ::testing::Values(EditRow{"CaptionEdited", nullptr, false},
                                           EditRow{"UnsavedFileAlreadyThere", "the user's own", false},
                                           EditRow{"FileDeleted", nullptr, true}),
                         [](const ::testing::TestParamInfo<EditRow> &info) { return std::string(info.param.name); });

namespace {

// Asks for a line by its caption until the panel knows it (bounded); the answer.
std::optional<QString> askUntilKnown(LineClient &client, const QString &caption)
{
    std::optional<QString> answer;
    for (int i = 0; i < 100; ++i) {
        client.send(QStringLiteral("GetValue;Value=") + caption);
        answer = client.readLine();
        if (!answer || !answer->contains(QStringLiteral("=Error")))
            return answer;
        QThread::msleep(50);
    }
    return answer;
}

} // namespace

// systemctl reload: SIGHUP makes a headless panel read its file again, keeping
// its connections; the file it read is then the one it saves at close.
TEST_F(FilesE2E, SighupReloadsTheFileOfAHeadlessPanel)
{
    write(demo);
    OrvaneProcess orvane;
    OrvaneProcess::Launch launch;
    launch.captureErrors = true;
    orvane.start({QStringLiteral("--headless"), file}, launch);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("GetValue;Value=Velocity"));
    EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("GetValueResponse;Velocity=Error;")));

    const QByteArray edited = renamed(demo);
    write(edited);
    ::kill(pid_t(orvane.pid()), SIGHUP);
    EXPECT_EQ(askUntilKnown(client, QStringLiteral("Velocity")),
              std::optional<QString>(QStringLiteral("GetValueResponse;Velocity=-;")));
    ASSERT_TRUE(orvane.running());
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    EXPECT_EQ(readBytes(file), edited);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".unsaved")));
    EXPECT_FALSE(orvane.errors().contains(QStringLiteral("not reloaded"))) << orvane.errors().toStdString();
}

namespace {

struct ReloadRow
{
    const char *name;
    const char *stored; // replaced in the demo so; nothing: the file ends after the new caption
    const char *changed;
    const char *reason; // named in the message
};

void PrintTo(const ReloadRow &row, std::ostream *os)
{
    *os << row.name;
}

class FilesReloadE2E : public FilesE2E, public ::testing::WithParamInterface<ReloadRow>
{
};

} // namespace

// A file that cannot be read or used in full (a tool still writing it, a typo) is
// not reloaded: the panel runs on as it was and says why; at close it leaves that
// file alone and writes its state beside it.
TEST_P(FilesReloadE2E, ARefusedReloadLeavesThePanelAsItWas)
{
    const ReloadRow &row = GetParam();
    write(demo);
    OrvaneProcess orvane;
    OrvaneProcess::Launch launch;
    launch.captureErrors = true;
    orvane.start({QStringLiteral("--headless"), file}, launch);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));

    const QByteArray edited = renamed(demo);
    const QByteArray bad = row.stored ? replaced(edited, row.stored, row.changed)
                                      : edited.left(edited.indexOf(VelocityCaption) + VelocityCaption.size());
    write(bad);
    ::kill(pid_t(orvane.pid()), SIGHUP);
    ASSERT_TRUE(orvane.waitForErrors(QStringLiteral("%1 was not reloaded").arg(file))) << orvane.errors().toStdString();
    EXPECT_TRUE(orvane.errors().contains(QLatin1String(row.reason))) << orvane.errors().toStdString();
    client.send(QStringLiteral("GetValue;Value=Speed"));
    EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("GetValueResponse;Speed=-;")));
    client.send(QStringLiteral("GetValue;Value=Velocity"));
    EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("GetValueResponse;Velocity=Error;")));

    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    EXPECT_EQ(readBytes(file), bad);
    EXPECT_EQ(readBytes(file + QStringLiteral(".unsaved")), demo);
}

INSTANTIATE_TEST_SUITE_P(Rows, FilesReloadE2E,
                         ::testing::Values(ReloadRow{"CutShort", nullptr, nullptr,
                                                     "Line 127, column 1: the text ends inside"},
                                           ReloadRow{"NoOfLinesAsAWord", "<NTP_INT name=\"NoOfLines\" value=\"4\"/>",
                                                     "<NTP_TXT name=\"NoOfLines\" value=\"four\"/>", "NoOfLines"},
                                           ReloadRow{"TimeoutZero", "<NTP_INT name=\"Timeout\" value=\"20\"/>",
                                                     "<NTP_INT name=\"Timeout\" value=\"0\"/>", "Timeout"}),
                         [](const ::testing::TestParamInfo<ReloadRow> &info) { return std::string(info.param.name); });
