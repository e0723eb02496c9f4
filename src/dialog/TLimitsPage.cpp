/*
 * Lets the user edit the limits of the panel's lines in a grid, with the two limit colors and the
 * alarm options below it. A changed cell goes to cellEdited, which tries it on a copy of the
 * line's limits, stores the copy in the model if it is valid and otherwise restores the row and
 * marks the cell. In the other direction the model's signals lead to rebuild, showRow and
 * showColors. FShowing is set while code writes to the grid, so that cellEdited ignores those
 * changes, and FMarked remembers the one cell marked as refused.
 */
#include "TLimitsPage.h"

#include "AlarmModel.h"
#include "ColorField.h"
#include "NumberLocale.h"
#include "PanelModel.h"
#include "ReadNumber.h"
#include "TColorDialog.h"

#include <QColor>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Limit = std::optional<double> LineLimits::*;

// Maps a column to the member of LineLimits it edits, or null for a column that is no limit.
// Reading and writing a cell both go through it, so the four limit columns need no cases of their
// own.
Limit limitOf(int column)
{
    switch (column) {
    case TLimitsPage::LowAlarm:
        return &LineLimits::LowAlarm;
    case TLimitsPage::LowWarning:
        return &LineLimits::LowWarning;
    case TLimitsPage::HighWarning:
        return &LineLimits::HighWarning;
    case TLimitsPage::HighAlarm:
        return &LineLimits::HighAlarm;
    default:
        return nullptr;
    }
}

// Uses the fewest digits that read back as the same number, then the decimal point of the current
// number format: with a comma there, 1.5 becomes "1,5".
QString numberText(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    return text.replace(QLatin1Char('.'), CurrentNumberLocale().DecimalPoint);
}

QString cellText(const LineLimits &l, int column)
{
    // An unset limit shows as an empty cell, which keeps it apart from a limit of 0, shown as "0".
    if (const Limit limit = limitOf(column))
        return l.*limit ? numberText(*(l.*limit)) : QString();
    switch (column) {
    case TLimitsPage::Deadband:
        // An empty cell is also how withCell reads a deadband of 0, so the two agree.
        return l.Deadband == 0 ? QString() : numberText(l.Deadband);
    case TLimitsPage::StaleSeconds:
        return QString::number(l.StaleSeconds);
    case TLimitsPage::TrendSeconds:
        return QString::number(l.TrendSeconds);
    case TLimitsPage::AlarmPacket:
        return l.AlarmPacket;
    default:
        return {};
    }
}

// The limits with one cell's text in place, or why the text cannot be used there.
std::optional<QString> withCell(LineLimits &l, int column, const QString &text)
{
    // A blank cell is valid and leaves number empty: it removes a limit and means 0 for the
    // deadband and the times. The packet is text and skips the number check.
    const QString t = text.trimmed();
    std::optional<double> number;
    if (!t.isEmpty() && column != TLimitsPage::AlarmPacket) {
        number = ReadNumber(t);
        if (!number)
            return QObject::tr("\"%1\" is not a number").arg(t);
    }
    if (const Limit limit = limitOf(column)) {
        // Whether the limits fit together is not decided here; cellEdited has the complete set
        // checked afterwards.
        l.*limit = number;
        return std::nullopt;
    }
    const auto seconds = [&](int &out) -> std::optional<QString> {
        // The value must survive the way through a whole number: 2.5 comes back as 2, differs and
        // is refused. A blank counts as 0.
        const double v = number.value_or(0);
        if (v != double(qint64(v)) || v < 0 || v > LineLimits::MaxSeconds)
            return QObject::tr("the time must be whole seconds from 0 to %1").arg(LineLimits::MaxSeconds);
        out = int(v);
        return std::nullopt;
    };
    switch (column) {
    case TLimitsPage::Deadband:
        l.Deadband = number.value_or(0);
        break;
    case TLimitsPage::StaleSeconds:
        return seconds(l.StaleSeconds);
    case TLimitsPage::TrendSeconds:
        return seconds(l.TrendSeconds);
    case TLimitsPage::AlarmPacket:
        // Takes the text as typed, not the trimmed one, because blanks may belong to the packet.
        l.AlarmPacket = text;
        break;
    default:
        break;
    }
    return std::nullopt;
}

// The columns' titles, in Column order; the long ones on two lines keep the grid narrow.
const char *const ColumnTitles[TLimitsPage::ColumnCount] = {
    QT_TRANSLATE_NOOP("TLimitsPage", "Caption"),         QT_TRANSLATE_NOOP("TLimitsPage", "Low\nalarm"),
    QT_TRANSLATE_NOOP("TLimitsPage", "Low\nwarning"),    QT_TRANSLATE_NOOP("TLimitsPage", "High\nwarning"),
    QT_TRANSLATE_NOOP("TLimitsPage", "High\nalarm"),     QT_TRANSLATE_NOOP("TLimitsPage", "Deadband"),
    QT_TRANSLATE_NOOP("TLimitsPage", "Stale\n(s)"),      QT_TRANSLATE_NOOP("TLimitsPage", "Trend\n(s)"),
    QT_TRANSLATE_NOOP("TLimitsPage", "Warnings\nalarm"), QT_TRANSLATE_NOOP("TLimitsPage", "Alarm\npacket"),
};

} // namespace

TLimitsPage::TLimitsPage(PanelModel *model, QWidget *parent)
    : QWidget(parent)
    , FModel(model)
{
    LimitsGrid = new QTableWidget(0, ColumnCount, this);
    LimitsGrid->setObjectName(QStringLiteral("LimitsGrid"));
    QStringList titles;
    for (const char *title : ColumnTitles)
        titles.append(tr(title));
    LimitsGrid->setHorizontalHeaderLabels(titles);
    // Numbers are short: each column as wide as its title or a number with
    // decimals, whichever is wider; the packet takes the rest.
    QHeaderView *header = LimitsGrid->horizontalHeader();
    // A sample with sign, four digits and three decimals stands for a typical number in the grid's
    // font.
    const int digits = LimitsGrid->fontMetrics().horizontalAdvance(QStringLiteral("-0000.000"));
    const int number = digits + 8;
    int widths[ColumnCount];
    for (int column = 0; column < ColumnCount; ++column)
        widths[column] = std::max(header->sectionSizeHint(column), column == Caption ? 2 * number : number);
    // The warnings column, a check box under its title, takes its room from the
    // others' margins and then from the caption, so the grid (and the dialog,
    // which fits beside a panel on a small screen) is as wide as without it.
    widths[WarningsAlarm] = header->sectionSizeHint(WarningsAlarm);
    int excess = widths[WarningsAlarm];
    // Takes one pixel per column in each pass, so the loss is spread evenly. With digits at 60, a
    // number column can go from 68 down to 62 and the caption from 136 to 68, if their titles need
    // no more. A pass that finds nothing to cut ends the loop even if some excess is left.
    for (bool cut = true; excess > 0 && cut;) {
        cut = false;
        for (int column = 0; column < ColumnCount && excess > 0; ++column) {
            const int least = std::max(header->sectionSizeHint(column), column == Caption ? number : digits + 2);
            if (column != WarningsAlarm && widths[column] > least) {
                --widths[column];
                --excess;
                cut = true;
            }
        }
    }
    for (int column = 0; column < ColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    header->setStretchLastSection(true);
    // The dialog takes its first width from this: every column shows.
    LimitsGrid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
    LimitsGrid->verticalHeader()->setDefaultSectionSize(LimitsGrid->fontMetrics().height() + 6);

    auto *colors = new QWidget(this);
    auto *grid = new QGridLayout(colors);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    btnSetWarningColor = ColorField::addRow(grid, tr("&Warning color:"), WarningColorEdit,
                                            QStringLiteral("WarningColorEdit"), QStringLiteral("btnSetWarningColor"));
    btnSetAlarmColor = ColorField::addRow(grid, tr("&Alarm color:"), AlarmColorEdit, QStringLiteral("AlarmColorEdit"),
                                          QStringLiteral("btnSetAlarmColor"));

    BlinkAlarmsCheck = new QCheckBox(tr("&Blink the alarm banner while an alarm is unacknowledged"), this);
    BlinkAlarmsCheck->setObjectName(QStringLiteral("BlinkAlarmsCheck"));
    NotifyAlarmsCheck = new QCheckBox(tr("Desktop &notification of a new alarm while the window is hidden"), this);
    NotifyAlarmsCheck->setObjectName(QStringLiteral("NotifyAlarmsCheck"));

    LimitsErrorLabel = new QLabel(this);
    LimitsErrorLabel->setObjectName(QStringLiteral("LimitsErrorLabel"));
    LimitsErrorLabel->setWordWrap(true);
    LimitsErrorLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    LimitsErrorLabel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LimitsGrid, 1);
    layout->addWidget(LimitsErrorLabel);
    layout->addWidget(colors);
    layout->addWidget(BlinkAlarmsCheck);
    layout->addWidget(NotifyAlarmsCheck);

    // This signal also comes for changes made by code, so every function that writes to the grid
    // sets FShowing first.
    connect(LimitsGrid, &QTableWidget::cellChanged, this, &TLimitsPage::cellEdited);
    connect(btnSetWarningColor, &QPushButton::clicked, this, &TLimitsPage::btnSetWarningColorClick);
    connect(btnSetAlarmColor, &QPushButton::clicked, this, &TLimitsPage::btnSetAlarmColorClick);
    connect(FModel, &PanelModel::lineCountChanged, this, &TLimitsPage::rebuild);
    // Other changes of a line do not show in the grid, so they cause no refill.
    connect(FModel, &PanelModel::lineChanged, this, [this](int index, PanelModel::LinePart what) {
        if (what == PanelModel::LinePart::Caption || what == PanelModel::LinePart::Limits)
            showRow(index);
    });
    connect(FModel, &PanelModel::limitColorsChanged, this, &TLimitsPage::showColors);
    connect(BlinkAlarmsCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (FAlarms)
            FAlarms->setBlink(on);
    });
    connect(NotifyAlarmsCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (FAlarms)
            FAlarms->setNotify(on);
    });
    rebuild();
    showColors();
    showAlarmOptions();
}

// Moves the page to another alarm model, or to none with null. The old one is disconnected first,
// and the rows are filled again because their check boxes depend on it.
void TLimitsPage::setAlarms(AlarmModel *alarms)
{
    if (FAlarms)
        disconnect(FAlarms, nullptr, this, nullptr);
    FAlarms = alarms;
    if (FAlarms)
        connect(FAlarms, &AlarmModel::optionsChanged, this, &TLimitsPage::showAlarmOptions);
    showAlarmOptions();
    rebuild();
}

// Without an alarm model the boxes are disabled and show blinking on and notification off. Setting
// a box may emit toggled, but that only hands the model the value just read from it, and an
// unchanged box emits nothing, so no loop arises.
void TLimitsPage::showAlarmOptions()
{
    BlinkAlarmsCheck->setEnabled(FAlarms);
    NotifyAlarmsCheck->setEnabled(FAlarms);
    BlinkAlarmsCheck->setChecked(!FAlarms || FAlarms->blink());
    NotifyAlarmsCheck->setChecked(FAlarms && FAlarms->notify());
}

// Fits the grid to the model's line count. The mark is removed first, while its cell still exists,
// since the row may be about to go.
void TLimitsPage::rebuild()
{
    mark(-1, -1, QString());
    FShowing = true;
    LimitsGrid->setRowCount(FModel->lineCount());
    FShowing = false;
    for (int row = 0; row < FModel->lineCount(); ++row)
        showRow(row);
}

// Fills one row from the model and creates its items the first time. It ends by clearing FShowing,
// not by restoring it, so code that needs the flag afterwards must set it again.
void TLimitsPage::showRow(int row)
{
    // A line's signal may name a row the grid does not have yet; rebuild fills it once the count
    // is adjusted.
    if (row < 0 || row >= LimitsGrid->rowCount())
        return;
    FShowing = true;
    const LineLimits &l = FModel->limits(row);
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem *item = LimitsGrid->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            if (column == Caption)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (column == WarningsAlarm)
                item->setFlags((item->flags() & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable);
            LimitsGrid->setItem(row, column, item);
        }
        if (column == WarningsAlarm) {
            // The check box can be used only with an alarm model behind it; without one it shows
            // checked and disabled.
            item->setFlags(FAlarms ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
            item->setCheckState(!FAlarms || FAlarms->warningsAlarm(row) ? Qt::Checked : Qt::Unchecked);
            continue;
        }
        item->setText(column == Caption ? FModel->line(row).Caption : cellText(l, column));
    }
    FShowing = false;
}

void TLimitsPage::showColors()
{
    WarningColorEdit->setColor(FModel->warningColor());
    AlarmColorEdit->setColor(FModel->alarmColor());
}

// Translates the title before joining its two lines, so "Low\nalarm" is looked up as it stands in
// the table and becomes "Low alarm" in a message. The column must be a valid index.
QString TLimitsPage::columnTitle(int column)
{
    return tr(ColumnTitles[column]).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void TLimitsPage::cellEdited(int row, int column)
{
    if (FShowing || column == Caption || row >= FModel->lineCount())
        return;
    // This box belongs to the alarm model, not to the line's limits, so it is stored directly and
    // passes no number check.
    if (column == WarningsAlarm) {
        if (FAlarms)
            FAlarms->setWarningsAlarm(row, LimitsGrid->item(row, column)->checkState() == Qt::Checked);
        return;
    }
    // The change is made on a copy, so a refusal at either of the next two checks leaves the model
    // as it was.
    LineLimits l = FModel->limits(row);
    std::optional<QString> error = withCell(l, column, LimitsGrid->item(row, column)->text());
    if (!error)
        error = LimitsError(l);
    if (error) {
        // Shown again first, so the grid never holds what the model refused.
        showRow(row);
        const QString caption = FModel->line(row).Caption;
        const QString where = caption.isEmpty() ? tr("Line %1").arg(row + 1) : caption;
        mark(row, column, tr("%1, %2: %3. The last valid value is kept.").arg(where, columnTitle(column), *error));
        return;
    }
    FModel->setLimits(row, l);
    // The model may have taken the text in another form ("1,50" as 1.5).
    showRow(row);
    // A valid edit anywhere in the marked row removes the mark, because the conflict may have been
    // solved in a neighboring cell. A mark in another row stays.
    if (FMarked && FMarked->first == row)
        mark(-1, -1, QString());
}

// Marks a cell and shows the text, or with row -1 and an empty text removes both. The previous
// mark goes first, so at most one cell is colored.
void TLimitsPage::mark(int row, int column, const QString &text)
{
    FShowing = true;
    if (FMarked) {
        if (QTableWidgetItem *item = LimitsGrid->item(FMarked->first, FMarked->second)) {
            // An empty value removes the cell's own background, and it is drawn in the grid's
            // normal color again.
            item->setData(Qt::BackgroundRole, QVariant());
            item->setToolTip(QString());
        }
        FMarked.reset();
    }
    if (QTableWidgetItem *item = row >= 0 ? LimitsGrid->item(row, column) : nullptr) {
        item->setBackground(QColor(255, 210, 210));
        item->setToolTip(text);
        FMarked = std::pair(row, column);
    }
    FShowing = false;
    LimitsErrorLabel->setText(text);
    LimitsErrorLabel->setVisible(!text.isEmpty());
}

// The dialog opens at the current color, and canceling it changes nothing. The model takes both
// colors in one call, so the alarm color is passed on as it is; the field changes when the model
// reports the new colors. The button for the alarm color works the same way with the roles
// swapped.
void TLimitsPage::btnSetWarningColorClick()
{
    if (!FColorDialog)
        return;
    FColorDialog->setColor(FModel->warningColor());
    if (FColorDialog->execute())
        FModel->setLimitColors(FColorDialog->Color(), FModel->alarmColor());
}

void TLimitsPage::btnSetAlarmColorClick()
{
    if (!FColorDialog)
        return;
    FColorDialog->setColor(FModel->alarmColor());
    if (FColorDialog->execute())
        FModel->setLimitColors(FModel->warningColor(), FColorDialog->Color());
}
