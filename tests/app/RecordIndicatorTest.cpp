// The record indicator and the pop-up menu's mark on forms built as the program
// builds them: nothing shows while the recorder is off, the mark and its tool tip
// while it records, and a mark set from the menu reaches the recording.
#include "FormsFixture.h"

#include "ModalRunner.h"
#include "PanelConfig.h"
#include "PanelModel.h"
#include "RecordIndicator.h"
#include "Recorder.h"
#include "RecordingRangeDialog.h"
#include "RecordingReader.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QInputDialog>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

namespace {

class RecordIndicatorTest : public FormsFixture
{
protected:
    // Leaves a one-line panel on screen, exposed before a test grabs its picture. The recorder is
    // reached through the window's own indicator, so a test drives the one that the mark reports
    // on.
    void SetUp() override
    {
        FormsFixture::SetUp();
        PanelConfig config;
        config.lines(1).caption(QStringLiteral("Speed"), QStringLiteral("km/h")).confirmClose(false).autoSave(false);
        ASSERT_TRUE(config.writeTo(panelFile()));
        create();
        frmMain->StartTimerTimer();
        frmMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
        indicator = frmMain->recordIndicator();
        ASSERT_NE(indicator, nullptr);
        recorder = indicator->recorder();
        ASSERT_NE(recorder, nullptr);
    }

    // Changes one field of the settings in force and leaves the others. What setSettings() returns
    // tests true on failure, hence ASSERT_FALSE, and isRecording() must have followed by the time
    // it returns.
    void record(bool on)
    {
        RecorderSettings s = recorder->settings();
        s.enabled = on;
        ASSERT_FALSE(recorder->setSettings(s));
        ASSERT_EQ(recorder->isRecording(), on);
    }

    // The two signals stand in for opening and closing the menu, with no menu on the screen. The
    // entries are read between them, while the menu is as a user would see it.
    bool markOffered()
    {
        Q_EMIT frmMain->MainPopupMenu->aboutToShow();
        const QList<QAction *> actions = frmMain->MainPopupMenu->actions();
        const bool offered = actions.contains(frmMain->PopUpMark);
        // Right after About, before the alarm entries and Close.
        if (offered) {
            EXPECT_EQ(actions.indexOf(frmMain->PopUpMark), actions.indexOf(frmMain->PopUpAbout) + 1);
        }
        Q_EMIT frmMain->MainPopupMenu->aboutToHide();
        return offered;
    }

    QImage picture() { return frmMain->grab().toImage(); }

    // The rate the tool tip gives; -1 when it gives none.
    double toolTipRate() const
    {
        // A tool tip with "12.5 samples per second" gives 12.5; the -1 for no match keeps a
        // missing rate apart from a rate of 0.
        static const QRegularExpression rate(QStringLiteral("([0-9.]+) samples per second"));
        const QRegularExpressionMatch m = rate.match(indicator->toolTip());
        return m.hasMatch() ? m.captured(1).toDouble() : -1;
    }

    RecordIndicator *indicator = nullptr;
    Recorder *recorder = nullptr;
};

} // namespace

TEST_F(RecordIndicatorTest, ShowsWhileRecordingWithSizeAndRateAndLeavesTheWindowAsItWas)
{
    PanelModel &model = *frmConfiguration->FPanel;
    // The line's value is part of the picture, so it is set to 5 before this grab and to 5 again
    // before the later one is compared with it.
    model.receiveValue(0, QStringLiteral("5"));
    const QImage off = picture();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(indicator->isVisibleTo(frmMain));
    EXPECT_TRUE(indicator->toolTip().isEmpty());
    EXPECT_FALSE(markOffered());

    record(true);
    EXPECT_TRUE(indicator->isVisibleTo(frmMain));
    EXPECT_TRUE(frmMain->rect().contains(indicator->geometry()));
    EXPECT_TRUE(indicator->toolTip().contains(recorder->path())) << indicator->toolTip().toStdString();
    EXPECT_TRUE(markOffered());
    // The tool tip follows the recording: values written show as a rate and a size.
    bool rated = false;
    // Up to 60 rounds of 20 values and 100 ms, about 6 s in all, ending at the first rate above 0.
    // The wait runs the event loop, so timers and queued work get their turn.
    for (int round = 0; round < 60 && !rated; ++round) {
        for (int n = 0; n < 20; ++n)
            model.receiveValue(0, QString::number(n));
        QTest::qWait(100);
        rated = toolTipRate() > 0;
    }
    EXPECT_TRUE(rated) << indicator->toolTip().toStdString();
    // The line break in the search matters: "10 bytes" holds "0 bytes" too, but not at the start
    // of a line.
    EXPECT_FALSE(indicator->toolTip().contains(QStringLiteral("\n0 bytes"))) << indicator->toolTip().toStdString();
    model.receiveValue(0, QStringLiteral("5"));

    // Resized, it stays in the bottom left corner.
    frmMain->resize(frmMain->width() + 40, frmMain->height() + 30);
    QTest::qWait(20);
    // QRect's bottom() is the last row inside, so height - 3 leaves two rows free: in a window 300
    // high the mark ends at row 297, with 298 and 299 below it. The left edge keeps the same two
    // pixels.
    EXPECT_EQ(indicator->geometry().bottom(), frmMain->height() - 3);
    EXPECT_EQ(indicator->x(), 2);

    record(false);
    EXPECT_FALSE(indicator->isVisibleTo(frmMain));
    EXPECT_FALSE(markOffered());
    // A grabbed image counts device pixels, resize() logical ones: at a ratio of 2, an image 1120
    // wide belongs to a window 560 wide.
    frmMain->resize(off.size() / off.devicePixelRatio());
    QTest::qWait(20);
    EXPECT_EQ(picture(), off);
}

TEST_F(RecordIndicatorTest, AMarkFromThePopUpMenuReachesTheRecording)
{
    record(true);
    ASSERT_TRUE(markOffered());
    frmMain->PopUpMark->trigger();
    // Looked for right after trigger() returns, so the entry must open the dialog without waiting
    // for its answer.
    auto *dialog = frmMain->findChild<QInputDialog *>(QStringLiteral("MarkDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Not modal to the panel: the values go on while it asks.
    EXPECT_FALSE(dialog->isModal() && dialog->windowModality() == Qt::ApplicationModal);
    dialog->setTextValue(QStringLiteral("  valve open "));
    dialog->accept();
    const QString path = recorder->path();
    record(false);

    RecordingReader reader;
    ASSERT_FALSE(reader.open(path));
    QStringList marks;
    // Events of other kinds are passed over. The text must come back without the spaces typed
    // around it.
    for (const RecordingReader::Event &e : reader.events())
        if (e.kind == QStringLiteral("mark"))
            marks << e.text;
    EXPECT_EQ(marks, QStringList{QStringLiteral("valve open")});

    // Not recording: the menu offers none and asking opens nothing.
    EXPECT_EQ(RecordIndicator::askMark(frmMain, recorder), nullptr);
}

TEST_F(RecordIndicatorTest, ExportCsvIsOfferedWhileARecordingIsOnDiskAndWritesTheLinesChosen)
{
    const auto exportOffered = [this] {
        Q_EMIT frmMain->MainPopupMenu->aboutToShow();
        const bool offered = frmMain->MainPopupMenu->actions().contains(frmMain->PopUpExportCsv);
        Q_EMIT frmMain->MainPopupMenu->aboutToHide();
        return offered;
    };
    EXPECT_FALSE(exportOffered());
    record(true);
    EXPECT_TRUE(markOffered());
    EXPECT_TRUE(exportOffered());
    frmConfiguration->FPanel->receiveValue(0, QStringLiteral("12"));
    record(false);
    // The recording stays on disk, and so does the entry.
    EXPECT_TRUE(exportOffered());

    const QString out = QFileInfo(panelFile()).dir().filePath(QStringLiteral("speed.csv"));
    QStringList offered;
    // Stands in for the user in both dialogs, so it must be in place before the entry is
    // triggered. The range is taken as offered and the file dialog gets the path; a dialog of
    // another kind gets false.
    ModalRunner::setRunner([&](QDialog *d) {
        if (auto *range = qobject_cast<RecordingRangeDialog *>(d)) {
            for (int i = 0; i < range->LinesList->count(); ++i)
                offered << range->LinesList->item(i)->text();
            // The last day to begin with.
            EXPECT_NEAR(double(range->toMs() - range->fromMs()), 24.0 * 3600 * 1000, 1000);
            return true;
        }
        if (auto *files = qobject_cast<QFileDialog *>(d)) {
            files->selectFile(out);
            return true;
        }
        return false;
    });
    frmMain->PopUpExportCsv->trigger();
    // The runner holds references to locals of this test, so it must not outlive them.
    ModalRunner::setRunner(nullptr);
    EXPECT_EQ(offered, QStringList{QStringLiteral("Speed")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = f.readAll().split('\n');
    // The split leaves an empty last piece after the final line break: the header, one value,
    // nothing.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], "time,caption,value,unit,state");
    // The time in front differs from run to run, so the row is compared from the caption on.
    EXPECT_TRUE(rows[1].endsWith(",Speed,12,km/h,Normal")) << rows[1].toStdString();
}
