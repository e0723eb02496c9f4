// The About frame on generated program files: the lines, the language choice, the
// fallback, and the web link.

#include "AboutFixture.h"
#include "OrvaneVersion.h"
#include "QtPrinters.h"
#include "TFrameAbout.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const char programBlock[] = "file-version = 1.0.6.7\n"
                            "product-version = 1.0.6.7\n"
                            "translation = 0409 04E4\n"
                            "string 040904E4 FileDescription = Orvane\n"
                            "string 040904E4 FileVersion = 1.0.6.7\n"
                            "string 040904E4 ProductVersion = 1.0.0.0\n"
                            "string 040904E4 LegalCopyright = Copyright (C) 2026 Fixture\n"
                            "string 040904E4 Date = D\n"
                            "string 040904E4 Project = P\n";

// The expected text of each label. Here "" demands an empty label, while nullptr stands for a
// value that the test only knows at run time.
struct Lines
{
    const char *name; // nullptr: the program path
    const char *version;
    const char *productVersion;
    const char *copyright;
    const char *project;
    const char *webLink; // nullptr: the link keeps its text
};

struct Case
{
    const char *title;
    const char *description; // nullptr: the file holds no version block
    Lines expected;
};

// Expected both without a block and with a block that lists no translation: the path serves as the
// name, the other lines are empty and the link is left alone.
const Lines fallback = {nullptr, "", "", "", "", nullptr};

// The language is 0414 if listed, then 0814, then the first in the table. So 0814 listed before
// 0414 still gives "Bokmal", and 0407 before 0409 gives "Anzeige". Flag 0x02 adds Beta, while
// 0x3D, the other five of the low six bits, does not. An empty date leaves "Version 1.0 update 6
// build 7, " with its trailing separator, but an empty project leaves the whole line empty,
// without "Project ".
const Case cases[] = {
    {"ProgramBlock",
     programBlock,
     {"Orvane", "Version 1.0 update 6 build 7, D", "Product version 1.0 update 6", "Copyright (C) 2026 Fixture",
      "Project P", nullptr}},
    {"PrereleaseIsBeta",
     "file-version = 3.12.0.255\nproduct-version = 4.0.1.9\nflags = 0x02\ntranslation = 0409 04E4\n"
     "string 040904E4 FileDescription = Orvane\nstring 040904E4 Date = D\n",
     {"Orvane", "Version 3.12 update 0 build 255 Beta, D", "Product version 4.0 update 1", "", "", nullptr}},
    {"OtherFlagsAreNoBeta",
     "file-version = 1.0.6.7\nflags = 0x3D\ntranslation = 0409 04E4\nstring 040904E4 Date = D\n",
     {"", "Version 1.0 update 6 build 7, D", "Product version 0.0 update 0", "", "", nullptr}},
    {"EmptyDateKeepsTheSeparator",
     "file-version = 1.0.6.7\ntranslation = 0409 04E4\nstring 040904E4 FileDescription = Orvane\n"
     "string 040904E4 Date =\nstring 040904E4 Project =\n",
     {"Orvane", "Version 1.0 update 6 build 7, ", "Product version 0.0 update 0", "", "", nullptr}},
    {"WebAddressReplacesTheLink",
     "translation = 0409 04E4\nstring 040904E4 WebAddress = https://maker.example/panel\n",
     {"", "Version 0.0 update 0 build 0, ", "Product version 0.0 update 0", "", "", "https://maker.example/panel"}},
    {"BokmalBeforeEnglish",
     "translation = 0409 04E4\ntranslation = 0414 04B0\n"
     "string 040904E4 FileDescription = Panel\nstring 040904E4 Date = 15 December 2026\n"
     "string 040904E4 LegalCopyright = Copyright\nstring 040904E4 Project = Panel project\n"
     "string 041404B0 FileDescription = Panelet\nstring 041404B0 Date = 15. desember 2026\n"
     "string 041404B0 LegalCopyright = Opphavsrett\nstring 041404B0 Project = Paneldrift\n",
     {"Panelet", "Version 0.0 update 0 build 0, 15. desember 2026", "Product version 0.0 update 0", "Opphavsrett",
      "Project Paneldrift", nullptr}},
    {"NynorskWithoutBokmal",
     "translation = 0409 04E4\ntranslation = 0814 04E4\n"
     "string 040904E4 FileDescription = Panel\nstring 081404E4 FileDescription = Panelnynorsk\n",
     {"Panelnynorsk", "Version 0.0 update 0 build 0, ", "Product version 0.0 update 0", "", "", nullptr}},
    {"BokmalBeforeNynorsk",
     "translation = 0814 04E4\ntranslation = 0414 04E4\n"
     "string 081404E4 FileDescription = Nynorsk\nstring 041404E4 FileDescription = Bokmal\n",
     {"Bokmal", "Version 0.0 update 0 build 0, ", "Product version 0.0 update 0", "", "", nullptr}},
    {"OtherwiseTheFirstLanguage",
     "translation = 0407 04E4\ntranslation = 0409 04E4\n"
     "string 040704E4 FileDescription = Anzeige\nstring 040904E4 FileDescription = Panel\n",
     {"Anzeige", "Version 0.0 update 0 build 0, ", "Product version 0.0 update 0", "", "", nullptr}},
    {"NoTranslationTable",
     "file-version = 1.0.6.7\nstring 040904E4 FileDescription = Orvane\nstring 040904E4 Date = D\n", fallback},
    {"NoVersionBlock", nullptr, fallback},
};

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

class FrameAbout : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(FrameAbout, FillsTheLinesFromTheVersionBlock)
{
    ASSERT_TRUE(dir.isValid());
    const QString kept = QStringLiteral("https://kept.example/");
    const QString good = writeVersionFile(dir.path(), QStringLiteral("good"), text(programBlock));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QString name = QStringLiteral("program%1").arg(++n);
        // The ELF magic is split into two literals because E is a hex digit: written together, it
        // would be read as part of the \x7f escape. The file starts like an ELF file but has no
        // usable header.
        const QString file = c.description ? writeVersionFile(dir.path(), name, text(c.description))
                                           : writeFixtureFile(dir.path(), name,
                                                              QByteArray("\x7f"
                                                                         "ELF not really"));
        TFrameAbout frame(nullptr);
        // Set before either file is described, so a block without a web address must leave this
        // link standing and one with an address must replace it.
        frame.setWebLink(kept);
        // A frame that described another file first: every line is replaced.
        frame.SetProgramName(good);
        frame.SetProgramName(file);

        EXPECT_EQ(frame.ProgramName(), file);
        EXPECT_EQ(frame.LabelName->text(), c.expected.name ? text(c.expected.name) : file);
        EXPECT_EQ(frame.LabelVersion->text(), text(c.expected.version));
        EXPECT_EQ(frame.LabelProductVersion->text(), text(c.expected.productVersion));
        EXPECT_EQ(frame.LabelCopyright->text(), text(c.expected.copyright));
        EXPECT_EQ(frame.LabelProject->text(), text(c.expected.project));
        EXPECT_EQ(frame.LabelWebLink->text(), c.expected.webLink ? text(c.expected.webLink) : kept);
        // The labels must widen with their text, or a line longer than the one before it would be
        // cut off.
        for (QLabel *label : {frame.LabelName, frame.LabelVersion, frame.LabelWebLink})
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
    }
}

TEST_F(FrameAbout, AMissingFileShowsItsNameAndEmptyLines)
{
    TFrameAbout frame(nullptr);
    // This is a relative name, and the label must show it as given, without a directory in front.
    const QString missing = QStringLiteral("orvane-no-such-program-4f1d");
    frame.SetProgramName(missing);
    EXPECT_EQ(frame.LabelName->text(), missing);
    EXPECT_EQ(frame.LabelVersion->text(), QString());
    EXPECT_EQ(frame.LabelWebLink->text(), TFrameAbout::webAddress());
}

TEST_F(FrameAbout, DescribesTheRunningProgramFromTheStart)
{
    // This test program carries no version block, so the frame falls back to its path.
    TFrameAbout frame(nullptr);
    // SetProgramName is not called here: the constructor alone has to pick the running program.
    EXPECT_EQ(frame.ProgramName(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(frame.LabelName->text(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(frame.LabelVersion->text(), QString());
    EXPECT_EQ(frame.LabelWebLink->text(), TFrameAbout::webAddress());
    EXPECT_FALSE(frame.ImageLogo->pixmap().isNull());
}

#ifdef ORVANE_BINARY
TEST_F(FrameAbout, TheProgramsOwnBlockGivesTheReleaseLines)
{
    // The version must have exactly four parts, since v[0] to v[3] are used below; the product
    // version line leaves out the last.
    const QStringList v = QStringLiteral(ORVANE_VERSION).split(QLatin1Char('.'));
    ASSERT_EQ(v.size(), 4);
    TFrameAbout frame(nullptr);
    frame.SetProgramName(QStringLiteral(ORVANE_BINARY));
    EXPECT_EQ(frame.LabelName->text(), QStringLiteral("Orvane"));
    EXPECT_EQ(frame.LabelVersion->text(), QStringLiteral("Version %1.%2 update %3 build %4, %5")
                                              .arg(v[0], v[1], v[2], v[3], QStringLiteral(ORVANE_RELEASE_DATE)));
    EXPECT_EQ(frame.LabelProductVersion->text(),
              QStringLiteral("Product version %1.%2 update %3").arg(v[0], v[1], v[2]));
    EXPECT_EQ(frame.LabelCopyright->text(), QStringLiteral(ORVANE_COPYRIGHT));
    // The two literals are joined at compile time, so ORVANE_PROJECT must itself be a string
    // literal.
    EXPECT_EQ(frame.LabelProject->text(), QStringLiteral("Project " ORVANE_PROJECT));
    EXPECT_EQ(frame.LabelWebLink->text(), TFrameAbout::webAddress());
}
#endif

// Records what the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    // setUrlHandler finds this slot by the name "open" at run time, so renaming it would break the
    // test without a compile error.
    void open(const QUrl &url) { opened.append(url); }
};

TEST_F(FrameAbout, TheLinkOpensOnlyWebAddresses)
{
    UrlRecorder recorder;
    // The schemes that the frame must refuse get a handler as well: if it did open one, the
    // recorder would note it and no real program would start.
    const QStringList schemes = {QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("file"),
                                 QStringLiteral("mailto"), QStringLiteral("ftp"),   QStringLiteral("javascript")};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");

    struct Row
    {
        const char *link;
        const char *opened; // nullptr: nothing is opened
    };
    // QUrl turns scheme and host into lower case, so the row in capitals arrives in small letters,
    // and accepting it must not depend on case. The row with a web scheme but no host is refused
    // like the foreign schemes.
    const Row rows[] = {
        {"https://orvane.example/", "https://orvane.example/"},
        {"http://maker.example/panel?x=1", "http://maker.example/panel?x=1"},
        {"HTTPS://Maker.Example/", "https://maker.example/"},
        {"file:///bin/sh", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"mailto:panel@maker.example", nullptr},
        {"ftp://maker.example/", nullptr},
        {"javascript:alert(1)", nullptr},
        {"http://", nullptr},
        {"", nullptr},
    };
    TFrameAbout frame(nullptr);
    frame.show();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.link);
        recorder.opened.clear();
        frame.setWebLink(text(row.link));
        // A label without width gives a click no area to land on, and the row would then pass
        // without testing anything.
        if (frame.LabelWebLink->width() == 0)
            frame.LabelWebLink->resize(20, 20);
        QTest::mouseClick(frame.LabelWebLink, Qt::LeftButton);
        if (row.opened)
            EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(text(row.opened))});
        else
            EXPECT_TRUE(recorder.opened.isEmpty());
    }

    // A right click opens nothing.
    recorder.opened.clear();
    // An address is set again because the last row left the link empty, and an empty link opens
    // nothing with any button.
    frame.setWebLink(TFrameAbout::webAddress());
    QTest::mouseClick(frame.LabelWebLink, Qt::RightButton);
    EXPECT_TRUE(recorder.opened.isEmpty());

    // The handlers are process-wide and point at recorder, which dies with this test. The checks
    // above are all EXPECT, which do not return early, so a failed one does not skip this loop.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace

#include "TFrameAboutTest.moc"
