// The About dialog and the Configuration dialog's About page, built as the program
// builds them. With ORVANE_SCREENSHOT_DIR set, the pictures of both are written there
// as about-dialog.png and about-page.png.

#include "AboutFixture.h"
#include "FormsFixture.h"
#include "OrvaneComponents.h"
#include "TFrameAbout.h"
#include "TVersionInfoView.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Does nothing when the variable is unset, so ordinary runs write no pictures; when it is set, a
// picture that cannot be saved fails the test.
void saveScreenshot(QWidget *widget, const char *name)
{
    const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    EXPECT_TRUE(widget->grab().save(QDir(dir).filePath(QLatin1String(name)), "PNG")) << name;
}

class AboutForms : public FormsFixture
{
protected:
    // Takes the first column in row order, so a comparison with the result checks the order as
    // well as the names.
    QStringList modulesListed() const
    {
        QStringList names;
        const QTreeWidget *lv = frmConfiguration->VersionInfoView->lv;
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            names << lv->topLevelItem(i)->text(0);
        return names;
    }

    QTemporaryDir dir;
};

TEST_F(AboutForms, WithoutRegisteredModulesTheListIsEmptyAndTheDialogOpens)
{
    ASSERT_TRUE(dir.isValid());
    // Must stand before create(): the modules are then looked up in a file that does not exist,
    // not in what this machine has registered.
    const ScopedRegistrationFile none(dir.filePath(QStringLiteral("no-such.reg")));
    create();
    EXPECT_EQ(frmConfiguration->VersionInfoView->lv->topLevelItemCount(), 0);
    EXPECT_EQ(frmConfiguration->VersionInfoView->Caption(), QStringLiteral("Module information"));
    frmConfiguration->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frmConfiguration));
    // isVisible() is false for widgets on a tab that is not current, even in an open dialog.
    frmConfiguration->PageControl->setCurrentWidget(frmConfiguration->AboutTabSheet);
    EXPECT_TRUE(frmConfiguration->VersionInfoView->lv->isVisible());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(AboutForms, BothFramesShowTheLinkAndCloseHidesTheDialog)
{
    create();
    EXPECT_EQ(frmAbout->FrameAbout1->LabelWebLink->text(), TFrameAbout::webAddress());
    EXPECT_EQ(frmConfiguration->FrameAbout->LabelWebLink->text(), TFrameAbout::webAddress());

    frmAbout->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmAbout));
    // The button lies over the frame and stays clickable.
    QTest::mouseClick(frmAbout->btnClose, Qt::LeftButton);
    EXPECT_FALSE(frmAbout->isVisible());
    // Closing must hide the dialog and not destroy it: the same object opens again with its link
    // text in place.
    frmAbout->show();
    EXPECT_TRUE(frmAbout->isVisible());
    EXPECT_EQ(frmAbout->FrameAbout1->LabelWebLink->text(), TFrameAbout::webAddress());
}

#ifdef ORVANE_BINARY
// What the real program shows: its own lines in both frames and every module the build
// registered, in the page's order, with the versions their blocks carry.
TEST_F(AboutForms, TheProgramsAboutDialogAndPage)
{
    const ScopedRegistrationFile build(QStringLiteral(ORVANE_BUILD_CLASS_REGISTRATIONS));
    create();
    const QString program = QStringLiteral(ORVANE_BINARY);
    // The running program is the test itself, so both frames are pointed at the real binary.
    for (TFrameAbout *frame : {frmAbout->FrameAbout1, frmConfiguration->FrameAbout}) {
        frame->SetProgramName(program);
        EXPECT_EQ(frame->LabelName->text(), QStringLiteral("Orvane"));
        EXPECT_TRUE(frame->LabelVersion->text().endsWith(QStringLiteral(", " ORVANE_RELEASE_DATE)));
        EXPECT_EQ(frame->LabelWebLink->text(), TFrameAbout::webAddress());
    }

    QStringList expectedNames;
    for (const OrvaneComponent &c : OrvaneComponents)
        expectedNames << c.name.toString();
    // Stops the test on a mismatch, because the loop below uses the row number as index into
    // OrvaneComponents.
    ASSERT_EQ(modulesListed(), expectedNames);
    const QTreeWidget *lv = frmConfiguration->VersionInfoView->lv;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        const QStringList v = OrvaneComponents[i].version.toString().split(QLatin1Char('.'));
        const QTreeWidgetItem *row = lv->topLevelItem(i);
        EXPECT_EQ(row->text(1), QString::asprintf("%d.%02d", v[0].toInt(), v[1].toInt())) << i;
        EXPECT_EQ(row->text(2), v[2]) << i;
        EXPECT_EQ(row->text(3), v[3]) << i;
    }

    frmAbout->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmAbout));
    // Nothing of the frame lies outside the fixed dialog.
    for (QLabel *label : frmAbout->FrameAbout1->findChildren<QLabel *>()) {
        // Label positions are relative to their parent, so they are mapped to the dialog first. In
        // a dialog 400 wide, a label at x 300 with width 120 would reach 419 and fail.
        const QRect inDialog(label->mapTo(frmAbout, QPoint(0, 0)), label->size());
        EXPECT_TRUE(frmAbout->rect().contains(inDialog)) << label->objectName().toStdString();
    }
    saveScreenshot(frmAbout, "about-dialog.png");

    frmConfiguration->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmConfiguration));
    frmConfiguration->PageControl->setCurrentWidget(frmConfiguration->AboutTabSheet);
    // Handles the events still pending after the page change, so the picture shows the new page
    // laid out.
    QTest::qWait(0);
    saveScreenshot(frmConfiguration, "about-page.png");
}
#endif

} // namespace
