#pragma once
// A table over the event log for views, with the in/out filters and the raw
// column. It follows the log only when refresh() is called, so a view decides
// how often the screen changes.

#include "EventLog.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

class EventLogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TimeColumn, DirectionColumn, StationColumn, TextColumn, RawColumn, ColumnCount };

    explicit EventLogModel(EventLog *log, QObject *parent = nullptr);

    void setShowIn(bool on);
    void setShowOut(bool on);
    void setShowRaw(bool on);
    bool showRaw() const { return FShowRaw; }
    // Rebuilds the rows when the log changed since the last call; true when it did.
    bool refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool shows(EventLogEntry::Direction direction) const;
    void rebuild();

    QPointer<EventLog> FLog;
    std::vector<int> FRows; // log indexes shown
    quint64 FSeen = ~quint64(0);
    bool FShowIn = true;
    bool FShowOut = true;
    bool FShowRaw = false;
};
