#include "RecorderBox.h"

#include "MessageBoxes.h"
#include "RecordIndicator.h"
#include "Recorder.h"
#include "RecorderSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

namespace {

// The combo box's rows, in LineMode::Kind's order.
constexpr int AllRow = 0;
constexpr int DeadbandRow = 1;
constexpr int IntervalRow = 2;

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
    return AllRow;
}

} // namespace

RecorderBox::RecorderBox(QWidget *parent)
    : QGroupBox(tr("Recording"), parent)
{
    setObjectName(QStringLiteral("RecorderGroupBox"));
    buildControls();
    setRecorder(nullptr);
}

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
    ModeComboBox->addItems({tr("All values"), tr("Deadband"), tr("Interval (ms)")});
    ModeValueEdit = new QLineEdit(this);
    ModeValueEdit->setObjectName(QStringLiteral("RecorderModeValueEdit"));
    RetentionHoursSpinBox = new QSpinBox(this);
    RetentionHoursSpinBox->setObjectName(QStringLiteral("RecorderRetentionHoursSpinBox"));
    RetentionHoursSpinBox->setRange(0, RecorderSettings::MaxRetentionHours);
    RetentionHoursSpinBox->setSpecialValueText(tr("for ever"));
    RetentionMegabytesSpinBox = new QSpinBox(this);
    RetentionMegabytesSpinBox->setObjectName(QStringLiteral("RecorderRetentionMegabytesSpinBox"));
    RetentionMegabytesSpinBox->setRange(0, int(RecorderSettings::MaxRetentionMegabytes));
    RetentionMegabytesSpinBox->setSpecialValueText(tr("no limit"));
    for (QSpinBox *spin : {RetentionHoursSpinBox, RetentionMegabytesSpinBox})
        spin->setKeyboardTracking(false);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("RecorderStatusLabel"));
    StatusLabel->setWordWrap(true);
    MarkButton = new QPushButton(tr("Set mark..."), this);
    MarkButton->setObjectName(QStringLiteral("RecorderMarkButton"));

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

    connect(EnabledCheckBox, &QCheckBox::toggled, this, &RecorderBox::edit);
    connect(FileEdit, &QLineEdit::editingFinished, this, &RecorderBox::edit);
    connect(ModeValueEdit, &QLineEdit::editingFinished, this, &RecorderBox::edit);
    connect(ModeComboBox, &QComboBox::activated, this, [this](int row) {
        // Another mode starts from a value it takes (a deadband is no interval),
        // which the value's edit then changes.
        if (row == rowOf(FRecorder ? FRecorder->settings().mode.kind : LineMode::Kind::All))
            return;
        ModeValueEdit->setText(row == DeadbandRow   ? QStringLiteral("0")
                               : row == IntervalRow ? QStringLiteral("1000")
                                                    : QString());
        edit();
    });
    for (QSpinBox *spin : {RetentionHoursSpinBox, RetentionMegabytesSpinBox})
        connect(spin, &QSpinBox::valueChanged, this, &RecorderBox::edit);
    connect(MarkButton, &QPushButton::clicked, this, [this] { RecordIndicator::askMark(this, recorder()); });
}

void RecorderBox::setRecorder(Recorder *recorder)
{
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
    showSettings();
    showStatus();
}

bool RecorderBox::event(QEvent *e)
{
    // A configuration file read since the box last showed brings settings of its own.
    if (e->type() == QEvent::Show && !FEditing) {
        showSettings();
        showStatus();
    }
    return QGroupBox::event(e);
}

void RecorderBox::showSettings()
{
    const RecorderSettings s = recorder() ? FRecorder->settings() : RecorderSettings{};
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
    ModeValueEdit->setEnabled(s.mode.kind != LineMode::Kind::All);
    RetentionHoursSpinBox->setValue(s.retentionHours);
    RetentionMegabytesSpinBox->setValue(int(s.retentionMegabytes));
    FEditing = editing;
}

void RecorderBox::showStatus()
{
    Recorder *r = recorder();
    const bool recording = r && r->isRecording();
    MarkButton->setEnabled(recording);
    if (!r)
        StatusLabel->clear();
    else if (recording)
        StatusLabel->setText(tr("Recording to %1").arg(FRecorder->path()));
    else
        StatusLabel->setText(FRecorder->settings().enabled ? tr("Not recording (the panel has no file, or the "
                                                                "recording could not be opened)")
                                                           : tr("Off"));
}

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
    if (!mode) {
        MessageBoxes::showError(this, tr("\"%1\" is not a mode the recorder keeps (a deadband of 0 or more, an "
                                         "interval of 1 ms or more); the recorder's settings stay as they were.")
                                          .arg(ModeValueEdit->text()));
    } else {
        s.mode = *mode;
        if (s != FRecorder->settings() && apply(s))
            Q_EMIT settingsChanged();
    }
    FEditing = false;
    showSettings();
    showStatus();
}
