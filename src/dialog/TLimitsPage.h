#pragma once
// The "Limits and trends" page: one row per value line (its caption, the four
// limits, deadband, stale and trend seconds, whether its warnings alarm, alarm
// packet), the warning and alarm colours and the alarm options (the banner
// blinks, desktop notifications while the window is hidden). It shows the panel model and writes every accepted edit to it at
// once; an edit the model cannot take (a limit that is no number, limits out of
// order, a negative deadband or time) is refused: the cell shows the last valid
// value again, marked, and the page says under the grid which line and column
// refused what, until that line takes a valid edit.
//
// Numbers are typed and shown with the locale's decimal separator, as values are.

#include <QWidget>

#include <optional>
#include <utility>

class AlarmModel;
class ColorField;
class QCheckBox;
class PanelModel;
class QLabel;
class QPushButton;
class QTableWidget;
class TColorDialog;

class TLimitsPage : public QWidget
{
    Q_OBJECT
public:
    enum Column {
        Caption,
        LowAlarm,
        LowWarning,
        HighWarning,
        HighAlarm,
        Deadband,
        StaleSeconds,
        TrendSeconds,
        WarningsAlarm,
        AlarmPacket,
        ColumnCount
    };

    explicit TLimitsPage(PanelModel *model, QWidget *parent = nullptr);
    // The dialog the "Set" buttons of the colours open.
    void setColorDialog(TColorDialog *dialog) { FColorDialog = dialog; }
    // The alarm model the warnings column and the alarm options show and edit;
    // it outlives the page. Without one they show their defaults, disabled.
    void setAlarms(AlarmModel *alarms);

    QTableWidget *LimitsGrid = nullptr;
    ColorField *WarningColorEdit = nullptr;
    QPushButton *btnSetWarningColor = nullptr;
    ColorField *AlarmColorEdit = nullptr;
    QPushButton *btnSetAlarmColor = nullptr;
    // Why the last edit was refused, under the grid; hidden while there is nothing to say.
    QLabel *LimitsErrorLabel = nullptr;
    QCheckBox *BlinkAlarmsCheck = nullptr;
    QCheckBox *NotifyAlarmsCheck = nullptr;

private:
    void rebuild();
    void showRow(int row);
    void showColors();
    void showAlarmOptions();
    void cellEdited(int row, int column);
    // Marks the cell with text as its tip and shows text under the grid; a row
    // of -1 clears the mark and the text.
    void mark(int row, int column, const QString &text);
    // A column's title on one line, for messages.
    static QString columnTitle(int column);
    void btnSetWarningColorClick();
    void btnSetAlarmColorClick();

    PanelModel *FModel;
    TColorDialog *FColorDialog = nullptr;
    AlarmModel *FAlarms = nullptr;
    bool FShowing = false;
    std::optional<std::pair<int, int>> FMarked;
};
