// Applying, collecting, loading and saving the configuration, through the forms as
// the program builds them.
#include "FormsFixture.h"

#include "ARXAccess.h"
#include "PanelSettings.h"
#include "Arx.h"
#include "ArxXInifile.h"
#include "ConfigurationText.h"
#include "ModalRunner.h"
#include "PanelConfig.h"
#include "TCommandButton.h"
#include "TFileDialog.h"
#include "TNexoCmdProtocol5X.h"
#include "TNexoCmdProtocol5XPage.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TPanel.h"
#include "TTabulon2.h"
#include "TUpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

// Latin-1 maps each byte to one character, so toLatin1() on the result gives back the exact bytes;
// the tests that compare whole files rely on this. A file that cannot be opened reads as an empty
// string.
QString readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this helper, not
// the calling test. The QFile destructor closes the file, so the bytes are on disk when the helper
// returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A panel text with sections of unusual shape (two protocol sections, a grid row
// without a value), as PanelConfig does not build them.
QByteArray bagText(const QByteArray &body)
{
    // The body goes straight inside the root element, so callers pass whole lines that already end
    // in CR LF.
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n<ARX name=\"Orvane\">\r\n" + body
           + "</ARX>\r\n";
}

} // namespace

// Works in a folder of its own, dir, beside the one the base fixture uses for create() without
// arguments. A test that wants a file from path() must therefore hand it to start() or create().
class Configuration : public FormsFixture
{
protected:
    void SetUp() override
    {
        // The base installs the message box handler, which has to be there before any forms are
        // built. A failed assertion in SetUp keeps the test body from running.
        FormsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The runners capture locals of the test body, often by reference, and those are gone by
        // now. The runner is dropped before the forms are destroyed so that nothing can call it
        // any more.
        ModalRunner::setRunner(nullptr);
        FormsFixture::TearDown();
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Starts as the program does with a file, and runs the start-up sequence.
    void start(const QString &file)
    {
        // The file need not exist. The start-up step is called directly instead of waiting for its
        // timer, so the panel is loaded when start() returns.
        create(QStringList{file});
        frmMain->StartTimerTimer();
    }

    QTemporaryDir dir;
};

TEST_F(Configuration, ApplyingTheEmptyStoreGivesTheDefaultsAndStoresEveryKey)
{
    create();
    EXPECT_EQ(frmMain->LineCount(), 3);
    EXPECT_EQ(frmMain->FButtons->count(), 3);
    EXPECT_EQ(frmConfiguration->PanelPosComboBox->currentIndex(), 1);
    EXPECT_EQ(frmMain->ButtonsPanel->width(), 100);
    EXPECT_EQ(frmMain->TitleLabel->text(), QStringLiteral("Measured values"));
    EXPECT_EQ(QRect(frmMain->Left(), frmMain->Top(), frmMain->Width(), frmMain->Height()), QRect(590, 437, 531, 279));
    // Nothing put these keys into the store beforehand, so finding each of them shows that
    // applying also writes the defaults it used.
    for (const SettingKey &key : SettingKeys())
        EXPECT_EQ(frmMain->document().store().PropertyExists(QString(), key.name), 1) << qPrintable(key.name);
}

TEST_F(Configuration, ApplyingTheSameLineCountStillRebuildsEveryLine)
{
    create();
    // Holds addresses only. The old panels may be gone after the next call, so the pointers are
    // compared below and must not be followed.
    const QList<TNumiraPanel *> before = frmMain->LinePanels();
    frmMain->ApplyConfiguration();
    ASSERT_EQ(frmMain->LineCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(before.contains(frmMain->LinePanels()[i]));
}

TEST_F(Configuration, AnUnchangedEnableTitleRunsNoHandler)
{
    create();
    ASSERT_TRUE(frmConfiguration->EnableTitleCheckBox->isChecked());
    // Hides the label without touching the check box. Applying a checked state to a box that is
    // already checked emits no signal, so a label that is still hidden afterwards proves that the
    // handler did not run.
    frmMain->TitleLabel->setVisible(false);
    frmMain->ApplyConfiguration();
    // isVisibleTo() asks whether the label would show if the main window did. isVisible() would be
    // false for any label in a window that is not shown, and the check would prove nothing.
    EXPECT_FALSE(frmMain->TitleLabel->isVisibleTo(frmMain));
}

// The titles have one owner, the panel model, which the edits write and the
// window shows: what a widget is told by itself is no setting.
TEST_F(Configuration, CollectingTakesTitlesFromTheModelAndControlValuesAsHeld)
{
    create();
    frmConfiguration->TitleEdit->setText(QStringLiteral("From the edit"));
    frmConfiguration->WindowTitleEdit->setText(QStringLiteral("From the caption edit"));
    EXPECT_EQ(frmMain->TitleLabel->text(), QStringLiteral("From the edit"));
    // From here the widgets and the model disagree, so the saved text tells which of the two was
    // collected.
    frmMain->TitleLabel->setText(QStringLiteral("Only on the label"));
    frmMain->setWindowTitle(QStringLiteral("Only on the caption"));
    // Above the control's range: the save is expected to hold 1000, the limit, and not the typed
    // 5000. The cleared combo box, in contrast, is saved as the -1 it reports.
    frmConfiguration->MarginAboveTitleEdit->setText(QStringLiteral("5000"));
    frmConfiguration->PanelPosComboBox->setCurrentIndex(-1);
    frmMain->BuildConfiguration();
    const PanelSettings saved = PanelSettings::from(frmMain->document().store());
    EXPECT_EQ(saved.Title, QStringLiteral("From the edit"));
    EXPECT_EQ(saved.WindowTitle, QStringLiteral("From the caption edit"));
    EXPECT_EQ(saved.MarginAboveTitle, 1000);
    EXPECT_EQ(saved.PosShowButtons, -1);
}

// Every setting one control shows reaches that control from the file and comes
// back from it in the save; a control bound to the wrong key shows here.
TEST_F(Configuration, EachControlShowsItsSettingAndTheSaveTakesItBack)
{
    struct Case
    {
        const char *key;
        const char *control;
        int value; // 0 or 1 for a check box
    };
    // A value has to differ from the default, or a control the file never reached would pass. The
    // defaults checked in the first test show the pattern: 3 lines become 5, 3 buttons become 4,
    // width 100 becomes 90 and side 1 becomes 2.
    const Case cases[] = {
        {"EnableTitle", "EnableTitleCheckBox", 0},
        {"EnableWindowTitle", "EnableWindowTitleCheckBox", 0},
        {"MarginAboveTitle", "MarginAboveTitleUpDown", 11},
        {"MarginBelowTitle", "MarginBelowTitleUpDown", 3},
        {"MarginCaptions", "MargCaptionUpDown", 17},
        {"PosFirstCaption", "PosFirstCaptionUpDown", 9},
        {"LineHeight", "LineDistanceUpDown", 41},
        {"NoOfLines", "NoOfLinesUpDown", 5},
        {"PosCaptions", "PosCaptionsUpDown", 23},
        {"PosValues", "PosValuesUpDown", 210},
        {"ConfirmClose", "ConfirmCloseCheckBox", 0},
        {"AutoSave", "AutoSaveCheckBox", 0},
        {"SendUnknownCmdResponse", "SendUnknownCmdCheckBox", 1},
        {"SendSetValueOKCmdResponse", "SendSetValueOKCheckBox", 1},
        {"Topmost", "TopmostCheckBox", 1},
        {"ShowButtons", "ShowBtnsCheckBox", 0},
        {"PosShowButtons", "PanelPosComboBox", 2},
        {"WidthShowButtons", "WHUpDown", 90},
        {"NoOfButtons", "NoOfButtonsUpDown", 4},
        {"PosFirstButton", "PosFirstBtnUpDown", 21},
        {"ButtonSpacing", "ButtonSpacingUpDown", 31},
        {"ButtonHeight", "ButtonHeightUpDown", 24},
        {"ButtonWidth", "ButtonWidthUpDown", 77},
    };
    // The kind of a row follows from the end of the control's name: EnableTitleCheckBox is written
    // as a flag, while PanelPosComboBox and the UpDown names are written as numbers. A check box
    // with another ending would get the wrong type in the file.
    const auto isFlag = [](const Case &c) { return QString::fromUtf8(c.control).endsWith(u"CheckBox"); };
    PanelConfig config;
    for (const Case &c : cases) {
        if (isFlag(c))
            config.flag(QString::fromUtf8(c.key), c.value != 0);
        else
            config.number(QString::fromUtf8(c.key), c.value);
    }
    const QString file = path(QStringLiteral("controls.arx"));
    writeFile(file, config.toArx());
    start(file);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString name = QString::fromUtf8(c.control);
        // findChild() matches both type and object name and gives null otherwise, so the chain
        // finds the right kind of control by itself. A misspelt name falls through to the failure
        // at the end instead of passing unnoticed.
        if (auto *box = frmConfiguration->findChild<QCheckBox *>(name))
            EXPECT_EQ(box->isChecked(), c.value != 0);
        else if (auto *upDown = frmConfiguration->findChild<TUpDown *>(name))
            EXPECT_EQ(upDown->PositionOrLast(), c.value);
        else if (auto *combo = frmConfiguration->findChild<QComboBox *>(name))
            EXPECT_EQ(combo->currentIndex(), c.value);
        else
            ADD_FAILURE() << "no control " << c.control;
    }
    // Collects into the store without writing a file, so the comparison below is with the stored
    // text.
    frmMain->BuildConfiguration();
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        // The store holds text: a flag value of 0 is expected as "false", while the number 17 is
        // expected as "17".
        const QString expected = isFlag(c) ? (c.value ? QStringLiteral("true") : QStringLiteral("false"))
                                           : QString::number(c.value);
        EXPECT_EQ(frmMain->document().store().TextPropertyValue(QString(), key), expected) << c.key;
    }
}

TEST_F(Configuration, AStoredSideOutsideTheListSelectsNothing)
{
    const QString file = path(QStringLiteral("side.arx"));
    writeFile(file, PanelConfig().number(QStringLiteral("PosShowButtons"), 7).toArx());
    start(file);
    // The side is neither moved to the nearest entry nor replaced by the default index 1.
    EXPECT_EQ(frmConfiguration->PanelPosComboBox->currentIndex(), -1);
}

TEST_F(Configuration, SaveWritesOneLineSectionPerExistingLineAndReadsBackWithAFinalLineEnd)
{
    const QString file = path(QStringLiteral("lines.arx"));
    start(file);
    // Going up to 5 and back to 2 makes lines that no longer exist at the save. A section left
    // over from one of them, such as Numira3, would show in the file.
    frmConfiguration->NoOfLinesUpDown->setPosition(5);
    frmConfiguration->NoOfLinesUpDown->stepBy(0);
    frmConfiguration->NoOfLinesUpDown->setPosition(2);
    frmConfiguration->NoOfLinesUpDown->stepBy(0);
    ASSERT_EQ(frmMain->LineCount(), 2);
    frmMain->BuildConfiguration();
    ASSERT_TRUE(frmMain->WriteConfigurationFile());
    const QString text = readFile(file);
    EXPECT_TRUE(text.contains(QStringLiteral("<ARX name=\"Numira1\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<ARX name=\"Numira2\">")));
    EXPECT_FALSE(text.contains(QStringLiteral("Numira3")));
    EXPECT_TRUE(text.contains(QStringLiteral("<ARX name=\"NexoCmdProtocol5\">")));
    for (const char *grid : {"CaptionsTabulon", "ButtonsTabulon", "FormatStringsTabulon"})
        EXPECT_TRUE(text.contains(QStringLiteral("<ARX name=\"%1\">").arg(QLatin1String(grid))));

    const ConfigurationRead read = ReadConfigurationText(file);
    ASSERT_EQ(read.status, ConfigurationRead::Status::Ok);
    // Reading ends every line with CR LF, the last one too, so the text read may be longer than
    // the file by that one line end. Everything else has to be identical.
    EXPECT_EQ(read.text, text.endsWith(QStringLiteral("\r\n")) ? text : text + QStringLiteral("\r\n"));
}

TEST_F(Configuration, ReadingJoinsLinesWithCrLfWhateverTheirEnds)
{
    const QString file = path(QStringLiteral("ends.arx"));
    // One line end of each kind, and a last line without any. CR LF must count once: taken as two
    // ends it would put an empty line between c and d. The result is four lines, each ended by CR
    // LF.
    writeFile(file, "a\nb\rc\r\nd");
    EXPECT_EQ(ReadConfigurationText(file).text, QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
    // A file that is not there is told apart by its status, so that a caller need not guess from
    // an empty text.
    EXPECT_EQ(ReadConfigurationText(path(QStringLiteral("none.arx"))).status, ConfigurationRead::Status::Missing);
}

TEST_F(Configuration, SectionsWithoutGridSectionsGetEmptyContainersAndNoSectionsLeaveTheControls)
{
    create();
    // Gives the grid one row to lose, so that keeping the contents and clearing them can be told
    // apart below.
    frmConfiguration->CaptionsTabulon->SetValueOf(QStringLiteral("Speed"), QStringLiteral("km/h"));

    // No section at all: the controls keep what they hold.
    frmMain->document().store().SetXml(QString::fromLatin1(PanelConfig().lines(1).toArx()));
    frmMain->ApplyComponentConfigurations();
    EXPECT_EQ(frmConfiguration->CaptionsTabulon->ItemCount(), 1);

    // Some other section: each grid gets an empty container and an empty list.
    const QByteArray otherSection = PanelConfig().section("  <ARX name=\"Numira1\">\r\n  </ARX>\r\n").toArx();
    frmMain->document().store().SetXml(QString::fromLatin1(otherSection));
    frmMain->ApplyComponentConfigurations();
    EXPECT_EQ(frmConfiguration->CaptionsTabulon->ItemCount(), 0);
    // The text set above has none of these sections, so applying must have added them to the
    // store.
    for (const char *grid : {"CaptionsTabulon", "ButtonsTabulon", "FormatStringsTabulon"})
        EXPECT_TRUE(frmMain->document().store().SectionExists(QLatin1String(grid)));
}

TEST_F(Configuration, TheOlderProtocolSectionStillConfiguresAndTheCurrentOneWins)
{
    create();
    const auto section = [](const char *name, const char *port) {
        return QByteArray("  <ARX name=\"") + name + "\">\r\n    <NTP_TXT name=\"ListenPort\" value=\"" + port
               + "\"/>\r\n  </ARX>\r\n";
    };
    frmMain->document().store().SetXml(QString::fromLatin1(bagText(section("NexoCmdProtocol4", "0"))));
    frmMain->ApplyComponentConfigurations();
    EXPECT_TRUE(frmConfiguration->NexoCmdProtocol5X->ConfigXML().contains(
        QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>")));

    frmMain->document().store().SetXml(
        QString::fromLatin1(bagText(section("NexoCmdProtocol4", "1") + section("NexoCmdProtocol5", "127.0.0.1:0"))));
    frmMain->ApplyComponentConfigurations();
    EXPECT_TRUE(frmConfiguration->NexoCmdProtocol5X->ConfigXML().contains(
        QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"127.0.0.1:0\"/>")));
}

namespace {

// Accepts a file dialog with name selected.
void chooseInDialog(const QString &name)
{
    // The name is captured by value because the runner outlives this call and stays set until it
    // is replaced or TearDown clears it. The cast is unchecked, so only file dialogs may open
    // meanwhile.
    ModalRunner::setRunner([name](QDialog *d) {
        static_cast<QFileDialog *>(d)->selectFile(name);
        return true;
    });
}

} // namespace

// The dialogs open where the panel's file is, whatever the working folder, with
// its name filled in: one Enter takes that very file.
TEST_F(Configuration, BothFileDialogsStartInTheFolderOfTheCurrentFile)
{
    const QString file = path(QStringLiteral("panel.arx"));
    writeFile(file, PanelConfig().lines(1).toArx());
    start(file);
    // If both folders were the same, a dialog that opens in the working folder would pass as well.
    ASSERT_NE(QDir::currentPath(), QDir(dir.path()).absolutePath());
    QStringList folders;
    QStringList names;
    // Records what each dialog offers and then cancels it. The first click thus loads nothing, and
    // the save dialog still starts from the same current file.
    ModalRunner::setRunner([&](QDialog *d) {
        auto *dialog = static_cast<QFileDialog *>(d);
        folders << dialog->directory().absolutePath();
        // value(0) gives an empty string when nothing is selected, which fails the comparison
        // below instead of reading past the end of the list.
        names << dialog->selectedFiles().value(0);
        return false;
    });
    frmConfiguration->btnLoadARXClick();
    frmConfiguration->btnSaveARXClick();
    // Two equal entries: one from the load dialog and one from the save dialog.
    EXPECT_EQ(folders, QStringList(2, QDir(dir.path()).absolutePath()));
    EXPECT_EQ(names, QStringList(2, file));
}

namespace {

// One answer to the question and what follows from it. The name becomes part of the test's name,
// so it may hold only letters and digits.
struct MissingRow
{
    const char *name;
    MessageBoxes::Answer answer;
    bool becomesTheFile;
    int lines; // after the answer
};

// GoogleTest finds this overload through the namespace of the argument, so it has to stay in the
// same namespace as the row. Without it a failure would print the raw bytes of the struct.
void PrintTo(const MissingRow &row, std::ostream *os)
{
    *os << row.name;
}

// Takes only the parameter interface, because Configuration already derives from ::testing::Test
// and TestWithParam would bring in that base a second time.
class ConfigurationMissingName : public Configuration, public ::testing::WithParamInterface<MissingRow>
{
};

} // namespace

// Loading a name that does not exist says that the next save creates it, and asks
// whether from the current panel or from the defaults; nothing is written yet.
TEST_P(ConfigurationMissingName, LoadingAMissingNameAsksWhetherFromThePanelOrTheDefaults)
{
    const MissingRow &row = GetParam();
    const QString file = path(QStringLiteral("custom.arx"));
    // One line, where the defaults have three: the line count after the answer shows which of the
    // two the panel came from.
    writeFile(file, PanelConfig().lines(1).toArx());
    start(file);
    ASSERT_EQ(frmMain->LineCount(), 1);
    // The file holds the panel as it is: there is nothing unsaved to ask about.
    frmMain->BuildConfiguration();
    ASSERT_TRUE(frmMain->WriteConfigurationFile());

    const QString missing = path(QStringLiteral("new.arx"));
    chooseInDialog(missing);
    // The message box handler reads this member when the box comes, so it has to be set before the
    // click.
    answer = row.answer;
    frmConfiguration->btnLoadARXClick();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Confirmation);
    EXPECT_TRUE(shown[0].request.text.contains(missing)) << shown[0].request.text.toStdString();
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("does not exist"))) << shown[0].request.text.toStdString();
    EXPECT_EQ(frmMain->document().fileName(), row.becomesTheFile ? missing : file);
    EXPECT_EQ(frmMain->LineCount(), row.lines);
    EXPECT_FALSE(QFile::exists(missing));

    // Closing now asks nothing and saves to whatever file is current. After Yes or No that is the
    // new name, which is created here; after Cancel it is still custom.arx, and the new name stays
    // absent.
    frmConfiguration->ConfirmCloseCheckBox->setChecked(false);
    frmConfiguration->AutoSaveCheckBox->setChecked(true);
    frmMain->close();
    EXPECT_EQ(QFile::exists(missing), row.becomesTheFile);
}

// Yes keeps the panel's single line under the new name, No takes the three default lines, and
// Cancel leaves both the file and the line as they were.
INSTANTIATE_TEST_SUITE_P(Rows, ConfigurationMissingName,
                         ::testing::Values(MissingRow{"FromThePanel", MessageBoxes::Answer::Yes, true, 1},
                                           MissingRow{"FromTheDefaults", MessageBoxes::Answer::No, true, 3},
                                           MissingRow{"Cancelled", MessageBoxes::Answer::Cancel, false, 1}),
                         [](const ::testing::TestParamInfo<MissingRow> &info) { return std::string(info.param.name); });

namespace {

// One state of the panel before a second file is loaded, with the number of questions expected and
// where the edit and the current file end up.
struct UnsavedRow
{
    const char *name;
    bool autoSave;
    bool edited;
    // Rows that expect no question hold Cancel here. Should one be asked after all, the second
    // file would not load and the row would fail twice.
    MessageBoxes::Answer answer;
    int questions;
    bool saved;  // the first file holds the edit afterwards
    bool loaded; // the second file is the panel's afterwards
};

void PrintTo(const UnsavedRow &row, std::ostream *os)
{
    *os << row.name;
}

class ConfigurationUnsaved : public Configuration, public ::testing::WithParamInterface<UnsavedRow>
{
};

} // namespace

// Loading another file does not lose what the panel has not saved: it is saved
// first, as closing would save it, or the user is asked.
TEST_P(ConfigurationUnsaved, UnsavedChangesAreSavedOrAskedForBeforeAnotherFileLoads)
{
    const UnsavedRow &row = GetParam();
    const QString first = path(QStringLiteral("first.arx"));
    const QString second = path(QStringLiteral("second.arx"));
    // One line here against the three defaults in the first file, so the line count confirms which
    // file the panel shows.
    writeFile(second, PanelConfig().lines(1).toArx());
    start(first);
    // Set before the save, so that the option is in the first file already and does not itself
    // count as an unsaved change.
    frmConfiguration->AutoSaveCheckBox->setChecked(row.autoSave);
    frmMain->BuildConfiguration();
    ASSERT_TRUE(frmMain->WriteConfigurationFile());
    if (row.edited)
        frmConfiguration->TitleEdit->setText(QStringLiteral("Edited title"));

    chooseInDialog(second);
    answer = row.answer;
    frmConfiguration->btnLoadARXClick();
    EXPECT_EQ(shown.size(), row.questions);
    if (row.questions > 0) {
        EXPECT_TRUE(shown[0].request.text.contains(first)) << shown[0].request.text.toStdString();
    }
    // Also false in the row without an edit, since the title was never typed there.
    EXPECT_EQ(readFile(first).contains(QStringLiteral("Edited title")), row.saved);
    EXPECT_EQ(frmMain->document().fileName(), row.loaded ? second : first);
    EXPECT_EQ(frmMain->LineCount(), row.loaded ? 1 : 3);
}

// In the last row Cancel stops the whole load: the first file stays current with its three lines,
// and the edit lives on in the panel without being written.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConfigurationUnsaved,
    ::testing::Values(UnsavedRow{"AutoSaveSavesFirst", true, true, MessageBoxes::Answer::Cancel, 0, true, true},
                      UnsavedRow{"NothingUnsavedAsksNothing", false, false, MessageBoxes::Answer::Cancel, 0, false, true},
                      UnsavedRow{"AskedAndSaved", false, true, MessageBoxes::Answer::Yes, 1, true, true},
                      UnsavedRow{"AskedAndDiscarded", false, true, MessageBoxes::Answer::No, 1, false, true},
                      UnsavedRow{"AskedAndKept", false, true, MessageBoxes::Answer::Cancel, 1, false, false}),
    [](const ::testing::TestParamInfo<UnsavedRow> &info) { return std::string(info.param.name); });

TEST_F(Configuration, ARejectedFileIsReportedAndNeverOverwrittenByTheAutomaticSave)
{
    const QString file = path(QStringLiteral("broken.arx"));
    // Starts like a real configuration, but neither the root nor the setting inside it is ever
    // closed, so the text is refused as a whole and the panel shows the three default lines.
    const QByteArray broken =
        "<?xml version=\"1.0\"?>\r\n<ARX name=\"Orvane\">\r\n  <NTP_INT name=\"x\" value=\"1\">\r\n";
    writeFile(file, broken);
    start(file);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Error);
    EXPECT_TRUE(shown[0].request.text.contains(file));
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("line")));
    EXPECT_EQ(frmMain->LineCount(), 3);

    // With these options a close would write the current file. The comparison below shows that the
    // refused file is left byte for byte as it was.
    frmConfiguration->ConfirmCloseCheckBox->setChecked(false);
    frmConfiguration->AutoSaveCheckBox->setChecked(true);
    frmMain->close();
    EXPECT_EQ(readFile(file).toLatin1(), broken);
}

TEST_F(Configuration, AnExplicitSaveMayReplaceARejectedFile)
{
    const QString file = path(QStringLiteral("broken.arx"));
    writeFile(file, "not a configuration");
    start(file);
    ModalRunner::setRunner([&](QDialog *d) {
        static_cast<QFileDialog *>(d)->selectFile(file);
        return true;
    });
    frmConfiguration->btnSaveARXClick();
    // The old contents had no such element, so finding it proves that the file was replaced.
    EXPECT_TRUE(readFile(file).contains(QStringLiteral("<ARX name=\"Orvane\">")));
}

TEST_F(Configuration, AFailedSaveLeavesThePreviousFileWholeAndSaysWhy)
{
    // A name so long that the temporary file beside it cannot be created, while the
    // file itself can: the write fails before the old file is touched.
    const QString file = path(QString(246, u'c') + QStringLiteral(".arx"));
    writeFile(file, "previous");
    // The start-up sequence is left out on purpose: it would read the file, and a report on its
    // contents would spoil the count of exactly one message box below.
    create(QStringList{file});
    frmMain->BuildConfiguration();
    EXPECT_FALSE(frmMain->WriteConfigurationFile());
    EXPECT_FALSE(frmMain->document().lastWriteError().isEmpty());
    EXPECT_EQ(readFile(file), QStringLiteral("previous"));

    ModalRunner::setRunner([&](QDialog *d) {
        static_cast<QFileDialog *>(d)->selectFile(file);
        return true;
    });
    // The direct call above only returned false and kept the reason; the button has to turn the
    // same failure into an error box.
    frmConfiguration->btnSaveARXClick();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Error);
    EXPECT_EQ(readFile(file), QStringLiteral("previous"));
}

TEST_F(Configuration, AutomaticSaveOnlyWithAFileAndTheOptionOn)
{
    const QString file = path(QStringLiteral("auto.arx"));
    // An empty list is not the same as no argument: create() without one supplies a file name,
    // while this starts the program with no file at all.
    create(QStringList{});
    frmConfiguration->ConfirmCloseCheckBox->setChecked(false);
    frmConfiguration->AutoSaveCheckBox->setChecked(true);
    frmMain->close();
    EXPECT_FALSE(QFile::exists(file));
    // The second run needs new forms, so those of the first are deleted and their pointers reset
    // before start() builds again. Both runs use the same options; only the file differs.
    DestroyForms();

    start(file);
    frmConfiguration->ConfirmCloseCheckBox->setChecked(false);
    frmConfiguration->AutoSaveCheckBox->setChecked(true);
    frmMain->close();
    EXPECT_TRUE(readFile(file).contains(QStringLiteral("<ARX name=\"Orvane\">")));
}

// An edit emptied by the user leaves the layout at its last number; the save keeps
// that number, not the key's default.
TEST_F(Configuration, AnEmptiedUpDownEditIsSavedAsTheLayoutUsesIt)
{
    const QString file = path(QStringLiteral("height.arx"));
    writeFile(file, PanelConfig().number(QStringLiteral("LineHeight"), 44).toArx());
    start(file);
    // An empty edit has no current position, yet the control remembers its last one. The save must
    // take that 44 from the control.
    frmConfiguration->LineDistanseEdit->clear();
    ASSERT_FALSE(frmConfiguration->LineDistanceUpDown->Position().has_value());
    frmMain->BuildConfiguration();
    EXPECT_EQ(PanelSettings::from(frmMain->document().store()).LineHeight, 44);
}

// A setting too long to be read back fails the save with its name, and the store
// that was there stays whole: the lines' own settings are not lost.
TEST_F(Configuration, ASettingTooLongToReadBackIsNamedAndLosesNothing)
{
    const QString file = path(QStringLiteral("long.arx"));
    start(file);
    frmMain->BuildConfiguration();
    ASSERT_TRUE(frmMain->WriteConfigurationFile());
    const QString saved = readFile(file);
    // Taken after a good collection, so any difference later can only come from the attempt that
    // fails.
    const QString before = frmMain->document().store().GetXml();

    auto *simulator =
        frmConfiguration->NexoCmdProtocol5XPage->findChild<QPlainTextEdit *>(QStringLiteral("SimulatorStringsEdit"));
    ASSERT_NE(simulator, nullptr);
    // One character over the limit, the shortest text that must be refused.
    simulator->setPlainText(QString(TArx::MaxValueLength + 1, u'x'));
    // Collecting reports the refusal by throwing. Returning normally is the failure, hence the
    // explicit one after the call.
    try {
        frmMain->BuildConfiguration();
        ADD_FAILURE() << "the save went on";
    } catch (const ArxError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("SimulatorStrings"))) << e.message().toStdString();
    }
    EXPECT_EQ(frmMain->document().store().GetXml(), before);

    ModalRunner::setRunner([&](QDialog *d) {
        static_cast<QFileDialog *>(d)->selectFile(file);
        return true;
    });
    // The same refusal through the button: it has to arrive as a message box that names the
    // setting, and the file has to keep its earlier contents.
    frmConfiguration->btnSaveARXClick();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("SimulatorStrings")));
    EXPECT_EQ(readFile(file), saved);
}

// Loading accepts a name that does not exist yet (the next save creates it);
// saving still asks before replacing a file.
TEST_F(Configuration, TheLoadDialogTakesNewNamesAndTheSaveDialogAsksBeforeReplacing)
{
    create();
    // Not built before they are used: a file dialog lists its folder, and reads
    // the start of every file there, as soon as it is made.
    EXPECT_TRUE(frmConfiguration->findChildren<QFileDialog *>().isEmpty());
    QFileDialog *open = frmConfiguration->OpenDialog->dialog();
    // The second call hands back the same object, so the dialog is made once, on first use, and
    // then kept.
    EXPECT_EQ(frmConfiguration->OpenDialog->dialog(), open);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->fileMode(), QFileDialog::AnyFile);
    QFileDialog *save = frmConfiguration->SaveDialog->dialog();
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    // With this option off, Qt's dialog asks for itself before an existing file is replaced.
    EXPECT_FALSE(save->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("arx"));
}

// A section the protocol control refuses leaves it with what it had; the plain
// settings and the grids still load, and the file is kept from the close-time save.
TEST_F(Configuration, ARefusedControlSectionKeepsItsDefaultsWhileTheRestLoads)
{
    const QString file = path(QStringLiteral("protocol.arx"));
    // The word twenty is no number, and that is what the protocol control refuses. The title
    // stands before the refused section and the grid after it, so both checks together show that
    // loading goes on past it.
    const QByteArray bytes = bagText("  <NTP_TXT name=\"Title\" value=\"Rig 9\"/>\r\n"
                                     "  <ARX name=\"NexoCmdProtocol5\">\r\n"
                                     "    <NTP_TXT name=\"Timeout\" value=\"twenty\"/>\r\n"
                                     "  </ARX>\r\n"
                                     "  <ARX name=\"CaptionsTabulon\">\r\n"
                                     "    <ARX name=\"Tabulon2X\">\r\n"
                                     "      <ARX name=\"Item1\">\r\n"
                                     "        <NTP_TXT name=\"Key\" value=\"Speed\"/>\r\n"
                                     "      </ARX>\r\n"
                                     "    </ARX>\r\n"
                                     "  </ARX>\r\n");
    writeFile(file, bytes);
    // Does the two steps of start() separately, so that the control's state can be read after the
    // forms exist and before the file is applied.
    create(QStringList{file});
    const QString protocolBefore = frmConfiguration->NexoCmdProtocol5X->ConfigXML();
    frmMain->StartTimerTimer();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("section NexoCmdProtocol5:")));
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("Timeout")));
    EXPECT_EQ(frmConfiguration->NexoCmdProtocol5X->ConfigXML(), protocolBefore);
    EXPECT_EQ(frmMain->TitleLabel->text(), QStringLiteral("Rig 9"));
    EXPECT_EQ(frmConfiguration->CaptionsTabulon->KeyAt(0), QStringLiteral("Speed"));

    // An automatic save here would write the control's own settings over the refused section, and
    // the text the user may want to correct would be lost.
    frmConfiguration->ConfirmCloseCheckBox->setChecked(false);
    frmConfiguration->AutoSaveCheckBox->setChecked(true);
    frmMain->close();
    EXPECT_EQ(readFile(file).toLatin1(), bytes);
}
