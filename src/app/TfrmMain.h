#pragma once
// The main window: title area, value lines, command button panel. It is the
// Configuration dialog's host: the window the dialog configures.

#include "ConfigurationHost.h"
#include "PanelSession.h"

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QAction;
class QScrollBar;
class QTimer;
class TPanel;
class ConfigurationDocument;
struct PanelSettings;
class LinesView;
class TitleView;
class AlarmBannerView;
class RecordIndicator;
class Recorder;
class AlarmListView;
class DesktopNotifier;
class QToolButton;
class TNumiraPanel;
class TCommandButton;
class ButtonPanelView;
class SystemMenu;
class QSystemTrayIcon;
class TfrmAbout;
class TfrmConfiguration;
class TfrmHack;
class PanelSession;

class TfrmMain : public QWidget, public ConfigurationHost
{
    Q_OBJECT
public:
    // System-menu commands appended after the standard items.
    static constexpr int CmdAbout = 100;
    static constexpr int CmdConfiguration = 101;
    static constexpr int CmdHelp = 102;

    // session: the panel this window shows; it outlives the window. arguments: the
    // command line without the program name; only the first is used.
    TfrmMain(PanelSession &session, const QStringList &arguments);
    ~TfrmMain() override;

    // The forms this window opens and works with, each null while it does not
    // exist: the window's own creation event runs before any of them is there.
    void setForms(TfrmAbout *about, TfrmConfiguration *configuration, TfrmHack *hack);
    // The session's recorder, which outlives this window: the record indicator
    // follows it and the pop-up menu offers a mark while it records. Null for none.
    void setRecorder(Recorder *recorder);
    RecordIndicator *recordIndicator() const { return FRecordIndicator; }

    // Form events.
    void FormCreate();
    void FormCloseQuery(bool &CanClose);
    void FormClose();
    void WMSysCommand(int id);
    void StartTimerTimer();
    void PopUpConfigurationClick();
    void PopUpHelpClick();
    void PopUpAboutClick();
    void PopUpCloseClick();
    void TrayShowHideClick();
    void PopUpFitWindowClick();
    // Ctrl+S: the configuration saved to the panel's file as the dialog's Save writes it
    // (the dialog's Save asks where while the panel has no file yet).
    void PopUpSaveClick();
    // Shift+F10 or the Menu key: the pop-up menu at the focused widget, or at the
    // window's centre.
    void PopUpMenuKeyClick();
    void OpenHelp();
    // The alarm list, built when first asked for (pop-up, tray or banner).
    void PopUpAlarmsClick();
    // Ctrl+K: the alarm the banner shows acknowledged; Ctrl+Shift+K: all of them.
    void PopUpAcknowledgeClick();
    void PopUpAcknowledgeAllClick();
    // The line the pop-up menu was opened over taken out of annunciation.
    void PopUpShelveClick(int seconds);
    void PopUpUnshelveClick();
    // Asks for a mark's text and sets it in the recording (shown only while recording).
    void PopUpMarkClick();
    void PopUpExportCsvClick();
    // The alarm list window; null until it was first opened.
    AlarmListView *alarmList() const { return FAlarmList; }
    AlarmBannerView *alarmBanner() const { return FAlarmBanner; }
    DesktopNotifier *notifier() const { return FNotifier; }

    // Ends the run as a desktop session's end would: no confirmation question, the
    // automatic save runs as on any close.
    void closeForSessionEnd();

    // Value lines and buttons.
    void AdjustLineCount() override;
    // What an apply could not use keeps the file from the close-time save and is
    // reported once the rebuild is through.
    void reportProblems(const PanelSession::Problems &problems);
    // Places the title area and the lines for the model's settings.
    void LayoutLines() override;
    // The lines need height pixels: the line area scrolls when the window shows less.
    void SetLinesHeight(int height, int lineStep);
    // Places the lines' panel and the scroll bar for the present window size and scroll.
    void UpdateLineArea();
    // Sizes the window so that every line shows without scrolling, within its screen.
    void FitWindowToLines();
    // The command buttons are drawn by FButtons, which follows the model. The
    // model's button count to the NoOfButtons setting; the panel placed and the
    // buttons lined up as the settings say.
    void AdjustButtonCount();
    void PlaceButtonsPanel();
    void ButtonsPanelResize();

    // Moving the configuration between the store, the dialog and this window.
    void ApplyConfiguration() override;
    void CollectConfiguration();
    // The settings as the panel holds them now, this window's place and size included.
    PanelSettings collectSettings() const;
    bool ApplyComponentConfigurations();
    // Reads the panel's file into the store (ConfigurationDocument::load); a file
    // that cannot be read, or holds values that cannot be read, is reported and
    // kept from the close-time save.
    bool LoadConfigurationFile();
    // Empties the store, then loads the panel's file and applies it as the start
    // does: Load ARX and Revert to file.
    void LoadAndApplyConfigurationFile() override;
    // A new store from the current state (ConfigurationDocument::build), followed
    // by the root properties and sections of the old one that this program does
    // not know. It replaces the old store only once it is whole; an error leaves
    // the old one and is raised.
    void BuildConfiguration() override;
    // False with the document's lastWriteError() set when the store could not be
    // written whole.
    bool WriteConfigurationFile() override;
    // The panel's configuration file, its store and its state: the session's.
    ConfigurationDocument &document() const;

    // The window's outer bounds in screen pixels: with its frame when it has a
    // title bar, its client area when not.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void setLeft(int v);
    void setTop(int v);
    void setWidth(int v);
    void setHeight(int v);

    // The Configuration dialog's host: this window and its title label.
    QWidget *hostWindow() override { return this; }
    const QLabel *titleLabel() const override { return TitleLabel; }

    // Shows or hides the window as QWidget does, then raises VisibilityChanged.
    void setVisible(bool visible) override;

    // The close confirmation's top-left corner for these outer bounds (halves round to even).
    static QPoint confirmationPosition(int left, int top, int width, int height);

    // Components.
    TPanel *TitlePanel = nullptr;
    TPanel *MargAboveTitlePanel = nullptr;
    QLabel *TitleLabel = nullptr;
    TPanel *MargBelowTitlePanel = nullptr;
    // The alarm strip under the title: hidden while no alarm is current.
    TPanel *AlarmBanner = nullptr;
    QLabel *AlarmBannerLabel = nullptr;
    QToolButton *AlarmListButton = nullptr;
    TPanel *MainPanel = nullptr;
    // Holds the value lines inside MainPanel; as high as the lines need and moved
    // up by the scroll bar's value.
    TPanel *LinesPanel = nullptr;
    QScrollBar *LinesScrollBar = nullptr;
    TPanel *ButtonsPanel = nullptr;
    QTimer *StartTimer = nullptr;
    QMenu *MainPopupMenu = nullptr;
    QAction *PopUpConfiguration = nullptr;
    QAction *PopUpHelp = nullptr;
    QAction *PopUpAbout = nullptr;
    QAction *PopUpClose = nullptr;
    QAction *PopUpFitWindow = nullptr;
    QAction *PopUpAlarms = nullptr;
    QAction *PopUpAcknowledge = nullptr;
    QAction *PopUpAcknowledgeAll = nullptr;
    // Shelving the line under the pop-up menu: shown only over a line with limits.
    QMenu *PopUpShelveMenu = nullptr;
    QAction *PopUpUnshelve = nullptr;
    // Set mark...: in the menu, after About, only while the recorder records.
    QAction *PopUpMark = nullptr;
    QAction *PopUpExportCsv = nullptr; // in the menu while a recording is on disk
    RecordIndicator *FRecordIndicator = nullptr;
    // Window actions with keys but no menu entry.
    QAction *PopUpSave = nullptr;
    QAction *PopUpMenuKey = nullptr;
    SystemMenu *FSystemMenu = nullptr;
    // The way back to a hidden window: the tray icon's menu (the icon shown only where
    // the desktop has a tray; the menu always, so it is the same everywhere).
    QMenu *TrayMenu = nullptr;
    QAction *TrayShowHide = nullptr;
    QAction *TrayConfiguration = nullptr;
    QAction *TrayAlarms = nullptr;
    QAction *TrayClose = nullptr;
    QSystemTrayIcon *TrayIcon = nullptr;

    // State.
    // The value lines and the title area, views of the session's model.
    LinesView *lines() const override { return FLines; }
    int LineCount() const;
    const QList<TNumiraPanel *> &LinePanels() const;
    // The command buttons, a view of the session's model inside ButtonsPanel.
    std::unique_ptr<ButtonPanelView> FButtons;
    ButtonPanelView *buttons() const override { return FButtons.get(); }
    // The height the value lines need, as the last layout pass found it.
    int LinesHeight() const;

    // True once the start-up sequence has run. A close before it (a signal right
    // after the start) saves nothing: the store holds only defaults then.
    bool FStartedUp = false;
    bool startedUp() const override { return FStartedUp; }

    // The automatic save at close, reporting a failure; a file another program
    // changed is kept and the state goes beside it. False when the state could
    // not be saved anywhere.
    bool saveAtClose();
    // Before another file replaces the panel: changes not in its file are saved
    // as closing saves them (AutoSave on), or the user is asked. False when the
    // user keeps the panel or the save failed (reported): nothing may replace it.
    bool saveBeforeLoad(const QString &next) override;
    // A load or save failure: a message box, or standard error when the run ends
    // by signal; gathered instead while a reload is tried.
    void reportFileError(const QString &text) override;
    // A file event for the protocol control's event log, where a headless
    // panel's messages are read.
    void logFileEvent(bool error, const QString &text);

Q_SIGNALS:
    // The window closed for good: the run ends.
    void closed();
    // The window was shown or hidden; a minimised window counts as shown.
    void VisibilityChanged(bool visible);

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The window's place and size are saved with the panel: the dialog looks
    // again whether the panel still is as its file holds it.
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTitleArea();
    void buildPanels();
    void buildAlarmBanner();
    // Whether any line has limits: the alarm entries of the menus show only then.
    bool anyLimits() const;
    // The line under a point of the screen, or -1.
    int lineAt(const QPoint &globalPos) const;
    void buildMenus();
    void buildTray();
    void connectHandlers();
    // Shows what the document reports.
    void showFileError(const QString &text);
    void showNonModal(QWidget *form);
    bool hasFrame() const;
    // The bounds Left, Top, Width and Height speak of.
    QRect outerGeometry() const;
    // Puts the window at these outer bounds.
    void place(const QRect &outer);

    PanelSession &FSession;
    LinesView *FLines = nullptr;
    TitleView *FTitle = nullptr;
    AlarmBannerView *FAlarmBanner = nullptr;
    AlarmListView *FAlarmList = nullptr;
    DesktopNotifier *FNotifier = nullptr;
    // The pop-up menu's alarm entries with their separators, in their order.
    QList<QAction *> FAlarmMenuActions;
    // The line the pop-up menu was last opened over, or -1.
    int FMenuLine = -1;
    TfrmAbout *FAbout = nullptr;
    // The dialog whose panel model holds the settings this window is laid out by.
    TfrmConfiguration *FConfiguration = nullptr;
    // The auxiliary form the pop-up "Close" passes through.
    TfrmHack *FHack = nullptr;
    QStringList FArguments;
    bool FSessionEnding = false;
    bool FClosed = false;
    bool FShownOnce = false;
    // The outer bounds last set, and the client area and frame they gave.
    struct Placement
    {
        QRect Outer;
        QRect Client;
        bool Framed = true;
    };
    std::optional<Placement> FPlaced;
};
