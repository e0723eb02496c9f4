#pragma once
// The "Limits and trends" page: one row per value line (its caption, the four
// limits, deadband, stale and trend seconds, alarm packet) and the warning and
// alarm colours. It shows the panel model and writes every accepted edit to it at
// once; an edit the model cannot take (a limit that is no number, limits out of
// order, a negative deadband or time) is refused: the cell shows the last valid
// value again, marked, and the page says under the grid which line and column
// refused what, until that line takes a valid edit.
//
// Numbers are typed and shown with the locale's decimal separator, as values are.

#include <QWidget>

#include <optional>
#include <utility>

class ColorField;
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
        AlarmPacket,
        ColumnCount
    };

    explicit TLimitsPage(PanelModel *model, QWidget *parent = nullptr);
    // The dialog the "Set" buttons of the colours open.
    void setColorDialog(TColorDialog *dialog) { FColorDialog = dialog; }

    QTableWidget *LimitsGrid = nullptr;
    ColorField *WarningColorEdit = nullptr;
    QPushButton *btnSetWarningColor = nullptr;
    ColorField *AlarmColorEdit = nullptr;
    QPushButton *btnSetAlarmColor = nullptr;
    // Why the last edit was refused, under the grid; hidden while there is nothing to say.
    QLabel *LimitsErrorLabel = nullptr;

private:
    void rebuild();
    void showRow(int row);
    void showColors();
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
    bool FShowing = false;
    std::optional<std::pair<int, int>> FMarked;
};
