#pragma once
// The event log on screen: a table refreshed a few times a second at most, so
// that thousands of packets a second cost the panel nothing but the log's append.

#include "EventLogModel.h"
#include "EventLogViewSettings.h"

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

private:
    void copySelectedRows();
    void layOutColumns();
    void followIfOn();

    EventLog *FLog;
    EventLogModel *FModel;
    QTableView *FTable;
    QCheckBox *FAutoScroll;
    QLineEdit *FFilter;
    QPushButton *FClear;
    QTimer FRefreshTimer;
};
