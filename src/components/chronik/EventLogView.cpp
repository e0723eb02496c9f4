/*
 * Shows the log in a table with a follow checkbox and a clear button. Appending sends no signal,
 * so a timer polls through refreshNow, which lets the model rebuild if the log's revision moved
 * and then scrolls to the end when following. Becoming visible, clearing and applying settings
 * take the same path, while the in, out and raw switches go straight to the model.
 */
#include "EventLogView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

EventLogView::EventLogView(EventLog *log, QWidget *parent)
    : QWidget(parent)
    , FLog(log)
    , FModel(new EventLogModel(log, this))
    , FTable(new QTableView(this))
    , FAutoScroll(new QCheckBox(tr("Follow new entries"), this))
    , FClear(new QPushButton(tr("Clear"), this))
{
    setObjectName(QStringLiteral("EventLogView"));
    FTable->setObjectName(QStringLiteral("EventLogTable"));
    FAutoScroll->setObjectName(QStringLiteral("EventLogAutoScrollCheckBox"));
    FClear->setObjectName(QStringLiteral("EventLogClearButton"));

    FTable->setModel(FModel);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setWordWrap(false);
    FTable->verticalHeader()->setVisible(false);
    // Rows get a height from the font, with 4 pixels to spare, instead of being measured by
    // content.
    FTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    FTable->horizontalHeader()->setStretchLastSection(true);
    // Done before toggled is connected below, so building the widget does not report an edit.
    FAutoScroll->setChecked(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FAutoScroll);
    buttons->addStretch();
    buttons->addWidget(FClear);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTable);
    layout->addLayout(buttons);

    connect(FClear, &QPushButton::clicked, this, [this] {
        if (FLog)
            FLog->clear();
        // Clearing raises the revision, so the table empties now and not at the next timer tick.
        refreshNow();
    });
    connect(FAutoScroll, &QCheckBox::toggled, this, &EventLogView::settingsEdited);
    connect(FTable->horizontalHeader(), &QHeaderView::sectionResized, this, &EventLogView::columnsResized);
    // A hidden table is brought up to date when it shows, not four times a second.
    connect(&FRefreshTimer, &QTimer::timeout, this, [this] {
        // A skipped tick loses nothing: the model still holds the old revision, and showEvent
        // refreshes.
        if (isVisible())
            refreshNow();
    });
    FRefreshTimer.start(RefreshIntervalMs);
    setSettings(Settings{});
}

EventLogView::Settings EventLogView::settings() const
{
    Settings s;
    // Read back from the log, which clamps it: a setting of 0 is returned as 1.
    s.maxEntries = FLog ? FLog->maxEntries() : EventLog::DefaultMaxEntries;
    s.autoScroll = FAutoScroll->isChecked();
    s.timeColumnWidth = FTable->columnWidth(EventLogModel::TimeColumn);
    s.stationColumnWidth = FTable->columnWidth(EventLogModel::StationColumn);
    return s;
}

void EventLogView::setSettings(const Settings &settings)
{
    if (FLog)
        FLog->setMaxEntries(settings.maxEntries);
    {
        // Applying stored settings must not look like the user's edit, so toggled is held back;
        // the inner braces end the blocking right after the change.
        const QSignalBlocker block(FAutoScroll);
        FAutoScroll->setChecked(settings.autoScroll);
    }
    FTable->setColumnWidth(EventLogModel::TimeColumn, qBound(Settings::MinColumnWidth, settings.timeColumnWidth, Settings::MaxColumnWidth));
    // Fixed, and not part of Settings: a width the user drags here is replaced the next time
    // settings are applied.
    FTable->setColumnWidth(EventLogModel::DirectionColumn, 60);
    FTable->setColumnWidth(EventLogModel::StationColumn, qBound(Settings::MinColumnWidth, settings.stationColumnWidth, Settings::MaxColumnWidth));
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
    // Both widths must be read before the model resets.
    const int station = FTable->columnWidth(EventLogModel::StationColumn);
    FModel->setShowRaw(on);
    FTable->setColumnWidth(EventLogModel::TimeColumn, time);
    FTable->setColumnWidth(EventLogModel::StationColumn, station);
}

void EventLogView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshNow();
}

void EventLogView::refreshNow()
{
    // Without a change the table is left alone, so someone scrolling back through a quiet log is
    // not pulled to the end, even while following is on.
    if (!FModel->refresh())
        return;
    if (FAutoScroll->isChecked())
        FTable->scrollToBottom();
}
