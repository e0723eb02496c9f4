#pragma once
// The recorder's group box on the dialog's Recorder page: on/off, the file, the
// mode of the lines without one of their own (all, deadband, interval), the
// retention by age and size, Set mark... while it records, the modes of the
// panel's lines (a table: a line's own mode or the one above), and the InfluxDB
// group (on/off, the server's URL, the database, a user and password, and how
// sending goes: sent, buffered, the last error). Every edit goes
// at once through Recorder::setSettings, which checks it; an edit it refuses is
// answered with a message and the box shows the settings that stay; settings
// a configuration file brings show once it is applied. Without a recorder the
// box is disabled.

#include <QGroupBox>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class Recorder;
struct RecorderSettings;

class RecorderBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit RecorderBox(QWidget *parent);

    // The recorder the box shows and edits; null disables the box.
    void setRecorder(Recorder *recorder);
    Recorder *recorder() const { return FGuard ? FRecorder : nullptr; }

    QCheckBox *EnabledCheckBox = nullptr;
    QLineEdit *FileEdit = nullptr;
    // All, Deadband, Interval; the value is the deadband or the interval in ms.
    QComboBox *ModeComboBox = nullptr;
    QLineEdit *ModeValueEdit = nullptr;
    QSpinBox *RetentionHoursSpinBox = nullptr;
    QSpinBox *RetentionMegabytesSpinBox = nullptr;
    QLabel *StatusLabel = nullptr;
    QPushButton *MarkButton = nullptr;
    // A row per line of the panel: its caption, its mode (Default: the mode
    // above; All, Deadband, Interval) in a combo box and the value in an edit.
    QTableWidget *LinesTable = nullptr;
    QGroupBox *InfluxGroupBox = nullptr;
    QCheckBox *InfluxEnabledCheckBox = nullptr;
    QLineEdit *InfluxUrlEdit = nullptr;
    QLineEdit *InfluxDatabaseEdit = nullptr;
    QLineEdit *InfluxUserEdit = nullptr;
    QLineEdit *InfluxPasswordEdit = nullptr;
    QLabel *InfluxStatusLabel = nullptr;

    // The mode controls of the table's row.
    QComboBox *lineModeBox(int row) const;
    QLineEdit *lineValueEdit(int row) const;

protected:
    bool event(QEvent *e) override;

Q_SIGNALS:
    // The recorder's settings changed through the box (the file then differs).
    void settingsChanged();

private:
    void buildControls();
    void showSettings();
    void showStatus();
    void edit();
    bool apply(const RecorderSettings &s);
    QGroupBox *buildInflux();
    void showLines(const RecorderSettings &s);
    void editLine(int row);
    void editInflux();
    void showInfluxStatus();

    // The recorder while it exists (FGuard goes null when it is deleted).
    Recorder *FRecorder = nullptr;
    QPointer<QObject> FGuard;
    QList<QMetaObject::Connection> FConnections;
    bool FEditing = false;
    // Refreshes the InfluxDB status while the box shows.
    QTimer *FStatusTimer = nullptr;
};
