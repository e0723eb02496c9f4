#include "TfrmMain.h"

#include "AlarmBannerView.h"
#include "AlarmListView.h"
#include "AlarmModel.h"
#include "ButtonPanelView.h"
#include "ConfigurationDocument.h"
#include "DesktopNotifier.h"
#include "Dock.h"
#include "ErrorGuard.h"
#include "ElidedLabel.h"
#include "HelpSystem.h"
#include "LineSections.h"
#include "LinesView.h"
#include "LinkIndicator.h"
#include "RecordIndicator.h"
#include "Recorder.h"
#include "RecordingRangeDialog.h"
#include "MessageBoxes.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "PanelSettings.h"
#include "SystemMenu.h"
#include "TNexoCmdProtocol5X.h"
#include "TNumiraPanel.h"
#include "TPanel.h"
#include "TfrmAbout.h"
#include "TfrmConfiguration.h"
#include "TfrmHack.h"
#include "TitleView.h"
#include "WindowOptions.h"

#include <QDateTime>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

TfrmMain::TfrmMain(PanelSession &session, const QStringList &arguments)
    : QWidget(nullptr, Qt::Window)
    , FSession(session)
    , FArguments(arguments)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Orvane"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    setGeometry(194, 114, 401, 282);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // The window itself holds the focus until the user moves it (Tab, a click);
    // a click on the window's background takes it back from a button.
    setFocusPolicy(Qt::ClickFocus);

    buildTitleArea();
    buildAlarmBanner();
    buildPanels();
    PanelModel &model = FSession.model();
    FTitle = new TitleView(model, TitlePanel, MargAboveTitlePanel, TitleLabel, MargBelowTitlePanel);
    FLines = new LinesView(model, this, MainPanel, LinesPanel, LinesScrollBar);
    FAlarmBanner = new AlarmBannerView(FSession.alarms(), model, FLines, AlarmBanner, AlarmBannerLabel, AlarmListButton);
    FNotifier = new DesktopNotifier(FSession.alarms(), model, this);
    FButtons = std::make_unique<ButtonPanelView>(FSession, ButtonsPanel);
    StartTimer = new QTimer(this);
    StartTimer->setObjectName(QStringLiteral("StartTimer"));
    StartTimer->setInterval(50);
    buildMenus();
    buildTray();
    connectHandlers();
}

TfrmMain::~TfrmMain()
{
    // The children go after this: a resize of theirs must not reach the other forms.
    setForms(nullptr, nullptr, nullptr);
    document().removeSections(this);
}

ConfigurationDocument &TfrmMain::document() const
{
    return FSession.document();
}

void TfrmMain::reportProblems(const PanelSession::Problems &problems)
{
    // Shown once the rebuild and whatever runs after it have finished, so that no
    // half-built panel is on screen while a box waits for the user.
    for (const QString &text : FSession.refuseProblems(problems))
        QMetaObject::invokeMethod(
            this, [this, text] { reportFileError(text); }, Qt::QueuedConnection);
}

int TfrmMain::LineCount() const
{
    return FLines->count();
}

const QList<TNumiraPanel *> &TfrmMain::LinePanels() const
{
    return FLines->panels();
}

int TfrmMain::LinesHeight() const
{
    return FLines->linesHeight();
}

void TfrmMain::setForms(TfrmAbout *about, TfrmConfiguration *configuration, TfrmHack *hack)
{
    FAbout = about;
    FConfiguration = configuration;
    FHack = hack;
    LinkIndicator::attach(this, configuration ? configuration->FMqtt : nullptr,
                          configuration ? configuration->NexoCmdProtocol5X : nullptr);
}

void TfrmMain::setRecorder(Recorder *recorder)
{
    delete FRecordIndicator;
    FRecordIndicator = new RecordIndicator(recorder, this);
    // A panel that does not record keeps its menu as it was.
    connect(MainPopupMenu, &QMenu::aboutToShow, FRecordIndicator, [this] {
        const Recorder *r = FRecordIndicator->recorder();
        const bool recording = r && r->isRecording();
        const bool recorded = r && !r->recordingFile().isEmpty();
        const auto offer = [this](QAction *action, bool shown, QAction *after) {
            QList<QAction *> actions = MainPopupMenu->actions();
            const bool listed = actions.contains(action);
            if (shown && !listed) {
                const qsizetype at = actions.indexOf(after);
                MainPopupMenu->insertAction(at + 1 < actions.size() ? actions[at + 1] : nullptr, action);
            } else if (!shown && listed) {
                MainPopupMenu->removeAction(action);
            }
        };
        offer(PopUpMark, recording, PopUpAbout);
        offer(PopUpExportCsv, recorded, recording ? PopUpMark : PopUpAbout);
    });
}

void TfrmMain::PopUpExportCsvClick()
{
    const Recorder *r = FRecordIndicator ? FRecordIndicator->recorder() : nullptr;
    const QString recording = r ? r->recordingFile() : QString();
    if (recording.isEmpty())
        return;
    // The last day to begin with, every line checked.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    RecordingRangeDialog::exportRecording(this, recording, now - qint64(24 * 3600) * 1000, now, {});
}

void TfrmMain::PopUpMarkClick()
{
    RecordIndicator::askMark(this, FRecordIndicator ? FRecordIndicator->recorder() : nullptr);
}

void TfrmMain::buildTitleArea()
{
    TitlePanel = new TPanel(this);
    TitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    // Of these 105 pixels the margins above and below take 20 and 41, which leaves 44 for the
    // title with its 32-pixel font.
    TitlePanel->resize(TitlePanel->width(), 105);
    Dock::setAlign(TitlePanel, TAlign::Top);

    MargAboveTitlePanel = new TPanel(TitlePanel);
    MargAboveTitlePanel->setObjectName(QStringLiteral("MargAboveTitlePanel"));
    MargAboveTitlePanel->resize(MargAboveTitlePanel->width(), 20);
    Dock::setAlign(MargAboveTitlePanel, TAlign::Top);

    TitleLabel = new ElidedLabel(QStringLiteral("Title"), TitlePanel);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont titleFont(QStringLiteral("Times New Roman MT Extra Bold"));
    titleFont.setPixelSize(32);
    titleFont.setBold(true);
    TitleLabel->setFont(titleFont);
    TitleLabel->setAutoFillBackground(true);
    TitleLabel->setVisible(false);
    Dock::setAutoHeight(TitleLabel, true);
    Dock::setAlign(TitleLabel, TAlign::Client);

    MargBelowTitlePanel = new TPanel(TitlePanel);
    MargBelowTitlePanel->setObjectName(QStringLiteral("MargBelowTitlePanel"));
    MargBelowTitlePanel->resize(MargBelowTitlePanel->width(), 41);
    Dock::setAlign(MargBelowTitlePanel, TAlign::Bottom);
}

void TfrmMain::buildAlarmBanner()
{
    // Docked under the title and hidden: a panel without alarms is laid out as before.
    AlarmBanner = new TPanel(this);
    AlarmBanner->setObjectName(QStringLiteral("AlarmBanner"));
    AlarmBanner->resize(AlarmBanner->width(), 24);
    AlarmBanner->setVisible(false);
    Dock::setAlign(AlarmBanner, TAlign::Top);
    AlarmListButton = new QToolButton(AlarmBanner);
    AlarmListButton->setObjectName(QStringLiteral("AlarmListButton"));
    AlarmListButton->setText(tr("List..."));
    AlarmListButton->setToolTip(tr("The alarm list and history"));
    AlarmListButton->resize(AlarmListButton->sizeHint().width(), 24);
    Dock::setAlign(AlarmListButton, TAlign::Right);
    AlarmBannerLabel = new QLabel(AlarmBanner);
    AlarmBannerLabel->setObjectName(QStringLiteral("AlarmBannerLabel"));
    AlarmBannerLabel->setContentsMargins(6, 0, 6, 0);
    QFont bold = AlarmBannerLabel->font();
    bold.setBold(true);
    AlarmBannerLabel->setFont(bold);
    AlarmBannerLabel->setToolTip(tr("Click to acknowledge (Ctrl+K; all: Ctrl+Shift+K)"));
    Dock::setAlign(AlarmBannerLabel, TAlign::Client);
}

// ButtonsPanel and MainPanel are docked, but LinesPanel and its scroll bar are not: UpdateLineArea
// places them whenever MainPanel is resized or the scroll value changes.
void TfrmMain::buildPanels()
{
    ButtonsPanel = new TPanel(this);
    ButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
    ButtonsPanel->resize(72, ButtonsPanel->height());
    ButtonsPanel->setVisible(false);
    Dock::setAlign(ButtonsPanel, TAlign::Right);

    MainPanel = new TPanel(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    Dock::setAlign(MainPanel, TAlign::Client);
    // Lets eventFilter see wheel events that reach this panel, including those its children leave
    // unhandled.
    MainPanel->installEventFilter(this);

    LinesPanel = new TPanel(MainPanel);
    LinesPanel->setObjectName(QStringLiteral("LinesPanel"));
    LinesScrollBar = new QScrollBar(Qt::Vertical, MainPanel);
    LinesScrollBar->setObjectName(QStringLiteral("LinesScrollBar"));
    LinesScrollBar->setVisible(false);
}

void TfrmMain::buildMenus()
{
    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName(QStringLiteral("MainPopupMenu"));
    PopUpConfiguration = MainPopupMenu->addAction(tr("Configuration..."));
    PopUpConfiguration->setObjectName(QStringLiteral("PopUpConfiguration"));
    PopUpFitWindow = MainPopupMenu->addAction(tr("Fit window to lines"));
    PopUpFitWindow->setObjectName(QStringLiteral("PopUpFitWindow"));
    PopUpHelp = MainPopupMenu->addAction(tr("Help..."));
    PopUpHelp->setObjectName(QStringLiteral("PopUpHelp"));
    PopUpAbout = MainPopupMenu->addAction(tr("About..."));
    PopUpAbout->setObjectName(QStringLiteral("PopUpAbout"));
    // Put in after About only while the recorder records (see setRecorder).
    PopUpMark = new QAction(tr("Set mark..."), MainPopupMenu);
    PopUpMark->setObjectName(QStringLiteral("PopUpMark"));
    connect(PopUpMark, &QAction::triggered, this, &TfrmMain::PopUpMarkClick);
    PopUpExportCsv = new QAction(tr("Export CSV..."), MainPopupMenu);
    PopUpExportCsv->setObjectName(QStringLiteral("PopUpExportCsv"));
    connect(PopUpExportCsv, &QAction::triggered, this, &TfrmMain::PopUpExportCsvClick);
    // The alarm entries are put in before Close only while a line has limits
    // (see the menu's aboutToShow): a panel without keeps its menu as it was.
    const auto separator = [this] {
        auto *action = new QAction(MainPopupMenu);
        action->setSeparator(true);
        return action;
    };
    PopUpAlarms = new QAction(tr("Alarms..."), MainPopupMenu);
    PopUpAlarms->setObjectName(QStringLiteral("PopUpAlarms"));
    PopUpAcknowledge = new QAction(tr("Acknowledge alarm"), MainPopupMenu);
    PopUpAcknowledge->setObjectName(QStringLiteral("PopUpAcknowledge"));
    PopUpAcknowledgeAll = new QAction(tr("Acknowledge all alarms"), MainPopupMenu);
    PopUpAcknowledgeAll->setObjectName(QStringLiteral("PopUpAcknowledgeAll"));
    PopUpShelveMenu = new QMenu(tr("Shelve"), MainPopupMenu);
    PopUpShelveMenu->setObjectName(QStringLiteral("PopUpShelveMenu"));
    for (int seconds : AlarmModel::ShelveChoicesSeconds) {
        QAction *action = PopUpShelveMenu->addAction(AlarmListView::shelveChoiceText(seconds));
        action->setObjectName(QStringLiteral("PopUpShelve%1").arg(seconds));
        connect(action, &QAction::triggered, this, [this, seconds] { PopUpShelveClick(seconds); });
    }
    PopUpUnshelve = new QAction(tr("Unshelve"), MainPopupMenu);
    PopUpUnshelve->setObjectName(QStringLiteral("PopUpUnshelve"));
    FAlarmMenuActions =
        {separator(),   PopUpAlarms, PopUpAcknowledge, PopUpAcknowledgeAll, PopUpShelveMenu->menuAction(),
         PopUpUnshelve, separator()};
    PopUpClose = MainPopupMenu->addAction(tr("Close"));
    PopUpClose->setObjectName(QStringLiteral("PopUpClose"));
    PopUpSave = new QAction(tr("Save configuration"), this);
    PopUpSave->setObjectName(QStringLiteral("PopUpSave"));
    PopUpMenuKey = new QAction(tr("Menu"), this);
    PopUpMenuKey->setObjectName(QStringLiteral("PopUpMenuKey"));

    // The keys work wherever this window has the focus, a command button's
    // included; the menu shows them beside its entries.
    PopUpConfiguration->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    PopUpHelp->setShortcut(QKeySequence(Qt::Key_F1));
    PopUpSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    PopUpMenuKey->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    PopUpAcknowledge->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    PopUpAcknowledgeAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    for (QAction *action :
         {PopUpConfiguration, PopUpHelp, PopUpSave, PopUpMenuKey, PopUpAcknowledge, PopUpAcknowledgeAll}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    // Where the configuration is, for a user who has not found the menu yet: over
    // the lines, which show it wherever they have no tip of their own. The title
    // keeps none, as its label tells a cut title there.
    MainPanel->setToolTip(
        tr("Right-click or %1 for Configuration").arg(PopUpConfiguration->shortcut().toString(QKeySequence::NativeText)));

    FSystemMenu = new SystemMenu(this);
}

void TfrmMain::buildTray()
{
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    TrayShowHide = TrayMenu->addAction(tr("Hide"));
    TrayShowHide->setObjectName(QStringLiteral("TrayShowHide"));
    TrayConfiguration = TrayMenu->addAction(tr("Configuration..."));
    TrayConfiguration->setObjectName(QStringLiteral("TrayConfiguration"));
    // In the menu only while a line has limits (see the menu's aboutToShow).
    TrayAlarms = new QAction(tr("Alarms..."), TrayMenu);
    TrayAlarms->setObjectName(QStringLiteral("TrayAlarms"));
    TrayMenu->addSeparator();
    TrayClose = TrayMenu->addAction(tr("Close"));
    TrayClose->setObjectName(QStringLiteral("TrayClose"));
    TrayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/orvane/orvane.svg")), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setContextMenu(TrayMenu);
    // Every panel's icon looks the same: its tool tip names the panel by the window title.
    const auto showTitle = [this] {
        const QString name = QCoreApplication::applicationName();
        const QString title = WindowOptions::title(this);
        TrayIcon->setToolTip(title.isEmpty() || title == name ? name : name + QStringLiteral(": ") + title);
    };
    showTitle();
    connect(this, &QWidget::windowTitleChanged, TrayIcon, showTitle);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon->show();
}

void TfrmMain::connectHandlers()
{
    connect(StartTimer, &QTimer::timeout, this, &TfrmMain::StartTimerTimer);
    connect(&document(), &ConfigurationDocument::problemReported, this, &TfrmMain::showFileError);
    connect(PopUpConfiguration, &QAction::triggered, this, &TfrmMain::PopUpConfigurationClick);
    connect(PopUpHelp, &QAction::triggered, this, &TfrmMain::PopUpHelpClick);
    connect(PopUpAbout, &QAction::triggered, this, &TfrmMain::PopUpAboutClick);
    connect(PopUpClose, &QAction::triggered, this, &TfrmMain::PopUpCloseClick);
    connect(PopUpFitWindow, &QAction::triggered, this, &TfrmMain::PopUpFitWindowClick);
    connect(PopUpSave, &QAction::triggered, this, &TfrmMain::PopUpSaveClick);
    connect(PopUpMenuKey, &QAction::triggered, this, &TfrmMain::PopUpMenuKeyClick);
    connect(FLines, &LinesView::lineDoubleClicked, this, [this](int index) {
        if (FConfiguration)
            FConfiguration->OpenTrendWindow(index);
    });
    connect(FSystemMenu, &SystemMenu::command, this, &TfrmMain::WMSysCommand);
    connect(TrayMenu, &QMenu::aboutToShow, this, [this] {
        TrayShowHide->setText(isVisible() ? tr("Hide") : tr("Show"));
        const QList<QAction *> actions = TrayMenu->actions();
        const bool listed = actions.contains(TrayAlarms);
        if (anyLimits() && !listed)
            TrayMenu->insertAction(actions.at(actions.indexOf(TrayClose) - 1), TrayAlarms); // before the separator
        else if (!anyLimits() && listed)
            TrayMenu->removeAction(TrayAlarms);
    });
    connect(TrayShowHide, &QAction::triggered, this, &TfrmMain::TrayShowHideClick);
    connect(TrayConfiguration, &QAction::triggered, this, &TfrmMain::PopUpConfigurationClick);
    connect(TrayAlarms, &QAction::triggered, this, &TfrmMain::PopUpAlarmsClick);
    connect(PopUpAlarms, &QAction::triggered, this, &TfrmMain::PopUpAlarmsClick);
    connect(PopUpAcknowledge, &QAction::triggered, this, &TfrmMain::PopUpAcknowledgeClick);
    connect(PopUpAcknowledgeAll, &QAction::triggered, this, &TfrmMain::PopUpAcknowledgeAllClick);
    connect(PopUpUnshelve, &QAction::triggered, this, &TfrmMain::PopUpUnshelveClick);
    connect(FAlarmBanner, &AlarmBannerView::listRequested, this, &TfrmMain::PopUpAlarmsClick);
    connect(MainPopupMenu, &QMenu::aboutToShow, this, [this] {
        // The alarm entries show where there are alarms to act on: a panel without
        // limits keeps its menu as it was.
        const AlarmModel &alarms = FSession.alarms();
        const bool limits = anyLimits();
        const bool listed = MainPopupMenu->actions().contains(PopUpAlarms);
        if (limits && !listed)
            MainPopupMenu->insertActions(PopUpClose, FAlarmMenuActions);
        else if (!limits && listed)
            for (QAction *action : FAlarmMenuActions)
                MainPopupMenu->removeAction(action);
        PopUpAcknowledge->setEnabled(alarms.unacknowledgedCount() > 0);
        PopUpAcknowledgeAll->setEnabled(alarms.unacknowledgedCount() > 0);
        const bool lineLimits = FMenuLine >= 0 && FSession.model().limits(FMenuLine).hasLimits();
        const bool shelved = lineLimits && alarms.line(FMenuLine).Shelved;
        PopUpShelveMenu->menuAction()->setVisible(lineLimits && !shelved);
        PopUpUnshelve->setVisible(shelved);
        if (lineLimits) {
            const QString caption = FSession.model().line(FMenuLine).Caption;
            PopUpShelveMenu->setTitle(tr("Shelve %1").arg(caption));
            PopUpUnshelve->setText(tr("Unshelve %1").arg(caption));
        }
    });
    connect(TrayClose, &QAction::triggered, this, &TfrmMain::PopUpCloseClick);
    if (TrayIcon) {
        connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                TrayShowHideClick();
        });
    }
    // The model knows whether the window shows, and asks it to hide or show (Show).
    PanelModel &model = FSession.model();
    model.setWindowVisible(isVisible());
    connect(this, &TfrmMain::VisibilityChanged, &model, &PanelModel::setWindowVisible);
    connect(&model, &PanelModel::showRequested, this, [this](bool visible) {
        if (!visible) {
            hide();
            return;
        }
        // Visible again in whatever state it had, minimised or maximised included.
        setVisible(true);
        raise();
    });
}

void TfrmMain::FormCreate()
{
    if (!FArguments.isEmpty()) {
        document().setFileName(FArguments.first());
    } else {
        MessageBoxes::show({MessageBoxes::Kind::Warning,
                            tr("No configuration file is defined"),
                            {MessageBoxes::Answer::Ok},
                            std::nullopt,
                            nullptr});
    }
    FSystemMenu->appendSeparator();
    FSystemMenu->appendItem(CmdConfiguration, tr("Configuration..."));
    FSystemMenu->appendItem(CmdHelp, tr("Help..."));
    FSystemMenu->appendItem(CmdAbout, tr("About..."));
    StartTimer->start();
}

void TfrmMain::StartTimerTimer()
{
    StartTimer->stop();
    guarded(this, [this] {
        if (!FArguments.isEmpty()) {
            document().setFileName(FArguments.first());
            LoadConfigurationFile();
            ApplyComponentConfigurations();
            ApplyConfiguration();
            FConfiguration->SetConfigFileName(FArguments.first());
        } else {
            showNonModal(FConfiguration);
        }
        FStartedUp = true;
    });
    // The listener opens only now, with the file's protocol settings (or the
    // defaults, without a file): a port it never uses is never taken from another panel.
    if (FConfiguration)
        FConfiguration->NexoCmdProtocol5X->start();
}

// The three ids are those FormCreate gave its appended items; any other id goes to the default
// handling, so the standard window commands keep working.
void TfrmMain::WMSysCommand(int id)
{
    switch (id) {
    case CmdAbout:
        showNonModal(FAbout);
        break;
    case CmdConfiguration:
        showNonModal(FConfiguration);
        break;
    case CmdHelp:
        OpenHelp();
        break;
    default:
        SystemMenu::defaultCommand(this, id);
        break;
    }
}

void TfrmMain::PopUpConfigurationClick()
{
    showNonModal(FConfiguration);
}

void TfrmMain::PopUpHelpClick()
{
    OpenHelp();
}

void TfrmMain::PopUpAboutClick()
{
    showNonModal(FAbout);
}

void TfrmMain::TrayShowHideClick()
{
    if (isVisible()) {
        // QWidget::hide() goes through the virtual setVisible, so VisibilityChanged is raised on
        // this path too.
        hide();
        return;
    }
    setVisible(true);
    raise();
    activateWindow();
}

void TfrmMain::PopUpCloseClick()
{
    if (FHack) {
        FHack->show();
        FHack->setVisible(false);
        FHack->hide();
    }
    // Sends a close event even when the window is hidden, so the tray's "Close" works then as
    // well. The window stays open if the confirmation is declined.
    close();
}

void TfrmMain::PopUpFitWindowClick()
{
    FitWindowToLines();
}

void TfrmMain::PopUpSaveClick()
{
    if (!FConfiguration || !FStartedUp)
        return;
    ConfigurationDocument &file = document();
    if (file.fileName().isEmpty()) {
        FConfiguration->btnSaveARXClick();
        return;
    }
    guarded(this, [this, &file] {
        // A file that could not be read in full is replaced only on the user's word.
        if (file.rejected()
            && MessageBoxes::show({MessageBoxes::Kind::Confirmation,
                                   tr("The configuration file %1 could not be read or used in full. Replace it "
                                      "with the panel as it is now?")
                                       .arg(file.fileName()),
                                   {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No},
                                   std::nullopt,
                                   this})
                   != MessageBoxes::Answer::Yes)
            return;
        BuildConfiguration();
        if (WriteConfigurationFile())
            file.setRejected(false);
        else
            reportFileError(file.saveFailedText(file.lastWriteError()));
    });
}

void TfrmMain::PopUpMenuKeyClick()
{
    const QWidget *focused = QApplication::focusWidget();
    const QPoint at = focused && focused->window() == this ? focused->mapToGlobal(focused->rect().center())
                                                           : mapToGlobal(rect().center());
    FMenuLine = focused ? lineAt(at) : -1;
    MainPopupMenu->popup(at);
}

void TfrmMain::OpenHelp()
{
    HelpSystem::setHelpFile(QStringLiteral("Orvane.hlp"));
    HelpSystem::showTopic(QStringLiteral("Introduction"), this);
}

void TfrmMain::PopUpAlarmsClick()
{
    if (!FAlarmList)
        FAlarmList = new AlarmListView(FSession.alarms(), FSession.model(), this);
    showNonModal(FAlarmList);
}

void TfrmMain::PopUpAcknowledgeClick()
{
    FAlarmBanner->acknowledgeShown();
}

void TfrmMain::PopUpAcknowledgeAllClick()
{
    FAlarmBanner->acknowledgeAll();
}

void TfrmMain::PopUpShelveClick(int seconds)
{
    if (FMenuLine >= 0)
        FSession.alarms().shelve(FMenuLine, seconds, AlarmBannerView::localUser());
}

void TfrmMain::PopUpUnshelveClick()
{
    if (FMenuLine >= 0)
        FSession.alarms().unshelve(FMenuLine, AlarmBannerView::localUser());
}

bool TfrmMain::anyLimits() const
{
    const PanelModel &model = FSession.model();
    for (int i = 0; i < model.lineCount(); ++i)
        if (model.limits(i).hasLimits())
            return true;
    return false;
}

int TfrmMain::lineAt(const QPoint &globalPos) const
{
    const QList<TNumiraPanel *> &panels = FLines->panels();
    for (int i = 0; i < panels.size(); ++i) {
        const TNumiraPanel *panel = panels[i];
        if (panel && panel->isVisible() && panel->rect().contains(panel->mapFromGlobal(globalPos)))
            return i;
    }
    return -1;
}

void TfrmMain::closeForSessionEnd()
{
    // Has to be set before close(), because FormCloseQuery reads it within that call to skip the
    // question.
    FSessionEnding = true;
    close();
}

QPoint TfrmMain::confirmationPosition(int left, int top, int width, int height)
{
    // Halves go to the even neighbour, as the platform's rounding does.
    const auto roundEven = [](double v) { return int(std::nearbyint(v)); };
    // For the bounds 194, 114, 401, 282 the half width 200.5 becomes 200 and the half height is
    // 141, so the corner is (294, 205). A width of 403 gives 201.5, which becomes 202.
    return {left + roundEven(width / 2.0) - 100, top + roundEven(height / 2.0) - 50};
}

void TfrmMain::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
    if (FSessionEnding || !FConfiguration || !FConfiguration->FPanel->settings().ConfirmClose)
        return;
    const MessageBoxes::Answer answer = MessageBoxes::show({MessageBoxes::Kind::Confirmation,
                                                            tr("Do you want to terminate the application?"),
                                                            {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No},
                                                            confirmationPosition(Left(), Top(), Width(), Height()),
                                                            this});
    CanClose = answer == MessageBoxes::Answer::Yes;
}

void TfrmMain::FormClose()
{
    // A file that was never loaded, or could not be read or used in full, is left
    // alone: writing the defaults over it would lose the user's configuration.
    if (FStartedUp && FConfiguration && FConfiguration->FPanel->settings().AutoSave && !document().fileName().isEmpty()
        && !document().rejected())
        saveAtClose();
    // A close that comes before the start-up sequence ran (a signal right after the
    // start) ends the run without it: there is no store left to load into.
    StartTimer->stop();
    FLines->clear();
    FButtons->deleteButtons();
    document().clear();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A further close event after the accepted one passes straight through, without a second
    // question, save or closed() signal.
    if (FClosed) {
        event->accept();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // Set before FormClose because a failed save may open a message box, and a close arriving from
    // its event loop must not start the teardown again.
    FClosed = true;
    FormClose();
    event->accept();
    Q_EMIT closed();
}

void TfrmMain::contextMenuEvent(QContextMenuEvent *event)
{
    FMenuLine = lineAt(event->globalPos());
    MainPopupMenu->popup(event->globalPos());
}

void TfrmMain::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    // Reports the state actually reached, not the argument, and does so on every call, even one
    // that changes nothing.
    Q_EMIT VisibilityChanged(isVisible());
}

void TfrmMain::showEvent(QShowEvent *event)
{
    // Show events also come when the window returns from the tray or from being minimised; the
    // flag keeps those from moving a window the user has placed.
    if (!FShownOnce) {
        FShownOnce = true;
        // The first showing centres the window on its screen; a configuration
        // applied afterwards places it where it was saved.
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - QPoint(Width() / 2, Height() / 2));
    }
    QWidget::showEvent(event);
}

void TfrmMain::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (FConfiguration)
        FConfiguration->ScheduleFileStateCheck();
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (FConfiguration)
        FConfiguration->ScheduleFileStateCheck();
}

void TfrmMain::changeEvent(QEvent *event)
{
    // Activation hands the focus to the first command button when nothing in the
    // window holds it (at the start, or after the focused button was rebuilt):
    // the window takes it first, so a stray Space sends nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !focusWidget())
        setFocus(Qt::ActiveWindowFocusReason);
    QWidget::changeEvent(event);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel over the lines scrolls them; the lines themselves take no wheel.
    if (watched == MainPanel && event->type() == QEvent::Wheel && LinesScrollBar->isVisible()) {
        // The scroll bar's new value comes back through valueChanged to UpdateLineArea, which
        // moves the lines. Returning true ends the event for MainPanel.
        QCoreApplication::sendEvent(LinesScrollBar, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::showNonModal(QWidget *form)
{
    if (!form)
        return;
    // show() alone would leave a form that is already open behind other windows, hence the raise
    // and the activation.
    form->show();
    form->raise();
    form->activateWindow();
}

bool TfrmMain::hasFrame() const
{
    return !windowFlags().testFlag(Qt::FramelessWindowHint);
}

// A window without a title bar has no frame to count. Right after the title bar
// goes, the frame the platform reports is still the old one for a while (it
// learns the new one late), so such a window is placed and sized by its client
// area alone: what is set is what is read back.
//
// A window manager may tell the frame only after the window was placed: the
// outer bounds set are then kept for as long as the window stays where and as
// large as it was put, so that a window nobody moved is saved as it was loaded.
QRect TfrmMain::outerGeometry() const
{
    if (FPlaced && FPlaced->Framed == hasFrame() && FPlaced->Client == geometry())
        return FPlaced->Outer;
    return hasFrame() ? frameGeometry() : geometry();
}

void TfrmMain::place(const QRect &outer)
{
    if (hasFrame()) {
        move(outer.topLeft());
        resize(outer.width() - (frameGeometry().width() - width()),
               outer.height() - (frameGeometry().height() - height()));
    } else {
        setGeometry(outer);
    }
    FPlaced = Placement{outer, geometry(), hasFrame()};
}

int TfrmMain::Left() const
{
    return outerGeometry().left();
}
int TfrmMain::Top() const
{
    return outerGeometry().top();
}
int TfrmMain::Width() const
{
    return outerGeometry().width();
}
int TfrmMain::Height() const
{
    return outerGeometry().height();
}

void TfrmMain::setLeft(int v)
{
    QRect outer = outerGeometry();
    outer.moveLeft(v);
    place(outer);
}

void TfrmMain::setTop(int v)
{
    QRect outer = outerGeometry();
    outer.moveTop(v);
    place(outer);
}

// Outer width and height: the frame the window manager adds is not ours to size.
void TfrmMain::setWidth(int v)
{
    QRect outer = outerGeometry();
    outer.setWidth(v);
    place(outer);
}

void TfrmMain::setHeight(int v)
{
    QRect outer = outerGeometry();
    outer.setHeight(v);
    place(outer);
}

// Command buttons: the model holds them, the view draws them.

void TfrmMain::AdjustButtonCount()
{
    FSession.model().setButtonCount(FSession.model().settings().NoOfButtons);
}

void TfrmMain::PlaceButtonsPanel()
{
    FButtons->placePanel();
}

void TfrmMain::ButtonsPanelResize()
{
    FButtons->arrange();
}

// Title area and value lines: how many lines exist and where they sit.

void TfrmMain::AdjustLineCount()
{
    PanelSession::Problems problems;
    problems.lines = LineSections::adjustLineCount(FSession.model(), FSession.document().store(), false);
    reportProblems(problems);
}

void TfrmMain::LayoutLines()
{
    FTitle->layout();
    FLines->layout();
}

void TfrmMain::SetLinesHeight(int height, int lineStep)
{
    FLines->setLinesHeight(height, lineStep);
}

void TfrmMain::UpdateLineArea()
{
    FLines->updateArea();
}

void TfrmMain::FitWindowToLines()
{
    Dock::relayout(this);
    const int missing = FLines->linesHeight() - MainPanel->contentsRect().height();
    if (missing == 0)
        return;
    int wanted = height() + missing;
    // Never taller than the screen: the lines then scroll in the tallest window.
    if (const QScreen *s = screen()) {
        const int frame = outerGeometry().height() - height();
        wanted = std::min(wanted, s->availableGeometry().height() - frame);
    }
    resize(width(), std::max(1, wanted));
}

// Moving the configuration between the store, the model and this window.

void TfrmMain::ApplyConfiguration()
{
    // The session applies the store to the model, which the views follow; the
    // dialog's controls show every setting, and the window takes its place.
    TfrmConfiguration *d = FConfiguration;
    const PanelSettings s = FSession.readSettings();
    FSession.applySettings(s);
    d->ShowSettings(s);
    PanelSession::Problems problems;
    FSession.applyButtons(s, problems);

    setLeft(s.XPos);
    setTop(s.YPos);
    setHeight(s.Height);
    setWidth(s.Width);

    FSession.applyLines(problems);
    LayoutLines();
    FSession.applyLook(s);
    d->ApplyTopmost();

    reportProblems(problems);
}

PanelSettings TfrmMain::collectSettings() const
{
    // The session's, with the place and size of this window.
    PanelSettings s = FSession.collectSettings();
    s.XPos = Left();
    s.YPos = Top();
    s.Height = Height();
    s.Width = Width();
    return s;
}

void TfrmMain::CollectConfiguration()
{
    TArxXInifile &store = document().store();
    if (store.GetXml().isEmpty())
        return;
    collectSettings().writeTo(store);
}

void TfrmMain::BuildConfiguration()
{
    document().build(collectSettings());
}

// The configuration file: the document's loading, building and writing, the
// question before a file is replaced, the boxes for what the document reports.

bool TfrmMain::ApplyComponentConfigurations()
{
    document().applySections();
    return true;
}

bool TfrmMain::LoadConfigurationFile()
{
    return document().load();
}

bool TfrmMain::WriteConfigurationFile()
{
    return document().write();
}

bool TfrmMain::saveAtClose()
{
    return FSession.saveAtClose(collectSettings());
}

bool TfrmMain::saveBeforeLoad(const QString &next)
{
    const ConfigurationDocument &file = document();
    if (!FStartedUp || file.fileName().isEmpty())
        return true;
    BuildConfiguration();
    if (file.fileHoldsStore())
        return true;
    // Closing leaves a file it could not read in full alone; here the user decides.
    if (!FConfiguration->FPanel->settings().AutoSave || file.rejected()) {
        const MessageBoxes::Answer answer =
            MessageBoxes::show({MessageBoxes::Kind::Confirmation,
                                tr("The panel has changes that are not saved to %1. Save them before %2 is loaded?")
                                    .arg(file.fileName(), next),
                                {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No, MessageBoxes::Answer::Cancel},
                                std::nullopt,
                                FConfiguration});
        if (answer != MessageBoxes::Answer::Yes)
            return answer == MessageBoxes::Answer::No;
    }
    return saveAtClose();
}

void TfrmMain::logFileEvent(bool error, const QString &text)
{
    FSession.logFileEvent(error, text);
}

void TfrmMain::reportFileError(const QString &text)
{
    document().report(text);
}

void TfrmMain::showFileError(const QString &text)
{
    // Nobody is there to answer a box when a session or service manager ends the run.
    if (FSessionEnding) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    MessageBoxes::showError(this, text);
}

void TfrmMain::LoadAndApplyConfigurationFile()
{
    document().store().Clear();
    LoadConfigurationFile();
    ApplyComponentConfigurations();
    ApplyConfiguration();
}
