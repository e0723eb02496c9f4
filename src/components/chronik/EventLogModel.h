#pragma once
// A table over the event log for views, with the in/out filters, a text filter
// and the raw column. It follows the log only when refresh() is called, so a view decides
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
    // Shows only the entries whose station, direction or text (as shown) holds
    // text, letter case ignored; empty shows all.
    void setFilter(const QString &text);
    const QString &filter() const { return FFilter; }
    // The rows as text, one line each, the shown columns separated by tabs,
    // texts whole and escaped as shown.
    QString rowsText(const QList<int> &rows) const;
    // Rebuilds the rows when the log changed since the last call; true when it did.
    bool refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool shows(EventLogEntry::Direction direction) const;
    bool matches(const EventLogEntry &entry) const;
    void rebuild();

    QPointer<EventLog> FLog;
    std::vector<int> FRows; // log indexes shown
    quint64 FSeen = ~quint64(0);
    bool FShowIn = true;
    bool FShowOut = true;
    bool FShowRaw = false;
    QString FFilter;
};
