#pragma once
// The alarm list window: every line in alarm or shelved, highest priority first,
// then the oldest, with its caption, state, value at entry, the time it entered,
// and when and by whom it was acknowledged; beside it the history of changes,
// filtered by caption and lowest priority and exported to CSV. The alarms can be
// acknowledged (the selected, or all) and shelved or unshelved from here, by the
// local user. The window refreshes from the alarm model's signals while shown.

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class AlarmModel;
class QAction;
class PanelModel;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTabWidget;
struct AlarmFilter;
struct AlarmRecord;

class AlarmListView : public QWidget
{
    Q_OBJECT
public:
    enum CurrentColumn { Caption, State, Priority, Value, Entered, Acknowledged, AcknowledgedBy, ColumnCount };
    enum HistoryColumn { HTime, HCaption, HEvent, HState, HPriority, HValue, HBy, HColumnCount };

    // The models outlive the window.
    AlarmListView(AlarmModel &alarms, PanelModel &model, QWidget *parent = nullptr);

    // The lines the current grid lists, top down: current alarms, then shelved lines.
    QList<int> listedLines() const { return FListed; }
    // The history rows the filter controls select, oldest first.
    QList<AlarmRecord> historyRows() const;
    AlarmFilter historyFilter() const;
    // Writes the filtered history to path; why it failed, or nothing.
    std::optional<QString> exportCsv(const QString &path) const;

    // Handlers.
    void AcknowledgeClick();
    void AcknowledgeAllClick();
    void ShelveClick(int seconds);
    void UnshelveClick();
    void ExportClick();

    // Components.
    QTabWidget *AlarmTabs = nullptr;
    QTableWidget *CurrentGrid = nullptr;
    QPushButton *AcknowledgeButton = nullptr;
    QPushButton *AcknowledgeAllButton = nullptr;
    // Ctrl+K and Ctrl+Shift+K in this window.
    QAction *AcknowledgeKey = nullptr;
    QAction *AcknowledgeAllKey = nullptr;
    QPushButton *ShelveButton = nullptr;
    QMenu *ShelveMenu = nullptr;
    QPushButton *UnshelveButton = nullptr;
    QTableWidget *HistoryGrid = nullptr;
    QLineEdit *HistoryCaptionEdit = nullptr;
    QComboBox *HistoryPriorityBox = nullptr;
    QPushButton *ExportButton = nullptr;

    // "15 min", "1 h", "8 h".
    static QString shelveChoiceText(int seconds);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void fillCurrent();
    void fillHistory();
    QList<int> selectedLines() const;

    AlarmModel &FAlarms;
    PanelModel &FModel;
    QList<int> FListed;
    // Coalesces the model's signals into one refresh per turn of the event loop.
    QTimer FRefresh;
};
