/*
 * Shows alarms in two grids, the current and shelved ones and the change history, and passes the
 * user's acknowledge, shelve and unshelve requests to the alarm model. The handlers never edit the
 * grids; what they change comes back as model signals, which scheduleRefresh gathers on a
 * zero-delay timer before both grids are refilled. FListed maps the rows of the current grid to
 * line indexes, so it and the grid must be renewed together. History grid and CSV export both read
 * historyRows, which applies the filter controls as they stand at the call.
 */
#include "AlarmListView.h"

#include "AlarmBannerView.h"
#include "AlarmModel.h"
#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "PanelModel.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A time of zero or less means there is none and gives an empty cell instead of a date in 1970.
QString timeText(qint64 ms)
{
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  : QString();
}

QString stateText(const AlarmModel::LineAlarm &a, qint64 now)
{
    // Shelving is tested before the state, so a shelved line shows who shelved it and for how
    // long, whatever its alarm does meanwhile.
    if (a.Shelved) {
        // Minutes are rounded up, so 61,000 ms left gives 120,999 / 60,000 = 2 and a single
        // millisecond still gives 1. An end well in the past would turn negative, hence the floor
        // of 0.
        const qint64 minutes = std::max<qint64>(0, (a.ShelvedUntilMs - now + 59'999) / 60'000);
        return AlarmListView::tr("Shelved by %1, %2 min left").arg(a.ShelvedBy).arg(minutes);
    }
    switch (a.State) {
    case AlarmState::ActiveUnacknowledged:
        return AlarmListView::tr("Active, unacknowledged");
    case AlarmState::ActiveAcknowledged:
        return AlarmListView::tr("Active, acknowledged");
    case AlarmState::ReturnedUnacknowledged:
        return AlarmListView::tr("Returned, unacknowledged");
    case AlarmState::Normal:
        break;
    }
    return AlarmListView::tr("Normal");
}

QString priorityText(AlarmPriority priority)
{
    switch (priority) {
    case AlarmPriority::High:
        return AlarmListView::tr("Alarm");
    case AlarmPriority::Low:
        return AlarmListView::tr("Warning");
    case AlarmPriority::None:
        break;
    }
    return {};
}

// Both grids come from here, read-only and selected by whole rows; selectedLines relies on the
// latter, since selectedRows reports only rows selected in full. The parent owns the grid, and the
// number of headers fixes its columns.
QTableWidget *makeGrid(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Items already in the row are reused and only get new text; missing ones are created and then
// owned by the grid. The row must exist, so callers set the row count first.
void setRow(QTableWidget *grid, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c) {
        QTableWidgetItem *item = grid->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row, c, item);
        }
        item->setText(cells[c]);
    }
}

} // namespace

// Qt::Window makes this a window of its own even when it has a parent. The widgets are built
// first, then the signals are connected, and the first fill comes last because it needs both grids
// and the filter controls.
AlarmListView::AlarmListView(AlarmModel &alarms, PanelModel &model, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , FAlarms(alarms)
    , FModel(model)
{
    setObjectName(QStringLiteral("AlarmList"));
    setWindowTitle(tr("Alarms"));
    resize(760, 360);

    AlarmTabs = new QTabWidget(this);
    AlarmTabs->setObjectName(QStringLiteral("AlarmTabs"));

    auto *current = new QWidget(AlarmTabs);
    current->setObjectName(QStringLiteral("CurrentTabSheet"));
    CurrentGrid = makeGrid(current, QStringLiteral("CurrentGrid"),
                           {tr("Caption"), tr("State"), tr("Priority"), tr("Value"), tr("Entered"), tr("Acknowledged"),
                            tr("By")});
    AcknowledgeButton = new QPushButton(tr("&Acknowledge"), current);
    AcknowledgeButton->setObjectName(QStringLiteral("AcknowledgeButton"));
    AcknowledgeAllButton = new QPushButton(tr("Acknowledge a&ll"), current);
    AcknowledgeAllButton->setObjectName(QStringLiteral("AcknowledgeAllButton"));
    ShelveButton = new QPushButton(tr("&Shelve"), current);
    ShelveButton->setObjectName(QStringLiteral("ShelveButton"));
    ShelveMenu = new QMenu(ShelveButton);
    ShelveMenu->setObjectName(QStringLiteral("ShelveMenu"));
    // Each entry captures its own number of seconds by value, as the loop variable is gone when
    // the entry is triggered. The number also makes the object name unique: 900 gives "Shelve900".
    for (int seconds : AlarmModel::ShelveChoicesSeconds) {
        QAction *action = ShelveMenu->addAction(shelveChoiceText(seconds));
        action->setObjectName(QStringLiteral("Shelve%1").arg(seconds));
        connect(action, &QAction::triggered, this, [this, seconds] { ShelveClick(seconds); });
    }
    ShelveButton->setMenu(ShelveMenu);
    UnshelveButton = new QPushButton(tr("&Unshelve"), current);
    UnshelveButton->setObjectName(QStringLiteral("UnshelveButton"));
    auto *currentButtons = new QHBoxLayout;
    for (QPushButton *b : {AcknowledgeButton, AcknowledgeAllButton, ShelveButton, UnshelveButton})
        currentButtons->addWidget(b);
    currentButtons->addStretch();
    auto *currentLayout = new QVBoxLayout(current);
    currentLayout->addWidget(CurrentGrid);
    currentLayout->addLayout(currentButtons);
    AlarmTabs->addTab(current, tr("Current"));

    auto *history = new QWidget(AlarmTabs);
    history->setObjectName(QStringLiteral("HistoryTabSheet"));
    HistoryGrid = makeGrid(history, QStringLiteral("HistoryGrid"),
                           {tr("Time"), tr("Caption"), tr("Event"), tr("State"), tr("Priority"), tr("Value"), tr("By")});
    HistoryCaptionEdit = new QLineEdit(history);
    HistoryCaptionEdit->setObjectName(QStringLiteral("HistoryCaptionEdit"));
    HistoryCaptionEdit->setPlaceholderText(tr("every line"));
    HistoryPriorityBox = new QComboBox(history);
    HistoryPriorityBox->setObjectName(QStringLiteral("HistoryPriorityBox"));
    // The item data carries the lowest priority to list, and historyFilter casts it back to
    // AlarmPriority. The order and wording of the items can therefore change without touching the
    // filter.
    HistoryPriorityBox->addItem(tr("Alarms and warnings"), int(AlarmPriority::None));
    HistoryPriorityBox->addItem(tr("Alarms only"), int(AlarmPriority::High));
    ExportButton = new QPushButton(tr("Export CSV..."), history);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    auto *filterRow = new QHBoxLayout;
    auto *captionLabel = new QLabel(tr("&Caption:"), history);
    captionLabel->setBuddy(HistoryCaptionEdit);
    filterRow->addWidget(captionLabel);
    filterRow->addWidget(HistoryCaptionEdit);
    filterRow->addWidget(HistoryPriorityBox);
    filterRow->addStretch();
    filterRow->addWidget(ExportButton);
    auto *historyLayout = new QVBoxLayout(history);
    historyLayout->addLayout(filterRow);
    historyLayout->addWidget(HistoryGrid);
    AlarmTabs->addTab(history, tr("History"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(AlarmTabs);

    // Starting a timer that is already pending only restarts it, so a burst of signals, such as
    // one for each line of an acknowledge-all, ends in a single refresh once control returns to
    // the event loop.
    FRefresh.setSingleShot(true);
    FRefresh.setInterval(0);
    connect(&FRefresh, &QTimer::timeout, this, &AlarmListView::refresh);
    connect(&FAlarms, &AlarmModel::alarmChanged, this, &AlarmListView::scheduleRefresh);
    connect(&FAlarms, &AlarmModel::recordAdded, this, &AlarmListView::scheduleRefresh);
    // The caption is the only thing the grids take from the panel model, so other line changes,
    // which would rebuild both grids for nothing, are ignored.
    connect(&FModel, &PanelModel::lineChanged, this, [this](int, PanelModel::LinePart what) {
        if (what == PanelModel::LinePart::Caption)
            scheduleRefresh();
    });
    // The keys of the main window's acknowledgement, here for the selected lines.
    AcknowledgeKey = new QAction(tr("Acknowledge"), this);
    AcknowledgeKey->setObjectName(QStringLiteral("AcknowledgeKey"));
    AcknowledgeKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    AcknowledgeAllKey = new QAction(tr("Acknowledge all"), this);
    AcknowledgeAllKey->setObjectName(QStringLiteral("AcknowledgeAllKey"));
    AcknowledgeAllKey->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // A shortcut works only once its action is added to a widget; being a child of the window is
    // not enough.
    for (QAction *action : {AcknowledgeKey, AcknowledgeAllKey}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    AcknowledgeButton->setToolTip(AcknowledgeKey->shortcut().toString(QKeySequence::NativeText));
    AcknowledgeAllButton->setToolTip(AcknowledgeAllKey->shortcut().toString(QKeySequence::NativeText));
    connect(AcknowledgeKey, &QAction::triggered, this, &AlarmListView::AcknowledgeClick);
    connect(AcknowledgeAllKey, &QAction::triggered, this, &AlarmListView::AcknowledgeAllClick);
    connect(AcknowledgeButton, &QPushButton::clicked, this, &AlarmListView::AcknowledgeClick);
    connect(AcknowledgeAllButton, &QPushButton::clicked, this, &AlarmListView::AcknowledgeAllClick);
    connect(UnshelveButton, &QPushButton::clicked, this, &AlarmListView::UnshelveClick);
    connect(ExportButton, &QPushButton::clicked, this, &AlarmListView::ExportClick);
    // The filter controls refill the history at once, without the timer. They are connected after
    // the combo box got its items, so adding the first one does not trigger a fill.
    connect(HistoryCaptionEdit, &QLineEdit::textChanged, this, &AlarmListView::fillHistory);
    connect(HistoryPriorityBox, &QComboBox::currentIndexChanged, this, &AlarmListView::fillHistory);
    // This is a direct call because scheduleRefresh does nothing while the window is hidden, as it
    // still is here.
    refresh();
}

// The divisions drop remainders, so choices should be whole minutes below an hour and whole hours
// from there on: 900 gives "15 min", 3600 gives "1 h", but 5400 would also read "1 h".
QString AlarmListView::shelveChoiceText(int seconds)
{
    return seconds < 3600 ? tr("%1 min").arg(seconds / 60) : tr("%1 h").arg(seconds / 3600);
}

AlarmFilter AlarmListView::historyFilter() const
{
    AlarmFilter filter;
    filter.Caption = HistoryCaptionEdit->text().trimmed();
    filter.MinPriority = AlarmPriority(HistoryPriorityBox->currentData().toInt());
    return filter;
}

QList<AlarmRecord> AlarmListView::historyRows() const
{
    return FAlarms.history().rows(historyFilter());
}

// The rows are fetched anew rather than copied from the grid, so the file runs oldest first while
// the grid shows the newest on top.
std::optional<QString> AlarmListView::exportCsv(const QString &path) const
{
    return AlarmHistory::writeCsv(path, historyRows());
}

// The loop runs over a copy of the selection. Signals raised by the model meanwhile only start the
// refresh timer, so FListed and the rows stay put until the loop is done. With nothing selected,
// nothing happens.
void AlarmListView::AcknowledgeClick()
{
    for (int index : selectedLines())
        FAlarms.acknowledge(index, AlarmBannerView::localUser());
}

// Goes to the model as a whole and ignores the selection.
void AlarmListView::AcknowledgeAllClick()
{
    FAlarms.acknowledgeAll(AlarmBannerView::localUser());
}

void AlarmListView::ShelveClick(int seconds)
{
    for (int index : selectedLines())
        FAlarms.shelve(index, seconds, AlarmBannerView::localUser());
}

void AlarmListView::UnshelveClick()
{
    for (int index : selectedLines())
        FAlarms.unshelve(index, AlarmBannerView::localUser());
}

void AlarmListView::ExportClick()
{
    guarded(this, [this] {
        QFileDialog dialog(this, tr("Export CSV"), QString(), tr("CSV files (*.csv)"));
        dialog.setObjectName(QStringLiteral("ExportDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.selectFile(QStringLiteral("alarms.csv"));
        // Cancelling the dialog or leaving it without a file ends here, before anything is
        // written.
        if (!ModalRunner::run(&dialog) || dialog.selectedFiles().isEmpty())
            return;
        const QString path = dialog.selectedFiles().first();
        // A returned text is the reason for the failure; an empty optional means success. Both
        // arguments go into one arg call, so a "%2" inside the path is not taken for the second
        // placeholder.
        if (const std::optional<QString> failure = exportCsv(path))
            MessageBoxes::showError(this, tr("The alarm history could not be written to %1: %2").arg(path, *failure));
    });
}

// Changes that arrive while the window is hidden are dropped by scheduleRefresh, so the grids are
// brought up to date here before they appear.
void AlarmListView::showEvent(QShowEvent *event)
{
    refresh();
    QWidget::showEvent(event);
}

void AlarmListView::scheduleRefresh()
{
    if (isVisible())
        FRefresh.start();
}

void AlarmListView::refresh()
{
    fillCurrent();
    fillHistory();
}

// Turns selected rows into line indexes through FListed, which must still be the list the grid was
// filled from. Rows beyond its end are skipped.
QList<int> AlarmListView::selectedLines() const
{
    QList<int> lines;
    for (const QModelIndex &row : CurrentGrid->selectionModel()->selectedRows())
        if (row.row() < FListed.size())
            lines.append(FListed[row.row()]);
    return lines;
}

void AlarmListView::fillCurrent()
{
    // The selection has to be read before FListed is replaced, or the old rows would be looked up
    // in the new list.
    const QList<int> selected = selectedLines();
    FListed = FAlarms.currentAlarms();
    // Shelved lines follow the current alarms in line order, not by priority or age.
    for (int i = 0; i < FAlarms.lineCount(); ++i)
        if (FAlarms.line(i).Shelved)
            FListed.append(i);
    CurrentGrid->setRowCount(int(FListed.size()));
    // One reading of the model's clock serves all rows, so their remaining minutes refer to the
    // same moment.
    const qint64 now = FAlarms.now();
    for (int row = 0; row < FListed.size(); ++row) {
        const int index = FListed[row];
        const AlarmModel::LineAlarm &a = FAlarms.line(index);
        const QString caption = FModel.line(index).Caption;
        setRow(CurrentGrid, row,
               {caption.isEmpty() ? tr("Line %1").arg(index + 1) : caption, stateText(a, now), priorityText(a.Priority),
                a.Value, timeText(a.SinceMs), a.acknowledged() ? timeText(a.AcknowledgedMs) : QString(),
                a.acknowledged() ? a.AcknowledgedBy : QString()});
    }
    CurrentGrid->resizeColumnsToContents();
    // The selection follows the lines, not the rows, as the order changes.
    CurrentGrid->clearSelection();
    for (int row = 0; row < FListed.size(); ++row)
        if (selected.contains(FListed[row]))
            CurrentGrid->selectionModel()->select(CurrentGrid->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void AlarmListView::fillHistory()
{
    const QList<AlarmRecord> rows = historyRows();
    HistoryGrid->setRowCount(int(rows.size()));
    // Newest first: what just happened is at the top.
    for (int row = 0; row < rows.size(); ++row) {
        // With three records, row 0 shows rows[2] and row 2 shows rows[0]. The caption is the one
        // stored in the record, not the line's present one as in the current grid.
        const AlarmRecord &r = rows[rows.size() - 1 - row];
        setRow(HistoryGrid, row,
               {timeText(r.TimeMs), r.Caption, AlarmEventName(r.Event), AlarmStateName(r.State),
                priorityText(r.Priority), r.Value, r.By});
    }
    HistoryGrid->resizeColumnsToContents();
}
