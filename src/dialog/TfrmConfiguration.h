#pragma once
// The Configuration dialog. Its controls show and edit the panel model's
// settings, which follow every change of them at once; applying a configuration
// writes the settings, and every handler re-applies its part of the main window.

#include "PanelModel.h"
#include "TColor.h"

#include <QDialog>
#include <QPoint>

#include <optional>

class ColorField;
class ConfigurationHost;
class QCheckBox;
class QComboBox;
class QFileDialog;
class TFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;
class TColorDialog;
class TCommandButton;
class TFontDialog;
class TFrameAbout;
class MqttBridge;
class MqttBridgeBox;
class TLimitsPage;
class TfrmTrend;
class TNexoCmdProtocol5X;
class TNexoCmdProtocol5XPage;
class TNumira;
class TPanel;
class TTabulon2;
class TUpDown;
class TValueListEditor;
class TVersionInfoView;
class WebView;
class WebViewBox;
class Recorder;
class RecorderBox;
class PanelSession;

class TfrmConfiguration : public QDialog
{
    Q_OBJECT
public:
    // session: the panel the dialog edits. host: the window whose lines, buttons
    // and configuration file the dialog works on. Both outlive it.
    TfrmConfiguration(PanelSession &session, ConfigurationHost *host);
    ~TfrmConfiguration() override;

    void FormCreate();
    // Every control shows its setting, an edit the user emptied included, and the
    // title edits the titles.
    void ShowSettings(const PanelSettings &Settings);
    void FormClose();
    void SetConfigFileName(const QString &FileName);
    // The page step pages on, wrapping round (Ctrl+Tab, Ctrl+PgDn: 1; Ctrl+Shift+Tab, Ctrl+PgUp: -1).
    void TurnPage(int step);

    // Title area and value lines.
    void LayoutLines();
    void EnableTitleCheckBoxClick();
    void TitleEditChange();
    void MarginAboveTitleEditChange();
    void MarginBelowTitleEditChange();
    void MargCaptionEditChange();
    void PosFirstCaptionEditChange();
    void LineDistanseEditChange();
    void PosCaptionsEditChange();
    void PosValuesEditChange();
    void NoOfLinesUpDownClick();

    // Line contents.
    void ApplyCaptions();
    void ApplyFormatStrings();
    bool FindLineByCaption(const QString &Caption, TNumira *&Line) const;
    // The value control of line Index, or nullptr while it or the main window is not there.
    TNumira *LineControl(int Index) const;
    void TabulonUserChange();
    void FormatStringsTabulonUserChange();

    // Limits, stale values and trends; the main window's lines show them by themselves.
    void CheckStaleLines();
    void SendAlarmPacket(int Index, const QString &Text);
    // Opens (or raises) the trend window of line Index.
    TfrmTrend *OpenTrendWindow(int Index);

    // Command buttons: forwarders to the main window's view (ButtonPanelView),
    // which follows the model; the handlers of the dialog's own controls.
    void ArrangeButtons();
    void ResizeButtons();
    void ApplyShowButtons();
    // The grid's captions and commands into the model, for the buttons that exist.
    void ApplyButtonCaptions();
    // The model's button Index changed: its widget shows the change.
    void ShowButton(int Index);
    void ButtonCLickEvent(TCommandButton *Sender);
    // Button number (from 1) pressed from afar, through its click: the same command,
    // paths and feedback as a click of the mouse.
    void PressButton(int Number);
    // For a button that asks before sending: true when the user says Yes.
    bool ConfirmButtonCommand(const TCommandButton *Sender);
    void WidthHeightEditChange();
    // The model's button count to the count entered.
    void NoOfButtonsUpDownClick();
    void PosFirstBtnEditChange();
    void ButtonSpacingEditChange();
    void ButtonHeightEditChange();
    void ButtonCaptionsTabulonUserChange();
    // The list that shows and edits which buttons ask before sending.
    void ShowButtonOptions();

    // Fonts, colours and window options. The setters write the panel model; the
    // Show functions draw the model's value on the main window and the dialog.
    void SetTitleFont(const QString &Name, int Size, TColor Color);
    void SetLinesFont(const QString &Name, int Size, TColor Color);
    void SetButtonFont(const QString &Name, int Size, TColor Color);
    void SetBackgroundColor(TColor Color);
    void ShowTitleFont(const PanelFont &Font);
    void ShowLinesFont(const PanelFont &Font);
    void ShowButtonFont(const PanelFont &Font);
    void ShowBackgroundColor(TColor Color);
    void ApplyTopmost();
    void ApplyWindowTitle();
    void btnSetTitleFontClick();
    void btnSetLinesFontClick();
    void btnSetButtonsFontClick();
    void btnSetBackgroundColorClick();
    void TopmostCheckBoxClick();
    void EnableWindowTitleCheckBoxClick();
    void WindowTitleEditChange();
    // The model's window title: the main window's title follows.
    void ShowWindowTitle(const QString &Title);

    // Remote commands: the session's RemoteCommands runs them.
    void NexoCmdProtocol2XPacketStart(const QString &Source);
    void NexoCmdProtocol2XCommand(const QString &Command);
    void NexoCmdProtocol2XValue(const QString &Name, const QString &Value);
    void NexoCmdProtocol2XPacketEnd(const QString &Source);
    void ClearValues();
    void SendResponse(const QString &Destination, const QString &ResponseName, const QString &Parameters);
    void ExecuteCommand(const QString &Source);
    // A packet of one command and its values, run at once instead of through the
    // control's four events; false when it must take the events' way (several
    // commands, parameters before the command, a routing prefix, or events still
    // waiting: see TCommandCollector::Packet).
    bool NexoCmdProtocol2XPacket(const QString &Source, const QString &Packet, QChar Separator);
    // Sends an answer's body to the station that asked; one that cannot be sent
    // is logged by the control and dropped.
    void SendAnswer(const QString &Destination, const QString &Body);

    // Configuration files.
    void btnLoadARXClick();
    void btnSaveARXClick();
    // Loads the configuration file again, after asking, dropping the edits not saved to it.
    void btnRevertARXClick();
    // Shows the file's name and whether the panel differs from what the file holds
    // (its bytes, as a save would write them). ScheduleFileStateCheck runs it a
    // moment after the last of a burst of edits, while the dialog shows.
    void ShowFileState();
    void ScheduleFileStateCheck();

    // Pages.
    QTabWidget *PageControl = nullptr;
    QWidget *GeneralTabSheet = nullptr;
    QWidget *PanelTabSheet = nullptr;
    QWidget *ButtonsTabSheet = nullptr;
    QWidget *CommunicationTabSheet = nullptr;
    QWidget *AboutTabSheet = nullptr;
    QTabWidget *PanelPageControl = nullptr;
    QWidget *LinesPosTabSheet = nullptr;
    QWidget *CaptionsTabSheet = nullptr;
    QWidget *FormatStringsTabSheet = nullptr;
    QWidget *LimitsTabSheet = nullptr;
    QTabWidget *ButtonsPageControl = nullptr;
    QWidget *PositoningTabSheet = nullptr;
    QWidget *CaptionsCommandsTabSheet = nullptr;
    QTabWidget *CommunicationPageControl = nullptr;
    QWidget *ProtocolTabSheet = nullptr;
    QWidget *MqttTabSheet = nullptr;

    // General page.
    QGroupBox *GroupBox8 = nullptr;
    QCheckBox *ConfirmCloseCheckBox = nullptr;
    QCheckBox *AutoSaveCheckBox = nullptr;
    QCheckBox *SendUnknownCmdCheckBox = nullptr;
    QCheckBox *SendSetValueOKCheckBox = nullptr;
    QCheckBox *TopmostCheckBox = nullptr;
    QPushButton *btnLoadARX = nullptr;
    QPushButton *btnSaveARX = nullptr;
    QGroupBox *FileGroupBox = nullptr;
    QLineEdit *ConfigFileEdit = nullptr;
    QLabel *ModifiedLabel = nullptr;
    QPushButton *btnRevertARX = nullptr;
    // Runs ShowFileState once edits pause.
    QTimer *FileStateTimer = nullptr;
    QGroupBox *GroupBox7 = nullptr;
    QCheckBox *EnableTitleCheckBox = nullptr;
    QCheckBox *EnableWindowTitleCheckBox = nullptr;
    QLineEdit *TitleEdit = nullptr;
    QLineEdit *WindowTitleEdit = nullptr;

    // Values page, Lines.
    QGroupBox *PositionsGroupBox = nullptr;
    QLineEdit *MarginAboveTitleEdit = nullptr;
    TUpDown *MarginAboveTitleUpDown = nullptr;
    QLineEdit *MarginBelowTitleEdit = nullptr;
    TUpDown *MarginBelowTitleUpDown = nullptr;
    QLineEdit *MargCaptionEdit = nullptr;
    TUpDown *MargCaptionUpDown = nullptr;
    QLineEdit *PosFirstCaptionEdit = nullptr;
    TUpDown *PosFirstCaptionUpDown = nullptr;
    QLineEdit *LineDistanseEdit = nullptr;
    TUpDown *LineDistanceUpDown = nullptr;
    QLineEdit *NoOfLinesEdit = nullptr;
    TUpDown *NoOfLinesUpDown = nullptr;
    QLineEdit *PosCaptionsEdit = nullptr;
    TUpDown *PosCaptionsUpDown = nullptr;
    QLineEdit *PosValuesEdit = nullptr;
    TUpDown *PosValuesUpDown = nullptr;
    QGroupBox *FontsGroupBox = nullptr;
    QLineEdit *TitleFontEdit = nullptr;
    QPushButton *btnSetTitleFont = nullptr;
    QLineEdit *LinesFontEdit = nullptr;
    QPushButton *btnSetLinesFont = nullptr;
    ColorField *BackgroundColorEdit = nullptr;
    QPushButton *btnSetBackgroundColor = nullptr;
    TValueListEditor *ValueListEditor = nullptr;

    // Values page, grids.
    TTabulon2 *CaptionsTabulon = nullptr;
    TTabulon2 *FormatStringsTabulon = nullptr;
    // Values page, limits and trends.
    TLimitsPage *LimitsPage = nullptr;
    // Marks stale values while any line has a stale time.
    QTimer *StaleTimer = nullptr;

    // Buttons page.
    QGroupBox *ButtonsGroupBox = nullptr;
    QCheckBox *ShowBtnsCheckBox = nullptr;
    QComboBox *PanelPosComboBox = nullptr;
    QLineEdit *PanelWHEdit = nullptr;
    TUpDown *WHUpDown = nullptr;
    QLineEdit *NoOfButtonsEdit = nullptr;
    TUpDown *NoOfButtonsUpDown = nullptr;
    QLineEdit *PosFirstBtnEdit = nullptr;
    TUpDown *PosFirstBtnUpDown = nullptr;
    QLineEdit *ButtonSpacingEdit = nullptr;
    TUpDown *ButtonSpacingUpDown = nullptr;
    QLineEdit *ButtonHeightEdit = nullptr;
    TUpDown *ButtonHeightUpDown = nullptr;
    QLineEdit *ButtonWidthEdit = nullptr;
    TUpDown *ButtonWidthUpDown = nullptr;
    QLineEdit *ButtonFontsEdit = nullptr;
    QPushButton *btnSetButtonFonts = nullptr;
    TTabulon2 *ButtonsTabulon = nullptr;
    // One checkable row per button: a click on a checked one asks before it sends.
    QListWidget *AskBeforeSendingList = nullptr;

    // Communication and About pages.
    // The session's protocol control, and its page, which tests and screenshots find
    // as "NexoCmdProtocol5X".
    TNexoCmdProtocol5X *NexoCmdProtocol5X = nullptr;
    TNexoCmdProtocol5XPage *NexoCmdProtocol5XPage = nullptr;
    // The session's MQTT broker bridge, beside the protocol control; its box on a page of its own.
    MqttBridge *FMqtt = nullptr;
    MqttBridgeBox *MqttGroupBox = nullptr;
    // The browser view's tab on the Communication page; the view is set by whoever made it.
    QWidget *WebTabSheet = nullptr;
    WebViewBox *WebGroupBox = nullptr;
    void setWebView(WebView *view);
    // The recorder's page: its settings and Set mark...; the recorder is set by whoever made it.
    QWidget *RecorderTabSheet = nullptr;
    RecorderBox *RecorderGroupBox = nullptr;
    void setRecorder(Recorder *recorder);
    TPanel *AboutPanel = nullptr;
    TFrameAbout *FrameAbout = nullptr;
    TVersionInfoView *VersionInfoView = nullptr;
    QLabel *AboutFileLabel = nullptr;

    // Dialogs.
    TFileDialog *OpenDialog = nullptr;
    TFileDialog *SaveDialog = nullptr;
    TFontDialog *TitleFontDialog = nullptr;
    TFontDialog *LinesFontDialog = nullptr;
    TFontDialog *ButtonFontDialog = nullptr;
    TColorDialog *ColorDialog = nullptr;

    // The panel as data (the session's): the title, the lines and buttons as they
    // show, the answer options, the version line. The remote commands run on it;
    // the main window's title, lines and buttons follow it.
    PanelModel *FPanel = nullptr;

    // Closing the dialog (close box or Escape) discards a partly received command and hides it.
    void reject() override;
    // Each opening places the dialog where the user last put it; else beside the
    // main window (right, left or below) where the screen has room; else where it
    // was last, the first time centred on the main window. Remembered for the run.
    void setVisible(bool visible) override;

private:
    PanelSession &FSession;
    ConfigurationHost *FHost;
    // Where the dialog was opened, where it was when last hidden, and where the
    // user moved it (frame top-left corners).
    QPoint FPlacedAt;
    std::optional<QPoint> FLastPlace;
    std::optional<QPoint> FUserPlace;

    // The host's window, or nullptr without a host.
    QWidget *mainWindow() const;
    QPoint openingPlace();
    void showFileName();

    void buildGeneralPage();
    void buildValuesPage();
    void buildButtonsPage();
    void buildCommunicationPage();
    void buildWebTab();
    void buildRecorderPage();
    void buildAboutPage();
    void buildDialogs();
    void connectHandlers();
    // Each subsystem connects its own handlers; connectHandlers() calls them all.
    // The controls of SettingControls.h and the panel model's settings follow each
    // other; connected first, so that every handler of a control reads the
    // setting as the control now holds it.
    void connectSettingControls();
    void connectLineHandlers();
    void connectLimitHandlers();
    void connectButtonHandlers();
    void connectButtonOptionHandlers();
    void connectAppearanceHandlers();
    // Errors of remote commands into the dialog's error box.
    void connectProtocolHandlers();
    void connectFileHandlers();
    void connectPageKeys();
    void fillModuleList();
};
