/*
 * Shows the log in a table with a filter, a follow switch and a clear button, and limits how often
 * the table is redrawn. A change of the log reaches onLogChanged, which starts a one-shot timer;
 * the timer runs refreshNow, which asks the log to report its next change and then lets the model
 * rebuild. Hiding the view stops the timer, and showing it refreshes at once. If following is on,
 * the table scrolls to its end after new rows, a changed filter or a changed scroll range.
 */
#include "EventLogView.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

EventLogView::EventLogView(EventLog *log, QWidget *parent)
    : QWidget(parent)
    , FLog(log)
    , FModel(new EventLogModel(log, this))
    , FTable(new QTableView(this))
    , FAutoScroll(new QCheckBox(tr("Follow new entries"), this))
    , FFilter(new QLineEdit(this))
    , FClear(new QPushButton(tr("Clear"), this))
{
    setObjectName(QStringLiteral("EventLogView"));
    FTable->setObjectName(QStringLiteral("EventLogTable"));
    FAutoScroll->setObjectName(QStringLiteral("EventLogAutoScrollCheckBox"));
    FClear->setObjectName(QStringLiteral("EventLogClearButton"));
    FFilter->setObjectName(QStringLiteral("EventLogFilterEdit"));
    FFilter->setPlaceholderText(tr("Filter"));
    FFilter->setToolTip(tr("Shows only the entries whose station, direction or packet holds this text"));
    FFilter->setClearButtonEnabled(true);

    FTable->setModel(FModel);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setWordWrap(false);
    FTable->verticalHeader()->setVisible(false);
    FTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    FTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FAutoScroll->setChecked(true);
    auto *copy = new QAction(tr("Copy"), FTable);
    copy->setObjectName(QStringLiteral("EventLogCopyAction"));
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the table has the focus, so the same keys in the filter field
    // still copy the filter's text.
    copy->setShortcutContext(Qt::WidgetShortcut);
    FTable->addAction(copy);
    // Makes the table's own actions its context menu, so Copy appears there without further code.
    FTable->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FAutoScroll);
    buttons->addWidget(FFilter, 1);
    buttons->addWidget(FClear);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTable);
    layout->addLayout(buttons);

    // Refreshes at once, so the table empties on the click and not up to RefreshIntervalMs later.
    connect(FClear, &QPushButton::clicked, this, [this] {
        if (FLog)
            FLog->clear();
        refreshNow();
    });
    connect(FAutoScroll, &QCheckBox::toggled, this, &EventLogView::settingsEdited);
    connect(FAutoScroll, &QCheckBox::toggled, this, &EventLogView::followIfOn);
    // The model resets itself here without refreshNow, so the scrolling to the end has to be asked
    // for separately.
    connect(FFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        FModel->setFilter(text);
        followIfOn();
    });
    connect(copy, &QAction::triggered, this, &EventLogView::copySelectedRows);
    // A table made shorter or longer (a panel shown above it, a resized window)
    // keeps following, not only a table that got new rows.
    connect(FTable->verticalScrollBar(), &QScrollBar::rangeChanged, this, &EventLogView::followIfOn);
    connect(FTable->horizontalHeader(), &QHeaderView::sectionResized, this, &EventLogView::columnsResized);
    // A hidden table is brought up to date when it shows; a shown one at most
    // every RefreshIntervalMs, and only once the log changed.
    FRefreshTimer.setSingleShot(true);
    connect(&FRefreshTimer, &QTimer::timeout, this, &EventLogView::refreshNow);
    if (FLog)
        connect(FLog, &EventLog::changed, this, &EventLogView::onLogChanged);
    // This also sets the log's maxEntries to the default, so settings of the owner have to be
    // applied after the view is built.
    setSettings(Settings{});
}

EventLogView::~EventLogView()
{
    // The table outlives this part of the object and resizes its columns and
    // its scroll range as it goes.
    FTable->verticalScrollBar()->disconnect(this);
    FTable->horizontalHeader()->disconnect(this);
}

EventLogView::Settings EventLogView::settings() const
{
    Settings s;
    // Without a log the default stands in, so the result still holds a usable limit.
    s.maxEntries = FLog ? FLog->maxEntries() : EventLog::DefaultMaxEntries;
    s.autoScroll = FAutoScroll->isChecked();
    s.timeColumnWidth = FTable->columnWidth(EventLogModel::TimeColumn);
    s.stationColumnWidth = FTable->columnWidth(EventLogModel::StationColumn);
    return s;
}

void EventLogView::setSettings(const Settings &settings)
{
    // The limit belongs to the log and not to this view, so it applies to whatever else reads the
    // same log.
    if (FLog)
        FLog->setMaxEntries(settings.maxEntries);
    {
        // Without the block, toggled would emit settingsEdited and pass a loaded setting off as an
        // edit by the user.
        const QSignalBlocker block(FAutoScroll);
        FAutoScroll->setChecked(settings.autoScroll);
    }
    // Clamped on the way in: a stored width of 5 becomes 20 and one of 5000 becomes 2000.
    FTable->setColumnWidth(EventLogModel::TimeColumn,
                           qBound(Settings::MinColumnWidth, settings.timeColumnWidth, Settings::MaxColumnWidth));
    FTable->setColumnWidth(EventLogModel::DirectionColumn, 60);
    FTable->setColumnWidth(EventLogModel::StationColumn,
                           qBound(Settings::MinColumnWidth, settings.stationColumnWidth, Settings::MaxColumnWidth));
    layOutColumns();
    refreshNow();
}

void EventLogView::setShowIn(bool on)
{
    FModel->setShowIn(on);
}

void EventLogView::setShowOut(bool on)
{
    FModel->setShowOut(on);
}

void EventLogView::setShowRaw(bool on)
{
    // The reset drops column widths; keep the user's.
    const int time = FTable->columnWidth(EventLogModel::TimeColumn);
    const int station = FTable->columnWidth(EventLogModel::StationColumn);
    FModel->setShowRaw(on);
    FTable->setColumnWidth(EventLogModel::TimeColumn, time);
    FTable->setColumnWidth(EventLogModel::StationColumn, station);
    layOutColumns();
}

void EventLogView::layOutColumns()
{
    // The packet takes the room the other columns leave, the raw bytes beside it
    // included; what is still cut shows whole in the tool tip.
    QHeaderView *header = FTable->horizontalHeader();
    // Otherwise the last column, the raw bytes when shown, would stretch as well and compete with
    // the packet for the room.
    header->setStretchLastSection(false);
    for (int column = 0; column < FModel->columnCount(); ++column)
        header->setSectionResizeMode(column, column == EventLogModel::TextColumn ? QHeaderView::Stretch
                                                                                 : QHeaderView::Interactive);
    // Only a minimum: a raw column already wider than RawColumnWidth keeps its width.
    if (FModel->showRaw() && FTable->columnWidth(EventLogModel::RawColumn) < RawColumnWidth)
        FTable->setColumnWidth(EventLogModel::RawColumn, RawColumnWidth);
}

void EventLogView::followIfOn()
{
    // With the switch off nothing moves, so a reader's place in the table is kept.
    if (FAutoScroll->isChecked())
        FTable->scrollToBottom();
}

void EventLogView::copySelectedRows()
{
    // An empty selection leaves the clipboard as it was.
    QList<int> rows;
    for (const QModelIndex &index : FTable->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty())
        return;
    // The selection does not promise its rows in table order; sorted, the copied lines follow the
    // order on screen.
    std::sort(rows.begin(), rows.end());
    QGuiApplication::clipboard()->setText(FModel->rowsText(rows));
}

void EventLogView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The view already counts as visible here, so refreshNow also asks the log for its next
    // change, which it does not do while hidden.
    refreshNow();
}

void EventLogView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    FRefreshTimer.stop();
}

void EventLogView::onLogChanged()
{
    // Hidden: the next showEvent refreshes and watches again.
    if (!isVisible() || FRefreshTimer.isActive())
        return;
    // Waits only for the rest of the interval. A refresh 100 ms ago leaves 150 ms; one 400 ms ago
    // gives -150, raised to 0, so the timer fires as soon as the event loop runs. Before the first
    // refresh the whole interval counts as passed.
    const qint64 since = FLastRefresh.isValid() ? FLastRefresh.elapsed() : RefreshIntervalMs;
    FRefreshTimer.start(int(std::max<qint64>(0, RefreshIntervalMs - since)));
}

void EventLogView::refreshNow()
{
    // This refresh does the work of a pending tick. The interval is measured anew from here, even
    // if the log turns out to be unchanged.
    FRefreshTimer.stop();
    FLastRefresh.start();
    // Watched from before the refresh, so no entry falls between the two.
    if (FLog && isVisible())
        FLog->notifyNextChange();
    // No new rows, no scrolling: showing an unchanged log again does not move the table.
    if (!FModel->refresh())
        return;
    followIfOn();
}
