/*
 * Tests how a .hlp name leads to an HTML document, how topics open in one window, and whether the
 * real help document is complete. HelpTest writes small documents into a temporary folder and
 * makes it the current one, because a bare help name is looked up there. The current folder, the
 * message handler and the help file are shared by the whole process, so TearDown puts them back.
 * The HelpDocumentTest cases need none of this and load the real document through Qt's own text
 * classes.
 */
#include "HelpSystem.h"
#include "MessageBoxes.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Creates missing folders on the way, such as sub for sub/Manual.html. The QFile is closed on
// return, so the content is on disk before the caller looks for it. A failed ASSERT_TRUE leaves
// only this function: the test is marked failed but goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Read before a test moves into the temporary folder, so TearDown can return.
        previous = QDir::currentPath();
        MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
            boxes.push_back(r);
            return MessageBoxes::Answer::Ok;
        });
    }
    void TearDown() override
    {
        // Comes before dir is destroyed, as some platforms refuse to remove a folder that is the
        // current one.
        QDir::setCurrent(previous);
        MessageBoxes::setHandler(nullptr);
        HelpSystem::setHelpFile(QString());
        // After a failure the folder stays on disk, so the files the test wrote can be looked at.
        if (HasFailure())
            dir.setAutoRemove(false);
    }

    QTemporaryDir dir;
    QString previous;
    std::vector<MessageBoxes::Request> boxes;
};

TEST_F(HelpTest, FindsTheHtmlDocumentOfTheSameBaseName)
{
    // Names no installed document has, so only our folders can answer.
    writeFile(dir.filePath(QStringLiteral("HelpProbe.html")), "<html></html>");
    writeFile(dir.filePath(QStringLiteral("sub/Manual.html")), "<html></html>");
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    HelpSystem::setHelpFile(QStringLiteral("HelpProbe.hlp"));
    EXPECT_EQ(HelpSystem::helpFile(), QStringLiteral("HelpProbe.hlp"));
    // The temporary folder may be reached through a symbolic link, and a current folder is
    // reported with links resolved, so the expected path is resolved too. For the absolute name
    // below, the path is expected as it was given, only cleaned.
    EXPECT_EQ(HelpSystem::locate(), QDir(dir.path()).canonicalPath() + QStringLiteral("/HelpProbe.html"));

    HelpSystem::setHelpFile(dir.filePath(QStringLiteral("sub/Manual.hlp")));
    EXPECT_EQ(HelpSystem::locate(), QDir::cleanPath(dir.filePath(QStringLiteral("sub/Manual.html"))));

    // A name without a document gives no path at all, not an empty one.
    HelpSystem::setHelpFile(QStringLiteral("NoSuchHelp.hlp"));
    EXPECT_EQ(HelpSystem::locate(), std::nullopt);
}

TEST_F(HelpTest, MissingDocumentGivesAnErrorNamingIt)
{
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    HelpSystem::setHelpFile(QStringLiteral("NoSuchHelp.hlp"));
    QWidget parent;
    EXPECT_FALSE(HelpSystem::showTopic(QStringLiteral("Introduction"), &parent));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxes::Kind::Error);
    // The box names the .html document that was looked for, though the .hlp name was set.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("NoSuchHelp.html"))) << boxes[0].text.toStdString();
}

TEST_F(HelpTest, ShowsTheTopicInOneReusedWindow)
{
    writeFile(dir.filePath(QStringLiteral("HelpProbe.html")),
              "<html><body><h1><a id=\"Introduction\" name=\"Introduction\"></a>Intro</h1>"
              "<h2><a id=\"Later\" name=\"Later\"></a>Later</h2></body></html>");
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    HelpSystem::setHelpFile(QStringLiteral("HelpProbe.hlp"));
    QWidget parent;
    ASSERT_TRUE(HelpSystem::showTopic(QStringLiteral("Introduction"), &parent));
    // Kept to compare with the window after the second topic: the same pointer means the window
    // was reused, and only the fragment of its source moves on.
    QTextBrowser *first = HelpSystem::window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->source().fragment(), QStringLiteral("Introduction"));
    EXPECT_TRUE(first->toPlainText().contains(QStringLiteral("Intro")));

    ASSERT_TRUE(HelpSystem::showTopic(QStringLiteral("Later"), &parent));
    EXPECT_EQ(HelpSystem::window(), first);
    EXPECT_EQ(first->source().fragment(), QStringLiteral("Later"));
    EXPECT_TRUE(boxes.empty());
}

// The shipped document must have every anchor the program and the sections jump to,
// in a form the help window understands.
TEST(HelpDocumentTest, ShippedDocumentHasItsTopics)
{
    QFile f(QStringLiteral(ORVANE_HELP_DOCUMENT));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));

    QStringList anchors;
    // Walks the imported document block by block and fragment by fragment, because Qt keeps anchor
    // names in the character format. An anchor that the HTML import drops is therefore missing
    // here, even if the file's text contains it.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            anchors << it.fragment().charFormat().anchorNames();
    for (const char *topic : {"Introduction", "MainWindow", "SystemMenu", "Configuration", "General", "Values", "Lines",
                              "Captions", "FormatStrings", "Buttons", "ButtonLayout", "ButtonCommands", "Communication",
                              "About", "RemoteCommands", "Browser", "ConfigurationFile"})
        EXPECT_TRUE(anchors.contains(QString::fromLatin1(topic))) << topic;
}

// Every picture the document shows is beside the document the program opens, in the
// build as in the source folder.
TEST(HelpDocumentTest, EveryPictureLoadsBesideTheDocument)
{
    for (const char *document : {ORVANE_HELP_DOCUMENT, ORVANE_BUILT_HELP_DOCUMENT}) {
        SCOPED_TRACE(document);
        QTextBrowser browser;
        browser.setSource(QUrl::fromLocalFile(QString::fromUtf8(document)));
        // Group 1 is the file name: <img src="a.png" gives a.png. An image with another attribute
        // before src is not matched, and so is not checked.
        static const QRegularExpression picture(QStringLiteral("<img src=\"([^\"]+)\""));
        QFile f(QString::fromUtf8(document));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        int pictures = 0;
        for (auto it = picture.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext(); ++pictures) {
            const QString name = it.next().captured(1);
            // The name is relative and is resolved against the browser's source, so setSource has
            // to come first. A picture that cannot be loaded leaves image null and fails with its
            // name.
            const QVariant loaded = browser.loadResource(QTextDocument::ImageResource, QUrl(name));
            QImage image;
            if (loaded.canConvert<QByteArray>())
                image.loadFromData(loaded.toByteArray());
            EXPECT_FALSE(image.isNull()) << name.toStdString();
        }
        // Without a minimum, a document in which the pattern matches nothing would pass.
        EXPECT_GE(pictures, 3);
    }
}

} // namespace
