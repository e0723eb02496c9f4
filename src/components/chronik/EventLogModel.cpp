/*
 * Maps table rows to entries of the log. rebuild walks the log once and keeps in FRows the indexes
 * that pass the direction switches and the text filter; data looks the entry up again through that
 * index whenever a cell is asked for. A changed switch or filter rebuilds at once, while a changed
 * log waits for refresh, which compares revisions.
 */
#include "EventLogModel.h"

#include <QDateTime>

EventLogModel::EventLogModel(EventLog *log, QObject *parent)
    : QAbstractTableModel(parent)
    , FLog(log)
{
    refresh();
}

void EventLogModel::setShowIn(bool on)
{
    // std::exchange stores the new value and returns the old one, so setting the same value again
    // costs no reset.
    if (std::exchange(FShowIn, on) != on)
        rebuild();
}

void EventLogModel::setShowOut(bool on)
{
    if (std::exchange(FShowOut, on) != on)
        rebuild();
}

void EventLogModel::setShowRaw(bool on)
{
    if (std::exchange(FShowRaw, on) != on)
        rebuild();
}

void EventLogModel::setFilter(const QString &text)
{
    if (std::exchange(FFilter, text) != text)
        rebuild();
}

bool EventLogModel::refresh()
{
    // FSeen starts with all bits set, so the constructor's call does not take a fresh log at a low
    // revision for one already seen.
    if (!FLog || FLog->revision() == FSeen)
        return false;
    rebuild();
    return true;
}

bool EventLogModel::shows(EventLogEntry::Direction direction) const
{
    switch (direction) {
    case EventLogEntry::Direction::In:
        return FShowIn;
    case EventLogEntry::Direction::Out:
        return FShowOut;
    // Errors and infos have no switch: only the text filter can hide them.
    default:
        return true;
    }
}

bool EventLogModel::matches(const EventLogEntry &entry) const
{
    // Compares with the texts as displayed, so typing \r finds an escaped carriage return, and
    // what shorten() cut off is not found.
    return EventLogEntry::escaped(entry.station).contains(FFilter, Qt::CaseInsensitive)
           || EventLogEntry::directionText(entry.direction).contains(FFilter, Qt::CaseInsensitive)
           || entry.shownText().contains(FFilter, Qt::CaseInsensitive);
}

void EventLogModel::rebuild()
{
    beginResetModel();
    FRows.clear();
    if (FLog) {
        // Noted here and not in refresh(), because a changed filter reads the newest log too; a
        // refresh() right after it then returns false.
        FSeen = FLog->revision();
        FRows.reserve(size_t(FLog->count()));
        // Without a filter no entry is built: only its direction is read.
        for (int i = 0; i < FLog->count(); ++i)
            if (shows(FLog->directionAt(i)) && (FFilter.isEmpty() || matches(FLog->at(i))))
                FRows.push_back(i);
    }
    endResetModel();
}

int EventLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int EventLogModel::columnCount(const QModelIndex &parent) const
{
    // RawColumn is the last one before ColumnCount, so leaving it out is a matter of counting one
    // less. A column added after it would break this.
    return parent.isValid() ? 0 : (FShowRaw ? ColumnCount : ColumnCount - 1);
}

QVariant EventLogModel::data(const QModelIndex &index, int role) const
{
    // The log can shrink between two rebuilds. With FRows {0, 1, 2} and a log just cleared, index
    // 0 is no longer below count 0 and the cell stays empty until the next refresh.
    if (!FLog || index.row() < 0 || size_t(index.row()) >= FRows.size() || FRows[size_t(index.row())] >= FLog->count())
        return {};
    // The columns cut long texts.
    if (role == Qt::ToolTipRole && (index.column() == TextColumn || index.column() == RawColumn))
        return data(index, Qt::DisplayRole);
    if (role != Qt::DisplayRole)
        return {};
    const EventLogEntry &e = FLog->at(FRows[size_t(index.row())]);
    switch (index.column()) {
    case TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(e.msecsSinceEpoch).toString(QStringLiteral("HH:mm:ss.zzz"));
    case DirectionColumn:
        return EventLogEntry::directionText(e.direction);
    case StationColumn:
        return EventLogEntry::escaped(e.station);
    case TextColumn:
        return e.shownText();
    case RawColumn:
        return e.shownRaw();
    }
    return {};
}

QString EventLogModel::rowsText(const QList<int> &rows) const
{
    QStringList lines;
    for (const int row : rows) {
        QStringList cells;
        // The cells come from data(), already escaped, so a tab or line break inside a packet
        // cannot split a cell or a line.
        for (int column = 0; column < columnCount(); ++column)
            cells.append(data(index(row, column)).toString());
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return tr("Time");
    case DirectionColumn:
        return tr("Direction");
    case StationColumn:
        return tr("Station");
    case TextColumn:
        return tr("Packet");
    case RawColumn:
        return tr("Raw bytes");
    }
    return {};
}
