#pragma once
// The event log on screen: a table refreshed a few times a second at most, so
// that thousands of packets a second cost the panel nothing but the log's append.
// It refreshes only while shown and only after the log changed: an idle panel
// runs no timer for it.

#include "EventLogModel.h"
#include "EventLogViewSettings.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

class EventLogView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RefreshIntervalMs = 250;
    static constexpr int RawColumnWidth = 240;

    using Settings = EventLogViewSettings;

    explicit EventLogView(EventLog *log, QWidget *parent = nullptr);
    ~EventLogView() override;

    Settings settings() const;
    void setSettings(const Settings &settings);
    void setShowIn(bool on);
    void setShowOut(bool on);
    void setShowRaw(bool on);

    EventLogModel *model() const { return FModel; }
    // Brings the table up to date now instead of at the next tick.
    void refreshNow();

Q_SIGNALS:
    // The user changed a setting (auto-scroll).
    void settingsEdited();
    // A column's width changed, by the user or by setSettings.
    void columnsResized();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void copySelectedRows();
    void layOutColumns();
    void followIfOn();
    void onLogChanged();

    EventLog *FLog;
    EventLogModel *FModel;
    QTableView *FTable;
    QCheckBox *FAutoScroll;
    QLineEdit *FFilter;
    QPushButton *FClear;
    QTimer FRefreshTimer;
    QElapsedTimer FLastRefresh;
};
