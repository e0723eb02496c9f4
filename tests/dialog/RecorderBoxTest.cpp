// The dialog's Recorder page, driven through its controls on forms built as the
// program builds them: edits reach the recorder through its checking setter,
// what it refuses leaves it as it was, and Set mark... reaches the recording.
#include "FormsFixture.h"

#include "PanelConfig.h"
#include "Recorder.h"
#include "RecorderBox.h"
#include "RecordingReader.h"
#include "RefusingPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

// Works the Recorder page through its controls and checks three places against each other: the
// recorder's settings, the controls and the messages in the fixture's shown list. SetUp writes a
// panel file with two lines, Speed and Load, builds the forms from it and takes the box and its
// recorder. A test types or chooses a value, then looks whether the recorder took it or whether
// one message came and nothing changed. Other tests read a finished recording back, revert to the
// saved file, and send to a port where nobody answers.
class RecorderBoxTest : public FormsFixture
{
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        PanelConfig config;
        config.lines(2)
            .caption(QStringLiteral("Speed"), QString())
            .caption(QStringLiteral("Load"), QString())
            .confirmClose(false)
            .autoSave(false);
        // The file has to exist before create builds the forms from it; the captions written here
        // are the ones the lines table shows later.
        ASSERT_TRUE(config.writeTo(panelFile()));
        create();
        frmMain->StartTimerTimer();
        box = frmConfiguration->RecorderGroupBox;
        ASSERT_NE(box, nullptr);
        recorder = box->recorder();
        ASSERT_NE(recorder, nullptr);
    }

    // Takes a plain QWidget because both line edits and spin boxes come through here. QWidget has
    // no selectAll, so the old text is selected with Ctrl+A and deleted before typing.
    static void type(QWidget *edit, const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        // Tab, not Return: Return in the shown dialog presses its default button.
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    void chooseMode(int row)
    {
        // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal
        // is raised by hand. The index is set first so that a slot reading the box finds the new
        // row.
        box->ModeComboBox->setCurrentIndex(row);
        Q_EMIT box->ModeComboBox->activated(row);
    }

    RecorderBox *box = nullptr;
    Recorder *recorder = nullptr;
};

} // namespace

TEST_F(RecorderBoxTest, EditsReachTheRecorderAndWhatItRefusesChangesNothing)
{
    ASSERT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->EnabledCheckBox->isChecked());
    EXPECT_EQ(box->ModeComboBox->currentIndex(), 0);
    EXPECT_FALSE(box->ModeValueEdit->isEnabled());
    EXPECT_FALSE(box->MarkButton->isEnabled());
    EXPECT_EQ(box->StatusLabel->text(), QStringLiteral("Off"));

    // The dialog follows the file's state while it shows.
    ASSERT_TRUE(frmMain->saveAtClose());
    frmConfiguration->show();
    // Polls the label for up to five seconds, because the file state is not expected to show at
    // once after an edit.
    const auto fileState = [this](const char *words) {
        return QTest::qWaitFor([&] { return frmConfiguration->ModifiedLabel->text().contains(QLatin1String(words)); },
                               5000);
    };
    ASSERT_TRUE(fileState("as the file holds")) << frmConfiguration->ModifiedLabel->text().toStdString();

    type(box->FileEdit, QStringLiteral("run.sqlite"));
    chooseMode(2);
    EXPECT_TRUE(box->ModeValueEdit->isEnabled());
    type(box->ModeValueEdit, QStringLiteral("500"));
    type(box->RetentionHoursSpinBox, QStringLiteral("24"));
    type(box->RetentionMegabytesSpinBox, QStringLiteral("100"));
    EXPECT_TRUE(shown.isEmpty());
    // Whole settings are compared, so a field changed by accident fails too: what is not set here
    // must still have its default.
    RecorderSettings expected;
    expected.file = QStringLiteral("run.sqlite");
    expected.mode = *parseLineMode(u"interval 500");
    expected.retentionHours = 24;
    expected.retentionMegabytes = 100;
    EXPECT_EQ(recorder->settings(), expected);
    EXPECT_TRUE(fileState("Modified")) << frmConfiguration->ModifiedLabel->text().toStdString();

    // Another mode starts from a value it takes; values no mode takes are
    // answered with a message, the recorder as it was, the box showing what stays.
    struct Case
    {
        // Row of the mode box, the value that mode starts from, and the entry it must refuse.
        int row;
        const char *start;
        const char *value;
    };
    // Row 1 is a deadband, which starts at 0 and refuses a negative number or a word. Row 2 is an
    // interval, which starts at 1000 and refuses zero or a fraction; the 500 typed earlier does
    // not come back.
    const Case cases[] = {{1, "0", "-1"}, {1, "0", "x"}, {2, "1000", "0"}, {2, "1000", "1.5"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        chooseMode(c.row);
        EXPECT_EQ(box->ModeValueEdit->text(), QLatin1String(c.start));
        // Taken after the mode was chosen, because the choice alone already changes the recorder;
        // the refused value must leave exactly this state.
        const RecorderSettings before = recorder->settings();
        EXPECT_EQ(lineModeText(before.mode), box->ModeComboBox->currentIndex() == 1 ? QStringLiteral("deadband 0")
                                                                                    : QStringLiteral("interval 1000"));
        shown.clear();
        type(box->ModeValueEdit, QString::fromLatin1(c.value));
        ASSERT_EQ(shown.size(), 1) << shown.last().request.text.toStdString();
        EXPECT_TRUE(shown[0].request.text.contains(QLatin1String("not a mode"))) << shown[0].request.text.toStdString();
        EXPECT_EQ(recorder->settings(), before);
        EXPECT_EQ(box->ModeComboBox->currentIndex(), c.row);
        EXPECT_EQ(box->ModeValueEdit->text(), QLatin1String(c.start));
        // Back to the mode without a value, so that the next case enters its mode afresh and gets
        // the starting value again.
        chooseMode(0);
    }
    // From here to the check after switching on, no message may appear, so a refusal of 0.25 would
    // show there as well.
    shown.clear();
    chooseMode(1);
    type(box->ModeValueEdit, QStringLiteral("0.25"));
    EXPECT_EQ(recorder->settings().mode, *parseLineMode(u"deadband 0.25"));
    chooseMode(0);
    EXPECT_EQ(recorder->settings().mode, LineMode{});
    EXPECT_TRUE(box->ModeValueEdit->text().isEmpty());
    EXPECT_FALSE(box->ModeValueEdit->isEnabled());

    // Switched on: it records to the file named, from the configuration file's folder.
    box->EnabledCheckBox->click();
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_TRUE(recorder->isRecording());
    // The relative name run.sqlite is resolved against the test's folder, where the panel file
    // lies, and not against the working directory.
    EXPECT_EQ(recorder->path(), folder.filePath(QStringLiteral("run.sqlite")));
    EXPECT_TRUE(box->StatusLabel->text().contains(recorder->path())) << box->StatusLabel->text().toStdString();
    EXPECT_TRUE(box->MarkButton->isEnabled());
    box->EnabledCheckBox->click();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(box->MarkButton->isEnabled());
}

TEST_F(RecorderBoxTest, SetMarkReachesTheRecording)
{
    box->EnabledCheckBox->click();
    ASSERT_TRUE(recorder->isRecording());
    // The path is fetched while the recording runs and kept for reading the file afterwards.
    const QString path = recorder->path();
    box->MarkButton->click();
    // The click returns while the dialog is still open, so it can be found by its object name
    // among the box's children and filled in.
    auto *dialog = box->findChild<QInputDialog *>(QStringLiteral("MarkDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->setTextValue(QStringLiteral("pump started"));
    dialog->accept();
    // The recording is closed before the reader opens it, so the mark has been written out by
    // then.
    box->EnabledCheckBox->click();
    ASSERT_FALSE(recorder->isRecording());

    RecordingReader reader;
    // open reports a failure as a true value, hence the false expected here; setSettings is
    // checked the same way.
    ASSERT_FALSE(reader.open(path));
    QStringList marks;
    // A recording can hold events of other kinds, so marks are picked out before comparing.
    // Exactly one must remain.
    for (const RecordingReader::Event &e : reader.events())
        if (e.kind == QStringLiteral("mark"))
            marks << e.text;
    EXPECT_EQ(marks, QStringList{QStringLiteral("pump started")});
}

TEST_F(RecorderBoxTest, ShowsWhatTheFileBringsWhenItIsReadAgain)
{
    RecorderSettings file;
    file.mode = *parseLineMode(u"deadband 2.5");
    file.retentionHours = 48;
    ASSERT_FALSE(recorder->setSettings(file));
    // Saving puts 48 hours and deadband 2.5 into the file; the edits that follow move the recorder
    // away from it without saving.
    ASSERT_TRUE(frmMain->saveAtClose());
    frmConfiguration->show();
    frmConfiguration->PageControl->setCurrentWidget(frmConfiguration->RecorderTabSheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmConfiguration));
    type(box->RetentionHoursSpinBox, QStringLiteral("12"));
    chooseMode(0);
    ASSERT_EQ(recorder->settings().retentionHours, 12);

    // Revert (answered Yes): the file's settings, on the recorder and in the box.
    shown.clear();
    frmConfiguration->btnRevertARXClick();
    ASSERT_EQ(shown.size(), 1);
    // The file's values may reach the box after the call has returned, so the spin box is waited
    // for before the rest is compared.
    ASSERT_TRUE(QTest::qWaitFor([this] { return box->RetentionHoursSpinBox->value() == 48; }, 5000));
    EXPECT_EQ(recorder->settings(), file);
    EXPECT_EQ(box->ModeComboBox->currentIndex(), 1);
    EXPECT_EQ(box->ModeValueEdit->text(), QStringLiteral("2.5"));
}

TEST_F(RecorderBoxTest, LineModesAndTheInfluxServerAreEditedInTheirControls)
{
    // A mode of a line the panel no longer has stays as the file brought it.
    RecorderSettings file;
    // The panel has no line called Gone, so this entry gets no table row, yet it must survive each
    // edit made below.
    file.lines = {{QStringLiteral("Gone"), *parseLineMode(u"interval 5")}};
    ASSERT_FALSE(recorder->setSettings(file));
    frmConfiguration->show();
    frmConfiguration->PageControl->setCurrentWidget(frmConfiguration->RecorderTabSheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmConfiguration));
    QTableWidget *table = box->LinesTable;
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Speed"));
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("Load"));
    EXPECT_EQ(box->lineModeBox(1)->currentIndex(), 0);
    EXPECT_FALSE(box->lineValueEdit(1)->isEnabled());
    // Like chooseMode, for one table row. The mode list here has Default at 0, with deadband at 2
    // and interval at 3, one further down than in the general mode box.
    const auto choose = [&](int row, int mode) {
        box->lineModeBox(row)->setCurrentIndex(mode);
        Q_EMIT box->lineModeBox(row)->activated(mode);
    };
    // Gives the entries in stored order as mode|caption, which makes order, survival and value
    // checkable in one string.
    const auto lines = [&] {
        QStringList texts;
        for (const RecorderSettings::LineEntry &e : recorder->settings().lines)
            texts << lineModeText(e.mode) + u'|' + e.caption;
        return texts.join(u", ");
    };

    choose(1, 2);
    EXPECT_EQ(lines(), QStringLiteral("interval 5|Gone, deadband 0|Load"));
    EXPECT_TRUE(box->lineValueEdit(1)->isEnabled());
    type(box->lineValueEdit(1), QStringLiteral("1.5"));
    // Speed is row 0 but is chosen after Load, so its entry goes to the end: entries keep the
    // order they were added in, not the table's.
    choose(0, 3);
    type(box->lineValueEdit(0), QStringLiteral("250"));
    EXPECT_EQ(lines(), QStringLiteral("interval 5|Gone, deadband 1.5|Load, interval 250|Speed"));
    EXPECT_TRUE(shown.isEmpty());
    // A value no mode takes: a message, the recorder as it was, the row as it stays.
    type(box->lineValueEdit(1), QStringLiteral("-3"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].request.text.contains(QLatin1String("not a mode"))) << shown[0].request.text.toStdString();
    EXPECT_EQ(lines(), QStringLiteral("interval 5|Gone, deadband 1.5|Load, interval 250|Speed"));
    EXPECT_EQ(box->lineValueEdit(1)->text(), QStringLiteral("1.5"));
    // Default again: the line's own mode goes.
    choose(1, 0);
    EXPECT_EQ(lines(), QStringLiteral("interval 5|Gone, interval 250|Speed"));
    EXPECT_FALSE(box->lineValueEdit(1)->isEnabled());

    // On without a server: refused, and the box shows it off.
    shown.clear();
    box->InfluxEnabledCheckBox->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].request.text.contains(QLatin1String("URL"))) << shown[0].request.text.toStdString();
    EXPECT_FALSE(box->InfluxEnabledCheckBox->isChecked());
    EXPECT_FALSE(recorder->settings().influx.enabled);
    shown.clear();
    // Supplies a local port that refuses connections, so sending fails without a real server.
    RefusingPort nobody;
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(nobody.port());
    type(box->InfluxUrlEdit, url);
    type(box->InfluxDatabaseEdit, QStringLiteral("plant"));
    type(box->InfluxUserEdit, QStringLiteral("ann"));
    type(box->InfluxPasswordEdit, QStringLiteral("p w"));
    // The server fields are filled before this click, since switching on without a URL was refused
    // above.
    box->InfluxEnabledCheckBox->click();
    EXPECT_TRUE(shown.isEmpty());
    InfluxSettings expected;
    expected.enabled = true;
    expected.target = {url,       QStringLiteral("plant"),           QStringLiteral("ann"), QStringLiteral("p w"),
                       QString(), InfluxSettings::DefaultMeasurement};
    EXPECT_EQ(recorder->settings().influx, expected);
    // Enabled but not recording: nothing is sent yet, and the status says so.
    EXPECT_EQ(box->InfluxStatusLabel->text(), QStringLiteral("Sends while the panel records"));

    // Recording: the status follows the server that refuses, the points wait.
    box->EnabledCheckBox->click();
    ASSERT_TRUE(recorder->isRecording());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return box->InfluxStatusLabel->text().contains(QLatin1String("Last error")); }, 10000))
        << box->InfluxStatusLabel->text().toStdString();
    // The failed attempt counts as nothing sent, and its point stays in the buffer.
    EXPECT_TRUE(box->InfluxStatusLabel->text().contains(QLatin1String("Sent 0, buffered 1,")))
        << box->InfluxStatusLabel->text().toStdString();
    box->EnabledCheckBox->click();
    EXPECT_FALSE(recorder->isRecording());
}

// Needs no forms: a box built with a null recorder must still construct, and its disabled state
// covers the mark button too.
TEST(RecorderBoxWithoutRecorder, IsDisabled)
{
    RecorderBox box(nullptr);
    EXPECT_FALSE(box.isEnabled());
    EXPECT_FALSE(box.MarkButton->isEnabled());
}
