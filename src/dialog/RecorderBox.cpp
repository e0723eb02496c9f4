/*
 * Keeps a set of controls and a recorder's settings in step, in both directions. A control's
 * signal leads to edit, editLine or editInflux; each copies the recorder's current settings,
 * overlays its own part, hands the copy to apply if it differs, and then refills the controls from
 * what the recorder holds, so a refused value disappears again. Both directions share FEditing: it
 * is set while an edit runs or the controls are being filled, and an edit that starts meanwhile is
 * dropped. The controls must be built before setRecorder first runs, since that fills them.
 */
#include "RecorderBox.h"

#include "MessageBoxes.h"
#include "RecordIndicator.h"
#include "Recorder.h"
#include "RecorderSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The combo box's rows, in LineMode::Kind's order.
constexpr int AllRow = 0;
constexpr int DeadbandRow = 1;
constexpr int IntervalRow = 2;

// Gives the main combo box's row; the lines' table has "Default" in front, so its callers add 1.
int rowOf(LineMode::Kind kind)
{
    switch (kind) {
    case LineMode::Kind::All:
        return AllRow;
    case LineMode::Kind::Deadband:
        return DeadbandRow;
    case LineMode::Kind::Interval:
        return IntervalRow;
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // warn when a new kind is not handled.
    return AllRow;
}

// The table's mode rows: the mode above, then the combo box's above.
constexpr int DefaultLineRow = 0;

// The mode a combo box's row and value name; row is in the main box's order.
std::optional<LineMode> modeOf(int row, const QString &value)
{
    // The text is put together in the form parseLineMode reads, so that function alone decides
    // what is valid: row 2 with " 500 " becomes "interval 500". An empty result means the value
    // was refused.
    if (row == DeadbandRow)
        return parseLineMode(QString(QStringLiteral("deadband ") + value.trimmed()));
    if (row == IntervalRow)
        return parseLineMode(QString(QStringLiteral("interval ") + value.trimmed()));
    // The remaining row takes no number, so whatever the value holds is ignored and cannot cause a
    // refusal.
    return LineMode{};
}

// Turns a mode's number into text for the value cell, empty for a mode without one. The C locale
// keeps the decimal point and leaves out group separators whatever the user's locale: 1500 ms
// gives "1500". Fifteen digits show a deadband of 0.1 as "0.1", where seventeen would show
// 0.10000000000000001.
QString valueText(const LineMode &mode)
{
    const QLocale c = QLocale::c();
    switch (mode.kind) {
    case LineMode::Kind::All:
        break;
    case LineMode::Kind::Deadband:
        return c.toString(mode.deadband, 'g', 15);
    case LineMode::Kind::Interval:
        return c.toString(mode.intervalMs);
    }
    return QString();
}

// Where the value a newly chosen mode starts from.
QString startValue(int row)
{
    // The row counts as in the main combo box. Each start value has to be one its mode accepts,
    // because choosing a mode stores it at once: 0 is a usable deadband but is too small for an
    // interval.
    return row == DeadbandRow ? QStringLiteral("0") : row == IntervalRow ? QStringLiteral("1000") : QString();
}

// Called through RecorderBox::tr because a free function has no tr of its own; the text is then
// translated in the box's context.
QString notAMode(const QString &value)
{
    return RecorderBox::tr("\"%1\" is not a mode the recorder keeps (a deadband of 0 or more, an interval of 1 ms "
                           "or more); the recorder's settings stay as they were.")
        .arg(value);
}

// Finds the first entry whose caption matches without regard to case, or null. The pointer leads
// into s.lines, so it holds only while s lives and that list is unchanged.
const RecorderSettings::LineEntry *entryOf(const RecorderSettings &s, const QString &caption)
{
    for (const RecorderSettings::LineEntry &e : s.lines) {
        if (e.caption.compare(caption, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

} // namespace

// The order matters: setRecorder(nullptr) fills and disables the controls, so they must exist by
// then. The box starts out showing default settings.
RecorderBox::RecorderBox(QWidget *parent)
    : QGroupBox(tr("Recording"), parent)
{
    setObjectName(QStringLiteral("RecorderGroupBox"));
    buildControls();
    setRecorder(nullptr);
}

// Creates and lays out the controls first and connects their signals last, so nothing done while
// building can start an edit. The widgets get a parent here and are deleted with it.
void RecorderBox::buildControls()
{
    auto *grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    EnabledCheckBox = new QCheckBox(tr("Record every value the lines receive"), this);
    EnabledCheckBox->setObjectName(QStringLiteral("RecorderEnabledCheckBox"));
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("RecorderFileEdit"));
    FileEdit->setPlaceholderText(tr("beside the configuration file (.rec.sqlite)"));
    ModeComboBox = new QComboBox(this);
    ModeComboBox->setObjectName(QStringLiteral("RecorderModeComboBox"));
    // The items must stay in the order of AllRow, DeadbandRow and IntervalRow, since the code
    // compares row numbers and not texts.
    ModeComboBox->addItems({tr("All values"), tr("Deadband"), tr("Interval (ms)")});
    ModeValueEdit = new QLineEdit(this);
    ModeValueEdit->setObjectName(QStringLiteral("RecorderModeValueEdit"));
    RetentionHoursSpinBox = new QSpinBox(this);
    RetentionHoursSpinBox->setObjectName(QStringLiteral("RecorderRetentionHoursSpinBox"));
    // The special text replaces the number at the spin box's minimum, so the range has to start at
    // 0 for "for ever" to stand for a stored 0. The size limit below works the same way.
    RetentionHoursSpinBox->setRange(0, RecorderSettings::MaxRetentionHours);
    RetentionHoursSpinBox->setSpecialValueText(tr("for ever"));
    RetentionMegabytesSpinBox = new QSpinBox(this);
    RetentionMegabytesSpinBox->setObjectName(QStringLiteral("RecorderRetentionMegabytesSpinBox"));
    RetentionMegabytesSpinBox->setRange(0, int(RecorderSettings::MaxRetentionMegabytes));
    RetentionMegabytesSpinBox->setSpecialValueText(tr("no limit"));
    // Without keyboard tracking a typed number is reported when it is complete. Otherwise typing
    // 120 would store 1, then 12, then 120, each as a retention of its own.
    for (QSpinBox *spin : {RetentionHoursSpinBox, RetentionMegabytesSpinBox})
        spin->setKeyboardTracking(false);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("RecorderStatusLabel"));
    StatusLabel->setWordWrap(true);
    MarkButton = new QPushButton(tr("Set mark..."), this);
    MarkButton->setObjectName(QStringLiteral("RecorderMarkButton"));

    // The buddy gives the label's mnemonic a target: Alt and the marked letter move the focus to
    // that control.
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(EnabledCheckBox, 0, 0, 1, 3);
    grid->addWidget(label(tr("&File:"), FileEdit), 1, 0);
    grid->addWidget(FileEdit, 1, 1, 1, 2);
    grid->addWidget(label(tr("&Mode:"), ModeComboBox), 2, 0);
    grid->addWidget(ModeComboBox, 2, 1);
    grid->addWidget(ModeValueEdit, 2, 2);
    grid->addWidget(label(tr("Keep &hours:"), RetentionHoursSpinBox), 3, 0);
    grid->addWidget(RetentionHoursSpinBox, 3, 1, 1, 2);
    grid->addWidget(label(tr("Keep at most &MiB:"), RetentionMegabytesSpinBox), 4, 0);
    grid->addWidget(RetentionMegabytesSpinBox, 4, 1, 1, 2);
    grid->addWidget(StatusLabel, 5, 0, 1, 3);
    grid->addWidget(MarkButton, 6, 0);

    // Starts without rows; showLines adds them and puts a combo box and an edit into columns 1 and
    // 2. The table's own editing is off, so these widgets are the way to change a cell.
    LinesTable = new QTableWidget(0, 3, this);
    LinesTable->setObjectName(QStringLiteral("RecorderLinesTable"));
    LinesTable->setHorizontalHeaderLabels({tr("Line"), tr("Mode"), tr("Value")});
    LinesTable->verticalHeader()->hide();
    LinesTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    LinesTable->setSelectionMode(QAbstractItemView::NoSelection);
    LinesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LinesTable->verticalHeader()->setDefaultSectionSize(LinesTable->fontMetrics().height() + 10);
    // The lines' modes beside the server's settings: the page stays short.
    auto *lines = new QVBoxLayout;
    lines->addWidget(label(tr("Modes of the &lines:"), LinesTable));
    lines->addWidget(LinesTable);
    lines->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addLayout(lines, 1);
    row->addWidget(buildInflux(), 1);
    grid->addLayout(row, 7, 0, 1, 3);
    // Only prepared here; event starts and stops it with the box's visibility, so a hidden box
    // does no polling.
    FStatusTimer = new QTimer(this);
    FStatusTimer->setInterval(1000);
    connect(FStatusTimer, &QTimer::timeout, this, &RecorderBox::showInfluxStatus);

    connect(EnabledCheckBox, &QCheckBox::toggled, this, &RecorderBox::edit);
    connect(FileEdit, &QLineEdit::editingFinished, this, &RecorderBox::edit);
    connect(ModeValueEdit, &QLineEdit::editingFinished, this, &RecorderBox::edit);
    connect(ModeComboBox, &QComboBox::activated, this, [this](int row) {
        // Another mode starts from a value it takes (a deadband is no interval),
        // which the value's edit then changes.
        if (row == rowOf(FRecorder ? FRecorder->settings().mode.kind : LineMode::Kind::All))
            return;
        // The value must be in place before edit runs, which reads the row and the value together.
        // Setting the text from code does not emit editingFinished, hence the direct call to edit.
        ModeValueEdit->setText(row == DeadbandRow   ? QStringLiteral("0")
                               : row == IntervalRow ? QStringLiteral("1000")
                                                    : QString());
        edit();
    });
    for (QSpinBox *spin : {RetentionHoursSpinBox, RetentionMegabytesSpinBox})
        connect(spin, &QSpinBox::valueChanged, this, &RecorderBox::edit);
    // The recorder is looked up at the click, not when connecting, so the button follows a later
    // setRecorder.
    connect(MarkButton, &QPushButton::clicked, this, [this] { RecordIndicator::askMark(this, recorder()); });
}

// Builds the InfluxDB group and returns it for the caller's layout. All its inputs report to
// editInflux, which keeps them apart from the fields edit collects.
QGroupBox *RecorderBox::buildInflux()
{
    InfluxGroupBox = new QGroupBox(tr("InfluxDB"), this);
    InfluxGroupBox->setObjectName(QStringLiteral("InfluxGroupBox"));
    auto *form = new QFormLayout(InfluxGroupBox);
    form->setVerticalSpacing(2);
    InfluxEnabledCheckBox = new QCheckBox(tr("Send the recorded values to an InfluxDB server too"), InfluxGroupBox);
    InfluxEnabledCheckBox->setObjectName(QStringLiteral("InfluxEnabledCheckBox"));
    // This local helper hides the member function of the same name within buildInflux. It connects
    // editingFinished, so a half-typed URL is not stored at every key.
    const auto edit = [this](const char *name, const QString &placeholder) {
        auto *e = new QLineEdit(InfluxGroupBox);
        e->setObjectName(QString::fromLatin1(name));
        e->setPlaceholderText(placeholder);
        connect(e, &QLineEdit::editingFinished, this, &RecorderBox::editInflux);
        return e;
    };
    InfluxUrlEdit = edit("InfluxUrlEdit", QStringLiteral("http://127.0.0.1:8086"));
    InfluxDatabaseEdit = edit("InfluxDatabaseEdit", QString());
    InfluxUserEdit = edit("InfluxUserEdit", tr("none"));
    InfluxPasswordEdit = edit("InfluxPasswordEdit", QString());
    InfluxPasswordEdit->setEchoMode(QLineEdit::Password);
    InfluxStatusLabel = new QLabel(InfluxGroupBox);
    InfluxStatusLabel->setObjectName(QStringLiteral("InfluxStatusLabel"));
    InfluxStatusLabel->setWordWrap(true);
    form->addRow(InfluxEnabledCheckBox);
    form->addRow(tr("&URL:"), InfluxUrlEdit);
    form->addRow(tr("&Database:"), InfluxDatabaseEdit);
    form->addRow(tr("U&ser:"), InfluxUserEdit);
    form->addRow(tr("&Password:"), InfluxPasswordEdit);
    form->addRow(InfluxStatusLabel);
    connect(InfluxEnabledCheckBox, &QCheckBox::toggled, this, &RecorderBox::editInflux);
    return InfluxGroupBox;
}

// Null when the row does not exist or has not been filled yet, so it is for rows showLines has
// been through. The same holds for lineValueEdit.
QComboBox *RecorderBox::lineModeBox(int row) const
{
    return qobject_cast<QComboBox *>(LinesTable->cellWidget(row, 1));
}

QLineEdit *RecorderBox::lineValueEdit(int row) const
{
    return qobject_cast<QLineEdit *>(LinesTable->cellWidget(row, 2));
}

void RecorderBox::setRecorder(Recorder *recorder)
{
    // The old recorder's connections go first; otherwise a recorder no longer shown could still
    // refresh the box. They are kept one by one so that other connections are not touched.
    for (const QMetaObject::Connection &c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    FRecorder = recorder;
    FGuard = recorder;
    setEnabled(recorder != nullptr);
    if (recorder) {
        FConnections << connect(recorder, &Recorder::settingsChanged, this, &RecorderBox::showSettings)
                     << connect(recorder, &Recorder::recordingChanged, this, &RecorderBox::showStatus)
                     << connect(recorder, &Recorder::failed, this, &RecorderBox::showStatus);
    }
    // Runs for null too: the controls then go back to defaults instead of keeping the former
    // recorder's values.
    showSettings();
    showStatus();
}

// Refills the controls before the base class handles the show event. While an edit is running the
// refill is left out, since that edit ends with one of its own.
bool RecorderBox::event(QEvent *e)
{
    // A configuration file read since the box last showed brings settings of its own.
    if (e->type() == QEvent::Show && !FEditing) {
        showSettings();
        showStatus();
    }
    if (e->type() == QEvent::Show)
        FStatusTimer->start();
    else if (e->type() == QEvent::Hide)
        FStatusTimer->stop();
    return QGroupBox::event(e);
}

// Copies the recorder's settings into the controls. It may run inside an edit, when the recorder
// reports a change, so it puts FEditing back to its former value instead of clearing it; the outer
// edit stays protected.
void RecorderBox::showSettings()
{
    const RecorderSettings s = recorder() ? FRecorder->settings() : RecorderSettings{};
    // Setting a check box or a spin box emits its signal just as a click does. Without the flag
    // the first changed one would call edit while the later controls still held old values, and
    // those would be written over the new settings.
    const bool editing = std::exchange(FEditing, true);
    EnabledCheckBox->setChecked(s.enabled);
    FileEdit->setText(s.file);
    ModeComboBox->setCurrentIndex(rowOf(s.mode.kind));
    const QLocale c = QLocale::c();
    switch (s.mode.kind) {
    case LineMode::Kind::All:
        ModeValueEdit->clear();
        break;
    case LineMode::Kind::Deadband:
        ModeValueEdit->setText(c.toString(s.mode.deadband, 'g', 15));
        break;
    case LineMode::Kind::Interval:
        ModeValueEdit->setText(c.toString(s.mode.intervalMs));
        break;
    }
    // "All values" has no number to type, so the field is locked until another mode is chosen.
    ModeValueEdit->setEnabled(s.mode.kind != LineMode::Kind::All);
    RetentionHoursSpinBox->setValue(s.retentionHours);
    RetentionMegabytesSpinBox->setValue(int(s.retentionMegabytes));
    InfluxEnabledCheckBox->setChecked(s.influx.enabled);
    InfluxUrlEdit->setText(s.influx.target.url);
    InfluxDatabaseEdit->setText(s.influx.target.database);
    InfluxUserEdit->setText(s.influx.target.user);
    InfluxPasswordEdit->setText(s.influx.target.password);
    showLines(s);
    FEditing = editing;
}

// Makes one table row per line of the panel. Widgets are created once for a row and reused at
// later calls; a missing item in column 0 tells that the row is new.
void RecorderBox::showLines(const RecorderSettings &s)
{
    const QStringList captions = recorder() ? FRecorder->lineCaptions() : QStringList();
    // Rows are added and removed at the end only. A remaining row keeps its number, and the
    // lambdas below can capture it.
    LinesTable->setRowCount(int(captions.size()));
    for (int row = 0; row < captions.size(); ++row) {
        if (!LinesTable->item(row, 0)) {
            LinesTable->setItem(row, 0, new QTableWidgetItem);
            auto *mode = new QComboBox(LinesTable);
            mode->setObjectName(QStringLiteral("RecorderLineModeComboBox"));
            mode->addItems({tr("Default"), tr("All values"), tr("Deadband"), tr("Interval (ms)")});
            auto *value = new QLineEdit(LinesTable);
            value->setObjectName(QStringLiteral("RecorderLineValueEdit"));
            value->setFrame(false);
            LinesTable->setCellWidget(row, 1, mode);
            LinesTable->setCellWidget(row, 2, value);
            connect(mode, &QComboBox::activated, this, [this, row, value](int chosen) {
                // The table's choice is one higher than the main combo box's row: choosing 3,
                // Interval, asks for the start value of row 2 and puts in "1000".
                value->setText(chosen == DefaultLineRow ? QString() : startValue(chosen - 1));
                editLine(row);
            });
            connect(value, &QLineEdit::editingFinished, this, [this, row] { editLine(row); });
        }
        const QString &caption = captions[row];
        LinesTable->item(row, 0)->setText(caption.isEmpty() ? tr("(line %1, no caption)").arg(row + 1) : caption);
        // A missing entry is a normal state: the line follows the general mode, and the row shows
        // "Default" with an empty, locked value.
        const RecorderSettings::LineEntry *entry = caption.isEmpty() ? nullptr : entryOf(s, caption);
        QComboBox *mode = lineModeBox(row);
        QLineEdit *value = lineValueEdit(row);
        // A line's own mode is found by its caption: one without a caption takes the mode above.
        mode->setEnabled(!caption.isEmpty());
        mode->setCurrentIndex(entry ? rowOf(entry->mode.kind) + 1 : DefaultLineRow);
        value->setText(entry ? valueText(entry->mode) : QString());
        value->setEnabled(entry && entry->mode.kind != LineMode::Kind::All);
    }
    // As tall as its rows, from three to six; more scroll.
    const int rows = std::clamp(int(captions.size()), 3, 6);
    LinesTable->setFixedHeight(LinesTable->horizontalHeader()->sizeHint().height()
                               + rows * LinesTable->verticalHeader()->defaultSectionSize()
                               + 2 * LinesTable->frameWidth());
}

// Stores the mode of one table row. The captions are read afresh, because the row number alone
// does not say which line it stands for and the panel may have fewer lines by now.
void RecorderBox::editLine(int row)
{
    if (!recorder() || FEditing)
        return;
    const QStringList captions = FRecorder->lineCaptions();
    if (row >= captions.size() || captions[row].isEmpty())
        return;
    FEditing = true;
    const QString &caption = captions[row];
    RecorderSettings s = FRecorder->settings();
    const int chosen = lineModeBox(row)->currentIndex();
    // For "Default" the empty LineMode only marks the choice as valid; it is not stored, since
    // that branch removes the line's entry.
    const std::optional<LineMode> mode = chosen == DefaultLineRow ? std::optional<LineMode>(LineMode{})
                                                                  : modeOf(chosen - 1, lineValueEdit(row)->text());
    if (!mode) {
        MessageBoxes::showError(this, notAMode(lineValueEdit(row)->text()));
    } else {
        // Entries belong to captions, not to rows. Lines captioned "Pump" and "PUMP" therefore
        // share one entry, and after an edit of either the refill shows the new mode in both rows.
        const auto same = [&caption](const RecorderSettings::LineEntry &e) {
            return e.caption.compare(caption, Qt::CaseInsensitive) == 0;
        };
        if (chosen == DefaultLineRow) {
            s.lines.removeIf(same);
        } else if (auto it = std::find_if(s.lines.begin(), s.lines.end(), same); it != s.lines.end()) {
            it->mode = *mode;
        } else {
            s.lines.append({caption, *mode});
        }
        // Leaving a field without changing it also finishes an edit. The comparison keeps that
        // from writing settings and from announcing a change.
        if (s != FRecorder->settings() && apply(s))
            Q_EMIT settingsChanged();
    }
    // Cleared only after a possible message box has closed. The refill then brings back the stored
    // mode if the typed one was refused.
    FEditing = false;
    showSettings();
}

// Stores the InfluxDB group as edit does the fields above it, but without a parsing step: what the
// recorder objects to comes back through apply.
void RecorderBox::editInflux()
{
    if (!recorder() || FEditing)
        return;
    FEditing = true;
    RecorderSettings s = FRecorder->settings();
    s.influx.enabled = InfluxEnabledCheckBox->isChecked();
    s.influx.target.url = InfluxUrlEdit->text().trimmed();
    s.influx.target.database = InfluxDatabaseEdit->text().trimmed();
    s.influx.target.user = InfluxUserEdit->text().trimmed();
    // Not trimmed like the others, because blanks can be part of a password.
    s.influx.target.password = InfluxPasswordEdit->text();
    if (s != FRecorder->settings() && apply(s))
        Q_EMIT settingsChanged();
    FEditing = false;
    showSettings();
    // Shows the effect of switching on or off at once instead of at the timer's next tick.
    showInfluxStatus();
}

// Called by the timer each second while the box shows, and after changes. Sending switched off,
// switched on but without a status, and a status with counts are told apart in that order.
void RecorderBox::showInfluxStatus()
{
    Recorder *r = recorder();
    if (!r || !r->settings().influx.enabled) {
        InfluxStatusLabel->setText(tr("Off"));
        return;
    }
    const std::optional<InfluxWriter::Status> status = r->influxStatus();
    if (!status) {
        InfluxStatusLabel->setText(tr("Sends while the panel records"));
        return;
    }
    QString text = tr("Sent %1, buffered %2, dropped %3, refused %4")
                       .arg(status->sent)
                       .arg(status->buffered)
                       .arg(status->dropped)
                       .arg(status->rejected);
    // Added after the counts are filled in, so a percent sign in the server's message is not taken
    // for a placeholder.
    if (!status->lastError.isEmpty())
        text += u'\n' + tr("Last error: %1").arg(status->lastError);
    InfluxStatusLabel->setText(text);
}

// Follows the recorder's state rather than its settings: it can be enabled and still not record,
// which gets a text of its own. A mark can be set only while recording.
void RecorderBox::showStatus()
{
    Recorder *r = recorder();
    const bool recording = r && r->isRecording();
    MarkButton->setEnabled(recording);
    showInfluxStatus();
    if (!r)
        StatusLabel->clear();
    else if (recording)
        StatusLabel->setText(tr("Recording to %1").arg(FRecorder->path()));
    else
        StatusLabel->setText(FRecorder->settings().enabled ? tr("Not recording (the panel has no file, or the "
                                                                "recording could not be opened)")
                                                           : tr("Off"));
}

// Needs a recorder, and FEditing set by the caller, as the message box takes the focus from the
// field being edited. Returns true only if the settings were taken; the callers emit
// settingsChanged on that.
bool RecorderBox::apply(const RecorderSettings &s)
{
    if (const std::optional<QString> problem = FRecorder->setSettings(s)) {
        MessageBoxes::showError(this, tr("%1; the recorder's settings stay as they were.").arg(*problem));
        return false;
    }
    return true;
}

void RecorderBox::edit()
{
    // The message box takes the focus, which finishes the edit a second time.
    if (!recorder() || FEditing)
        return;
    FEditing = true;
    // Starting from a copy keeps the parts this function does not collect, the lines' modes and
    // the InfluxDB target, as they are.
    RecorderSettings s = FRecorder->settings();
    s.enabled = EnabledCheckBox->isChecked();
    s.file = FileEdit->text().trimmed();
    s.retentionHours = RetentionHoursSpinBox->value();
    s.retentionMegabytes = RetentionMegabytesSpinBox->value();
    QString modeText = QStringLiteral("all");
    if (ModeComboBox->currentIndex() == DeadbandRow)
        modeText = QStringLiteral("deadband ") + ModeValueEdit->text().trimmed();
    else if (ModeComboBox->currentIndex() == IntervalRow)
        modeText = QStringLiteral("interval ") + ModeValueEdit->text().trimmed();
    const std::optional<LineMode> mode = parseLineMode(modeText);
    // A mode that cannot be read stops the whole edit: the other fields gathered above are not
    // stored either, and the refill resets them.
    if (!mode) {
        MessageBoxes::showError(this, notAMode(ModeValueEdit->text()));
    } else {
        s.mode = *mode;
        if (s != FRecorder->settings() && apply(s))
            Q_EMIT settingsChanged();
    }
    FEditing = false;
    showSettings();
    showStatus();
}
