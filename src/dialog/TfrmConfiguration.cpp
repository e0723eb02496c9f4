#include "TfrmConfiguration.h"

#include "ArxXInifile.h"
#include "ButtonPanelView.h"
#include "ColorField.h"
#include "ConfigurationDocument.h"
#include "ConfigurationHost.h"
#include "Dock.h"
#include "ErrorGuard.h"
#include "FontText.h"
#include "LinesView.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "MqttBridge.h"
#include "MqttBridgeBox.h"
#include "OrvaneComponents.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "PanelSettings.h"
#include "RemoteCommands.h"
#include "SettingControls.h"
#include "TColorDialog.h"
#include "TFileDialog.h"
#include "TFontDialog.h"
#include "TFrameAbout.h"
#include "TLimitsPage.h"
#include "TNexoCmdProtocol5X.h"
#include "TNexoCmdProtocol5XPage.h"
#include "TNumira.h"
#include "TPanel.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TValueListEditor.h"
#include "TVersionInfoView.h"
#include "TfrmTrend.h"
#include "WebView.h"
#include "WebViewBox.h"
#include "RecorderBox.h"
#include "Recorder.h"
#include "WindowOptions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The caption is translated text, while the object name stays the same in every language, so code
// and style rules can find the page by it.
QWidget *newPage(QTabWidget *pages, const QString &objectName, const QString &caption)
{
    auto *page = new QWidget(pages);
    page->setObjectName(objectName);
    pages->addTab(page, caption);
    return page;
}

// The page's controls go on the widget returned, inside a scroll area: a page
// taller than the dialog scrolls instead of making the dialog taller than the screen.
QWidget *scrolledContent(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    content->setObjectName(page->objectName() + QStringLiteral("Content"));
    scroll->setWidget(content);
    layout->addWidget(scroll);
    return content;
}

QTabWidget *newPageControl(QWidget *parent, const QString &objectName, int tabWidth)
{
    auto *pages = new QTabWidget(parent);
    pages->setObjectName(objectName);
    // The minimum width is given 16 pixels below the wanted tab width: 80 becomes 64px and 130
    // becomes 114px. A style sheet also reaches tab bars nested in the pages, so an inner page
    // control needs its own sheet to override the outer one's width.
    pages->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: %1px; }").arg(tabWidth - 16));
    return pages;
}

QCheckBox *newCheckBox(QWidget *parent, const QString &objectName, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(objectName);
    return box;
}

QPushButton *newButton(QWidget *parent, const QString &objectName, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    return button;
}

QLineEdit *newEdit(QWidget *parent, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

QGroupBox *newGroupBox(QWidget *parent, const QString &objectName, const QString &caption, int height)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(objectName);
    box->setFixedHeight(height);
    return box;
}

// One row of a group box: a label, an edit stretching with the dialog and its
// up-down at the right edge.
TUpDown *addUpDownRow(QGridLayout *grid, const QString &label, QLineEdit *&edit, const QString &editName,
                      const QString &upDownName, int formValue)
{
    QWidget *parent = grid->parentWidget();
    const int row = grid->rowCount();
    edit = newEdit(parent, editName);
    auto *upDown = new TUpDown(edit, parent);
    upDown->setObjectName(upDownName);
    upDown->setPosition(formValue);
    auto *caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(upDown, row, 2);
    return upDown;
}

// A read-only display of the current value and its "Set" button.
QPushButton *addSetRow(QGridLayout *grid, const QString &label, QLineEdit *&display, const QString &displayName,
                       const QString &buttonName)
{
    QWidget *parent = grid->parentWidget();
    const int row = grid->rowCount();
    display = newEdit(parent, displayName);
    display->setEnabled(false);
    auto *button = newButton(parent, buttonName, QObject::tr("Set"));
    // The display cannot take the focus: the label's letter goes to its button.
    auto *caption = new QLabel(label, parent);
    caption->setBuddy(button);
    grid->addWidget(caption, row, 0);
    grid->addWidget(display, row, 1);
    grid->addWidget(button, row, 2);
    return button;
}

QGridLayout *newGrid(QGroupBox *box)
{
    auto *grid = new QGridLayout(box);
    // The middle column takes the spare width, so the edits grow with the dialog while labels,
    // up-downs and "Set" buttons keep their own size.
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(2);
    return grid;
}

} // namespace

TfrmConfiguration::TfrmConfiguration(PanelSession &session, ConfigurationHost *host)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FSession(session)
    , FHost(host)
{
    FPanel = &session.model();
    NexoCmdProtocol5X = &session.protocol();
    FMqtt = &session.mqtt();
    setObjectName(QStringLiteral("frmConfiguration"));
    setWindowTitle(tr("Configuration"));
    setModal(false);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    PageControl = newPageControl(this, QStringLiteral("PageControl"), 80);
    layout->addWidget(PageControl);

    buildGeneralPage();
    buildValuesPage();
    buildButtonsPage();
    buildCommunicationPage();
    buildRecorderPage();
    buildAboutPage();
    buildDialogs();
    connectHandlers();
    connectPageKeys();
    // Enter in a field ends the edit there: no button of the dialog is its default,
    // or Enter would ask to revert or load a file out of nowhere.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // Wide enough for every column of the limits grid; the pages scroll below that.
    resize(std::max(477, sizeHint().width()), 513);
}

TfrmConfiguration::~TfrmConfiguration()
{
    // The remote commands outlive the dialog (they are the session's): their errors no longer reach it.
    FSession.commands().setErrorHandler({});
    FSession.document().removeSections(this);
}

void TfrmConfiguration::buildGeneralPage()
{
    GeneralTabSheet = newPage(PageControl, QStringLiteral("GeneralTabSheet"), tr("General"));
    QWidget *content = scrolledContent(GeneralTabSheet);
    auto *page = new QVBoxLayout(content);

    // Which file the panel is, and whether it still holds what the panel shows.
    FileGroupBox = new QGroupBox(tr("Configuration file"), content);
    FileGroupBox->setObjectName(QStringLiteral("FileGroupBox"));
    auto *file = new QGridLayout(FileGroupBox);
    file->setColumnStretch(1, 1);
    file->setVerticalSpacing(2);
    ConfigFileEdit = newEdit(FileGroupBox, QStringLiteral("ConfigFileEdit"));
    ConfigFileEdit->setReadOnly(true);
    ModifiedLabel = new QLabel(FileGroupBox);
    ModifiedLabel->setObjectName(QStringLiteral("ModifiedLabel"));
    btnRevertARX = newButton(FileGroupBox, QStringLiteral("btnRevertARX"), tr("&Revert to file"));
    btnRevertARX->setEnabled(false);
    auto *fileLabel = new QLabel(tr("&File:"), FileGroupBox);
    fileLabel->setBuddy(ConfigFileEdit);
    file->addWidget(fileLabel, 0, 0);
    file->addWidget(ConfigFileEdit, 0, 1, 1, 2);
    file->addWidget(ModifiedLabel, 1, 0, 1, 2);
    file->addWidget(btnRevertARX, 1, 2);
    page->addWidget(FileGroupBox);

    GroupBox8 = newGroupBox(content, QStringLiteral("GroupBox8"), tr("General"), 145);
    auto *general = new QGridLayout(GroupBox8);
    general->setColumnStretch(0, 1);
    general->setVerticalSpacing(2);
    ConfirmCloseCheckBox = newCheckBox(GroupBox8, QStringLiteral("ConfirmCloseCheckBox"), tr("&Confirm close"));
    AutoSaveCheckBox = newCheckBox(GroupBox8, QStringLiteral("AutoSaveCheckBox"),
                                   tr("Always &save state when closing application"));
    SendUnknownCmdCheckBox = newCheckBox(GroupBox8, QStringLiteral("SendUnknownCmdCheckBox"),
                                         tr("Send response to &unknown command"));
    SendSetValueOKCheckBox = newCheckBox(GroupBox8, QStringLiteral("SendSetValueOKCheckBox"),
                                         tr("Send response to correct Set&Value commands"));
    TopmostCheckBox = newCheckBox(GroupBox8, QStringLiteral("TopmostCheckBox"), tr("&Topmost"));
    btnLoadARX = newButton(GroupBox8, QStringLiteral("btnLoadARX"), tr("&Load ARX..."));
    btnSaveARX = newButton(GroupBox8, QStringLiteral("btnSaveARX"), tr("Save &ARX..."));
    general->addWidget(ConfirmCloseCheckBox, 0, 0);
    general->addWidget(btnLoadARX, 0, 1);
    general->addWidget(AutoSaveCheckBox, 1, 0);
    general->addWidget(btnSaveARX, 1, 1);
    general->addWidget(SendUnknownCmdCheckBox, 2, 0);
    general->addWidget(SendSetValueOKCheckBox, 3, 0);
    general->addWidget(TopmostCheckBox, 4, 0);
    page->addWidget(GroupBox8);

    GroupBox7 = newGroupBox(content, QStringLiteral("GroupBox7"), tr("Title"), 121);
    auto *title = newGrid(GroupBox7);
    EnableTitleCheckBox = newCheckBox(GroupBox7, QStringLiteral("EnableTitleCheckBox"), tr("Enable t&itle"));
    EnableWindowTitleCheckBox = newCheckBox(GroupBox7, QStringLiteral("EnableWindowTitleCheckBox"),
                                            tr("Enable &window title"));
    TitleEdit = newEdit(GroupBox7, QStringLiteral("TitleEdit"));
    WindowTitleEdit = newEdit(GroupBox7, QStringLiteral("WindowTitleEdit"));
    title->addWidget(EnableTitleCheckBox, 0, 0, 1, 2);
    title->addWidget(EnableWindowTitleCheckBox, 1, 0, 1, 2);
    auto *titleLabel = new QLabel(tr("Caption - Titl&e:"), GroupBox7);
    titleLabel->setBuddy(TitleEdit);
    auto *windowTitleLabel = new QLabel(tr("Wi&ndow title:"), GroupBox7);
    windowTitleLabel->setBuddy(WindowTitleEdit);
    title->addWidget(titleLabel, 2, 0);
    title->addWidget(TitleEdit, 2, 1);
    title->addWidget(windowTitleLabel, 3, 0);
    title->addWidget(WindowTitleEdit, 3, 1);
    page->addWidget(GroupBox7);
    page->addStretch(1);

    // Row by row, as the page reads, not in the order the controls were made.
    const QList<QWidget *>
        order{ConfigFileEdit,   btnRevertARX,        ConfirmCloseCheckBox,      btnLoadARX,
              AutoSaveCheckBox, btnSaveARX,          SendUnknownCmdCheckBox,    SendSetValueOKCheckBox,
              TopmostCheckBox,  EnableTitleCheckBox, EnableWindowTitleCheckBox, TitleEdit,
              WindowTitleEdit};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfrmConfiguration::buildValuesPage()
{
    PanelTabSheet = newPage(PageControl, QStringLiteral("PanelTabSheet"), tr("Values"));
    auto *outer = new QVBoxLayout(PanelTabSheet);
    PanelPageControl = newPageControl(PanelTabSheet, QStringLiteral("PanelPageControl"), 130);
    outer->addWidget(PanelPageControl);

    LinesPosTabSheet = newPage(PanelPageControl, QStringLiteral("LinesPosTabSheet"), tr("Lines"));
    QWidget *lines = scrolledContent(LinesPosTabSheet);
    auto *page = new QVBoxLayout(lines);

    PositionsGroupBox = newGroupBox(lines, QStringLiteral("PositionsGroupBox"), tr("Positions"), 225);
    QGridLayout *grid = newGrid(PositionsGroupBox);
    MarginAboveTitleUpDown = addUpDownRow(grid, tr("Margin &above title:"), MarginAboveTitleEdit,
                                          QStringLiteral("MarginAboveTitleEdit"),
                                          QStringLiteral("MarginAboveTitleUpDown"), 10);
    MarginBelowTitleUpDown = addUpDownRow(grid, tr("Margin &below title:"), MarginBelowTitleEdit,
                                          QStringLiteral("MarginBelowTitleEdit"),
                                          QStringLiteral("MarginBelowTitleUpDown"), 20);
    MargCaptionUpDown = addUpDownRow(grid, tr("&Margin - Captions:"), MargCaptionEdit,
                                     QStringLiteral("MargCaptionEdit"), QStringLiteral("MargCaptionUpDown"), 0);
    PosFirstCaptionUpDown = addUpDownRow(grid, tr("Position - &First Caption:"), PosFirstCaptionEdit,
                                         QStringLiteral("PosFirstCaptionEdit"), QStringLiteral("PosFirstCaptionUpDown"),
                                         0);
    LineDistanceUpDown = addUpDownRow(grid, tr("Line &height:"), LineDistanseEdit, QStringLiteral("LineDistanseEdit"),
                                      QStringLiteral("LineDistanceUpDown"), 70);
    NoOfLinesUpDown = addUpDownRow(grid, tr("&Number of lines:"), NoOfLinesEdit, QStringLiteral("NoOfLinesEdit"),
                                   QStringLiteral("NoOfLinesUpDown"), 0);
    PosCaptionsUpDown = addUpDownRow(grid, tr("Position - &Captions:"), PosCaptionsEdit,
                                     QStringLiteral("PosCaptionsEdit"), QStringLiteral("PosCaptionsUpDown"), 0);
    PosValuesUpDown = addUpDownRow(grid, tr("Position - &Values:"), PosValuesEdit, QStringLiteral("PosValuesEdit"),
                                   QStringLiteral("PosValuesUpDown"), 250);
    page->addWidget(PositionsGroupBox);

    FontsGroupBox = newGroupBox(lines, QStringLiteral("FontsGroupBox"), tr("Fonts and colors"), 96);
    grid = newGrid(FontsGroupBox);
    btnSetTitleFont = addSetRow(grid, tr("&Title:"), TitleFontEdit, QStringLiteral("TitleFontEdit"),
                                QStringLiteral("btnSetTitleFont"));
    btnSetLinesFont = addSetRow(grid, tr("&Lines:"), LinesFontEdit, QStringLiteral("LinesFontEdit"),
                                QStringLiteral("btnSetLinesFont"));
    btnSetBackgroundColor = ColorField::addRow(grid, tr("Bac&kground color:"), BackgroundColorEdit,
                                               QStringLiteral("BackgroundColorEdit"),
                                               QStringLiteral("btnSetBackgroundColor"));
    page->addWidget(FontsGroupBox);

    ValueListEditor = new TValueListEditor(LinesPosTabSheet, &FPanel->values());
    ValueListEditor->setObjectName(QStringLiteral("ValueListEditor"));
    page->addStretch(1);

    CaptionsTabSheet = newPage(PanelPageControl, QStringLiteral("CaptionsTabSheet"), tr("Captions and Dimensions"));
    CaptionsTabulon = new TTabulon2(&FSession.lists().captions(), CaptionsTabSheet);
    CaptionsTabulon->setObjectName(QStringLiteral("CaptionsTabulon"));
    CaptionsTabulon->setColumnTitles(tr("Caption"), tr("Dimension"));
    (new QVBoxLayout(CaptionsTabSheet))->addWidget(CaptionsTabulon);

    FormatStringsTabSheet = newPage(PanelPageControl, QStringLiteral("FormatStringsTabSheet"), tr("Format strings"));
    FormatStringsTabulon = new TTabulon2(&FSession.lists().formatStrings(), FormatStringsTabSheet);
    FormatStringsTabulon->setObjectName(QStringLiteral("FormatStringsTabulon"));
    FormatStringsTabulon->setColumnTitles(tr("Caption"), tr("Format string"));
    (new QVBoxLayout(FormatStringsTabSheet))->addWidget(FormatStringsTabulon);

    LimitsTabSheet = newPage(PanelPageControl, QStringLiteral("LimitsTabSheet"), tr("Limits and trends"));
    LimitsPage = new TLimitsPage(FPanel, LimitsTabSheet);
    LimitsPage->setObjectName(QStringLiteral("LimitsPage"));
    (new QVBoxLayout(LimitsTabSheet))->addWidget(LimitsPage);
}

void TfrmConfiguration::buildButtonsPage()
{
    ButtonsTabSheet = newPage(PageControl, QStringLiteral("ButtonsTabSheet"), tr("Buttons"));
    auto *outer = new QVBoxLayout(ButtonsTabSheet);
    ButtonsPageControl = newPageControl(ButtonsTabSheet, QStringLiteral("ButtonsPageControl"), 130);
    outer->addWidget(ButtonsPageControl);

    PositoningTabSheet = newPage(ButtonsPageControl, QStringLiteral("PositoningTabSheet"), tr("Layout"));
    QWidget *layoutPage = scrolledContent(PositoningTabSheet);
    auto *page = new QVBoxLayout(layoutPage);
    ButtonsGroupBox = newGroupBox(layoutPage, QStringLiteral("ButtonsGroupBox"), tr("Buttons"), 241);
    QGridLayout *grid = newGrid(ButtonsGroupBox);
    ShowBtnsCheckBox = newCheckBox(ButtonsGroupBox, QStringLiteral("ShowBtnsCheckBox"), tr("&Show button panel"));
    grid->addWidget(ShowBtnsCheckBox, 0, 0, 1, 3);
    PanelPosComboBox = new QComboBox(ButtonsGroupBox);
    PanelPosComboBox->setObjectName(QStringLiteral("PanelPosComboBox"));
    PanelPosComboBox->addItems({tr("Left"), tr("Right"), tr("Top"), tr("Bottom")});
    // The form selects nothing; the dialog's creation selects "Left".
    PanelPosComboBox->setCurrentIndex(-1);
    auto *sideLabel = new QLabel(tr("Buttons &position:"), ButtonsGroupBox);
    sideLabel->setBuddy(PanelPosComboBox);
    grid->addWidget(sideLabel, 1, 0);
    grid->addWidget(PanelPosComboBox, 1, 1, 1, 2);
    WHUpDown = addUpDownRow(grid, tr("Panel &width / height:"), PanelWHEdit, QStringLiteral("PanelWHEdit"),
                            QStringLiteral("WHUpDown"), 0);
    NoOfButtonsUpDown = addUpDownRow(grid, tr("&Number of buttons:"), NoOfButtonsEdit,
                                     QStringLiteral("NoOfButtonsEdit"), QStringLiteral("NoOfButtonsUpDown"), 0);
    PosFirstBtnUpDown = addUpDownRow(grid, tr("Position - &first button:"), PosFirstBtnEdit,
                                     QStringLiteral("PosFirstBtnEdit"), QStringLiteral("PosFirstBtnUpDown"), 10);
    ButtonSpacingUpDown = addUpDownRow(grid, tr("Spa&cing:"), ButtonSpacingEdit, QStringLiteral("ButtonSpacingEdit"),
                                       QStringLiteral("ButtonSpacingUpDown"), 2);
    ButtonHeightUpDown = addUpDownRow(grid, tr("Button &height:"), ButtonHeightEdit, QStringLiteral("ButtonHeightEdit"),
                                      QStringLiteral("ButtonHeightUpDown"), 22);
    ButtonWidthUpDown = addUpDownRow(grid, tr("Button wi&dth:"), ButtonWidthEdit, QStringLiteral("ButtonWidthEdit"),
                                     QStringLiteral("ButtonWidthUpDown"), 70);
    btnSetButtonFonts = addSetRow(grid, tr("F&ont:"), ButtonFontsEdit, QStringLiteral("ButtonFontsEdit"),
                                  QStringLiteral("btnSetButtonFonts"));
    page->addWidget(ButtonsGroupBox);
    page->addStretch(1);

    CaptionsCommandsTabSheet = newPage(ButtonsPageControl, QStringLiteral("CaptionsCommandsTabSheet"),
                                       tr("Captions and Commands"));
    ButtonsTabulon = new TTabulon2(&FSession.lists().buttons(), CaptionsCommandsTabSheet);
    ButtonsTabulon->setObjectName(QStringLiteral("ButtonsTabulon"));
    ButtonsTabulon->setColumnTitles(tr("Caption"), tr("Command"));
    auto *captions = new QVBoxLayout(CaptionsCommandsTabSheet);
    captions->addWidget(ButtonsTabulon, 1);
    auto *askLabel = new QLabel(tr("Ask before sending (for buttons such as an emergency stop):"),
                                CaptionsCommandsTabSheet);
    AskBeforeSendingList = new QListWidget(CaptionsCommandsTabSheet);
    AskBeforeSendingList->setObjectName(QStringLiteral("AskBeforeSendingList"));
    AskBeforeSendingList->setMaximumHeight(90);
    askLabel->setBuddy(AskBeforeSendingList);
    captions->addWidget(askLabel);
    captions->addWidget(AskBeforeSendingList);
}

void TfrmConfiguration::buildCommunicationPage()
{
    CommunicationTabSheet = newPage(PageControl, QStringLiteral("CommunicationTabSheet"), tr("Communication"));
    // The event log and the broker's settings each have a page: stacked, they were
    // taller than a small screen.
    auto *outer = new QVBoxLayout(CommunicationTabSheet);
    CommunicationPageControl = newPageControl(CommunicationTabSheet, QStringLiteral("CommunicationPageControl"), 130);
    outer->addWidget(CommunicationPageControl);
    ProtocolTabSheet = newPage(CommunicationPageControl, QStringLiteral("ProtocolTabSheet"), tr("Protocol"));
    auto *protocol = new QVBoxLayout(scrolledContent(ProtocolTabSheet));
    protocol->setContentsMargins(0, 0, 0, 0);
    NexoCmdProtocol5XPage = new TNexoCmdProtocol5XPage(NexoCmdProtocol5X, ProtocolTabSheet);
    NexoCmdProtocol5XPage->setObjectName(QStringLiteral("NexoCmdProtocol5X"));
    protocol->addWidget(NexoCmdProtocol5XPage, 1);
    MqttTabSheet = newPage(CommunicationPageControl, QStringLiteral("MqttTabSheet"), tr("MQTT"));
    auto *mqtt = new QVBoxLayout(scrolledContent(MqttTabSheet));
    MqttGroupBox = new MqttBridgeBox(FMqtt, MqttTabSheet);
    mqtt->addWidget(MqttGroupBox);
    mqtt->addStretch(1);
    buildWebTab();
}

void TfrmConfiguration::buildWebTab()
{
    WebTabSheet = newPage(CommunicationPageControl, QStringLiteral("WebTabSheet"), tr("Web"));
    auto *web = new QVBoxLayout(scrolledContent(WebTabSheet));
    WebGroupBox = new WebViewBox(WebTabSheet);
    web->addWidget(WebGroupBox);
    web->addStretch(1);
}

void TfrmConfiguration::setWebView(WebView *view)
{
    WebGroupBox->setView(view);
    // Its settings are saved in the file, as the MQTT bridge's are.
    if (view)
        connect(view, &WebView::settingsChanged, this, [this] { ScheduleFileStateCheck(); });
}

void TfrmConfiguration::buildRecorderPage()
{
    RecorderTabSheet = newPage(PageControl, QStringLiteral("RecorderTabSheet"), tr("Recorder"));
    auto *page = new QVBoxLayout(scrolledContent(RecorderTabSheet));
    RecorderGroupBox = new RecorderBox(RecorderTabSheet);
    page->addWidget(RecorderGroupBox);
    page->addStretch(1);
    // Its settings are saved in the file.
    connect(RecorderGroupBox, &RecorderBox::settingsChanged, this, [this] { ScheduleFileStateCheck(); });
}

void TfrmConfiguration::setRecorder(Recorder *recorder)
{
    RecorderGroupBox->setRecorder(recorder);
}

void TfrmConfiguration::buildAboutPage()
{
    AboutTabSheet = newPage(PageControl, QStringLiteral("AboutTabSheet"), tr("About"));
    AboutPanel = new TPanel(AboutTabSheet);
    AboutPanel->setObjectName(QStringLiteral("AboutPanel"));
    AboutPanel->resize(AboutPanel->width(), 209);
    Dock::setAlign(AboutPanel, TAlign::Top);

    FrameAbout = new TFrameAbout(AboutPanel);
    FrameAbout->setObjectName(QStringLiteral("FrameAbout"));
    FrameAbout->resize(313, FrameAbout->height());
    FrameAbout->setWebLink(TFrameAbout::webAddress());
    Dock::setAlign(FrameAbout, TAlign::Left);

    AboutFileLabel = new QLabel(AboutTabSheet);
    AboutFileLabel->setObjectName(QStringLiteral("AboutFileLabel"));
    AboutFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AboutFileLabel->setContentsMargins(4, 2, 4, 2);
    AboutFileLabel->resize(AboutFileLabel->width(), AboutFileLabel->sizeHint().height());
    Dock::setAlign(AboutFileLabel, TAlign::Bottom);

    VersionInfoView = new TVersionInfoView(AboutTabSheet);
    VersionInfoView->setObjectName(QStringLiteral("VersionInfoView"));
    VersionInfoView->setCaption(tr("Module information"));
    Dock::setAlign(VersionInfoView, TAlign::Client);
}

void TfrmConfiguration::buildDialogs()
{
    const QString arxFilter = tr("ARX files (*.arx)");
    OpenDialog = new TFileDialog(this, tr("Load ARX"), arxFilter, [](QFileDialog &d) {
        d.setAcceptMode(QFileDialog::AcceptOpen);
        // A name that does not exist yet is accepted: the panel then starts from the
        // defaults, and the next save creates that file.
        d.setFileMode(QFileDialog::AnyFile);
    });
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    SaveDialog = new TFileDialog(this, tr("Save ARX"), arxFilter, [](QFileDialog &d) {
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
        // A name typed without a suffix gets ".arx", so that Load ARX lists the file.
        d.setDefaultSuffix(QStringLiteral("arx"));
    });
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));

    TitleFontDialog = new TFontDialog(this);
    TitleFontDialog->setObjectName(QStringLiteral("TitleFontDialog"));
    LinesFontDialog = new TFontDialog(this);
    LinesFontDialog->setObjectName(QStringLiteral("LinesFontDialog"));
    ButtonFontDialog = new TFontDialog(this);
    ButtonFontDialog->setObjectName(QStringLiteral("ButtonFontDialog"));
    ColorDialog = new TColorDialog(this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    LimitsPage->setColorDialog(ColorDialog);
    LimitsPage->setAlarms(&FSession.alarms());
}

void TfrmConfiguration::connectHandlers()
{
    connectSettingControls();
    connectLineHandlers();
    connectLimitHandlers();
    connectButtonHandlers();
    connectButtonOptionHandlers();
    connectAppearanceHandlers();
    connectProtocolHandlers();
    connectFileHandlers();
}

void TfrmConfiguration::connectPageKeys()
{
    // Shortcuts of the whole dialog, so an inner page's tabs or a grid do not take the keys first.
    const struct
    {
        QKeyCombination key;
        int step;
    } keys[] = {{Qt::CTRL | Qt::Key_Tab, 1},
                {Qt::CTRL | Qt::Key_PageDown, 1},
                {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
                {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
                {Qt::CTRL | Qt::Key_PageUp, -1}};
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(QKeySequence(k.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int step = k.step;
        connect(shortcut, &QShortcut::activated, this, [this, step] { TurnPage(step); });
    }
}

void TfrmConfiguration::TurnPage(int step)
{
    const int count = PageControl->count();
    PageControl->setCurrentIndex((PageControl->currentIndex() + step + count) % count);
}

void TfrmConfiguration::FormCreate()
{
    PageControl->setCurrentWidget(GeneralTabSheet);
    PanelPageControl->setCurrentWidget(LinesPosTabSheet);
    ButtonsPageControl->setCurrentWidget(PositoningTabSheet);
    CommunicationPageControl->setCurrentWidget(ProtocolTabSheet);
    ClearValues();
    PanelPosComboBox->setCurrentIndex(0);
    if (!FSession.document().store().GetXml().isEmpty())
        FHost->ApplyConfiguration();
    fillModuleList();
}

void TfrmConfiguration::FormClose()
{
    ClearValues();
}

// QDialog sends Escape here, and so does its default close handling. FormClose therefore runs
// first, before the window is hidden, and both ways of leaving get the same clean-up.
void TfrmConfiguration::reject()
{
    FormClose();
    QDialog::reject();
}

namespace {

// rect moved by the least into area, its top-left corner first.
QRect keptIn(QRect rect, const QRect &area)
{
    rect.moveLeft(std::max(area.left(), std::min(rect.left(), area.right() - rect.width() + 1)));
    rect.moveTop(std::max(area.top(), std::min(rect.top(), area.bottom() - rect.height() + 1)));
    return rect;
}

// Beside the main window, so that every edit shows on it at once: right, else
// left, else below, wherever the screen has room for the whole dialog. Kept on
// the screen, a place without that room would cover the main window.
std::optional<QRect> besideMain(const QRect &main, QSize size, const QRect &area)
{
    const QPoint corners[] = {{main.right() + 1, main.top()},
                              {main.left() - size.width(), main.top()},
                              {main.left(), main.bottom() + 1}};
    for (const QPoint &corner : corners) {
        const QRect placed = keptIn(QRect(corner, size), area);
        if (!placed.intersects(main) && area.contains(placed))
            return placed;
    }
    return std::nullopt;
}

} // namespace

QWidget *TfrmConfiguration::mainWindow() const
{
    return FHost ? FHost->hostWindow() : nullptr;
}

QPoint TfrmConfiguration::openingPlace()
{
    // The size the layout will give the dialog, before it is placed by it.
    if (layout())
        layout()->activate();
    QRect placed = frameGeometry();
    const QScreen *screen = mainWindow()->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(placed.topLeft(), placed.size());
    if (FUserPlace) {
        placed.moveTopLeft(*FUserPlace);
    } else if (const std::optional<QRect> beside = besideMain(mainWindow()->frameGeometry(), placed.size(), area)) {
        placed = *beside;
    } else if (FLastPlace) {
        placed.moveTopLeft(*FLastPlace);
    } else {
        placed.moveCenter(mainWindow()->frameGeometry().center());
    }
    return keptIn(placed, area).topLeft();
}

void TfrmConfiguration::setVisible(bool visible)
{
    if (visible && !isVisible() && FHost) {
        FPlacedAt = openingPlace();
        move(FPlacedAt);
    } else if (!visible && isVisible()) {
        // A window manager may nudge a window it maps; a move further than that is the user's.
        FLastPlace = pos();
        if ((*FLastPlace - FPlacedAt).manhattanLength() > 16)
            FUserPlace = FLastPlace;
    }
    const bool opening = visible && !isVisible();
    QDialog::setVisible(visible);
    if (opening && FHost) {
        showFileName();
        ScheduleFileStateCheck();
    }
}

void TfrmConfiguration::SetConfigFileName(const QString &FileName)
{
    FSession.document().setFileName(FileName);
    PageControl->setCurrentWidget(GeneralTabSheet);
    showFileName();
}

// Command buttons. The main window's view draws them from the model; the
// dialog's controls write the model through their setting bindings.

void TfrmConfiguration::ArrangeButtons()
{
    FHost->buttons()->arrange();
}

void TfrmConfiguration::ResizeButtons()
{
    FHost->buttons()->resizeButtons();
}

void TfrmConfiguration::ApplyShowButtons()
{
    FHost->buttons()->showPanel();
}

void TfrmConfiguration::ApplyButtonCaptions()
{
    FSession.lists().applyButtonCaptions();
}

void TfrmConfiguration::ShowButton(int Index)
{
    FHost->buttons()->showButton(Index);
}

void TfrmConfiguration::ButtonCLickEvent(TCommandButton *Sender)
{
    FHost->buttons()->click(Sender);
}

void TfrmConfiguration::PressButton(int Number)
{
    FHost->buttons()->press(Number);
}

bool TfrmConfiguration::ConfirmButtonCommand(const TCommandButton *Sender)
{
    return FHost->buttons()->confirm(Sender);
}

// The setting of an emptied or unreadable edit keeps the last number the edit
// held (heldBy below); reading the position here makes the
// number typed now that last one, as the layout's reads of the edits did.
void TfrmConfiguration::WidthHeightEditChange()
{
    WHUpDown->Position();
}

void TfrmConfiguration::PosFirstBtnEditChange()
{
    PosFirstBtnUpDown->Position();
}

void TfrmConfiguration::ButtonSpacingEditChange()
{
    ButtonSpacingUpDown->Position();
}

void TfrmConfiguration::ButtonHeightEditChange()
{
    ButtonHeightUpDown->Position();
    ButtonWidthUpDown->Position();
}

void TfrmConfiguration::NoOfButtonsUpDownClick()
{
    // Typing a count changes nothing until an arrow is pressed (or the entry is applied).
    if (FPanel->settings().NoOfButtons == FPanel->buttonCount())
        return;
    try {
        FPanel->setButtonCount(FPanel->settings().NoOfButtons);
        ApplyButtonCaptions();
    } catch (...) {
        // A failed rebuild leaves the dialog usable; what was done before stays.
    }
}

void TfrmConfiguration::ButtonCaptionsTabulonUserChange()
{
    guarded(this, [this] { ApplyButtonCaptions(); });
}

void TfrmConfiguration::connectButtonHandlers()
{
    connect(PanelWHEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::WidthHeightEditChange);
    connect(NoOfButtonsUpDown, &TUpDown::Click, this, &TfrmConfiguration::NoOfButtonsUpDownClick);
    connect(PosFirstBtnEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosFirstBtnEditChange);
    connect(ButtonSpacingEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::ButtonSpacingEditChange);
    connect(ButtonHeightEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::ButtonHeightEditChange);
    connect(ButtonWidthEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::ButtonHeightEditChange);
    connect(ButtonsTabulon, &TTabulon2::OnItemChange, this, &TfrmConfiguration::ButtonCaptionsTabulonUserChange);
}

// The About page's list of component modules.

void TfrmConfiguration::fillModuleList()
{
    for (const OrvaneComponent &component : OrvaneComponents)
        VersionInfoView->AddModule(component.classId, component.name.toString());
}

// Fonts, colours and window options.

namespace {

// The size in points of a font that may have been given in pixels.
int pointsOf(const QFont &f, const QWidget *widget)
{
    if (f.pointSize() > 0)
        return f.pointSize();
    return int(std::lround(f.pixelSize() * 72.0 / std::max(1, widget->logicalDpiY())));
}

} // namespace

void TfrmConfiguration::SetTitleFont(const QString &Name, int Size, TColor Color)
{
    FPanel->setTitleFont({Name, Size, Color});
}

void TfrmConfiguration::SetLinesFont(const QString &Name, int Size, TColor Color)
{
    FPanel->setLinesFont({Name, Size, Color});
}

void TfrmConfiguration::SetButtonFont(const QString &Name, int Size, TColor Color)
{
    FPanel->setButtonFont({Name, Size, Color});
}

void TfrmConfiguration::SetBackgroundColor(TColor Color)
{
    FPanel->setBackgroundColor(Color);
}

// The main window's title and lines follow the model's fonts by themselves.
void TfrmConfiguration::ShowTitleFont(const PanelFont &Font)
{
    TitleFontEdit->setText(FontText(Font.Name, Font.Size, Font.Color));
}

void TfrmConfiguration::ShowLinesFont(const PanelFont &Font)
{
    LinesFontEdit->setText(FontText(Font.Name, Font.Size, Font.Color));
}

void TfrmConfiguration::ShowButtonFont(const PanelFont &Font)
{
    // The buttons themselves are drawn by the main window's view (ButtonPanelView).
    ButtonFontsEdit->setText(FontText(Font.Name, Font.Size, Font.Color));
}

void TfrmConfiguration::ShowBackgroundColor(TColor Color)
{
    // The main window's title, lines and buttons follow the model's background by themselves.
    BackgroundColorEdit->setColor(Color);
}

void TfrmConfiguration::ApplyTopmost()
{
    WindowOptions::setTopmost(mainWindow(), FPanel->settings().Topmost);
}

void TfrmConfiguration::ApplyWindowTitle()
{
    WindowOptions::setSizeableBorder(mainWindow(), FPanel->settings().EnableWindowTitle);
}

void TfrmConfiguration::btnSetTitleFontClick()
{
    const QLabel *label = FHost->titleLabel();
    const QFont f = label->font();
    TitleFontDialog->setFontName(f.family());
    TitleFontDialog->setFontSize(pointsOf(f, label));
    TitleFontDialog->setFontColor(FPanel->titleFont().Color);
    TitleFontDialog->setSampleStyle(f);
    if (TitleFontDialog->execute())
        SetTitleFont(TitleFontDialog->FontName(), TitleFontDialog->FontSize(), TitleFontDialog->FontColor());
}

void TfrmConfiguration::btnSetLinesFontClick()
{
    const PanelFont &font = FPanel->linesFont();
    LinesFontDialog->setFontName(font.Name);
    LinesFontDialog->setFontSize(font.Size);
    LinesFontDialog->setFontColor(font.Color);
    if (LinesFontDialog->execute())
        SetLinesFont(LinesFontDialog->FontName(), LinesFontDialog->FontSize(), LinesFontDialog->FontColor());
}

void TfrmConfiguration::btnSetButtonsFontClick()
{
    const PanelFont &font = FPanel->buttonFont();
    ButtonFontDialog->setFontName(font.Name);
    ButtonFontDialog->setFontSize(font.Size);
    ButtonFontDialog->setFontColor(font.Color);
    if (ButtonFontDialog->execute())
        SetButtonFont(ButtonFontDialog->FontName(), ButtonFontDialog->FontSize(), ButtonFontDialog->FontColor());
}

void TfrmConfiguration::btnSetBackgroundColorClick()
{
    ColorDialog->setColor(FPanel->backgroundColor());
    if (ColorDialog->execute())
        SetBackgroundColor(ColorDialog->Color());
}

void TfrmConfiguration::TopmostCheckBoxClick()
{
    ApplyTopmost();
}

void TfrmConfiguration::EnableWindowTitleCheckBoxClick()
{
    ApplyWindowTitle();
}

void TfrmConfiguration::WindowTitleEditChange()
{
    FPanel->setWindowTitle(WindowTitleEdit->text());
}

void TfrmConfiguration::ShowWindowTitle(const QString &Title)
{
    WindowOptions::setTitle(mainWindow(), Title);
}

void TfrmConfiguration::connectAppearanceHandlers()
{
    connect(btnSetTitleFont, &QPushButton::clicked, this, &TfrmConfiguration::btnSetTitleFontClick);
    connect(btnSetLinesFont, &QPushButton::clicked, this, &TfrmConfiguration::btnSetLinesFontClick);
    connect(btnSetButtonFonts, &QPushButton::clicked, this, &TfrmConfiguration::btnSetButtonsFontClick);
    connect(btnSetBackgroundColor, &QPushButton::clicked, this, &TfrmConfiguration::btnSetBackgroundColorClick);
    connect(TopmostCheckBox, &QCheckBox::toggled, this, &TfrmConfiguration::TopmostCheckBoxClick);
    connect(EnableWindowTitleCheckBox, &QCheckBox::toggled, this, &TfrmConfiguration::EnableWindowTitleCheckBoxClick);
    connect(WindowTitleEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::WindowTitleEditChange);
    connect(FPanel, &PanelModel::windowTitleChanged, this, &TfrmConfiguration::ShowWindowTitle);
    connect(FPanel, &PanelModel::titleFontChanged, this, &TfrmConfiguration::ShowTitleFont);
    connect(FPanel, &PanelModel::linesFontChanged, this, &TfrmConfiguration::ShowLinesFont);
    connect(FPanel, &PanelModel::buttonFontChanged, this, &TfrmConfiguration::ShowButtonFont);
    connect(FPanel, &PanelModel::backgroundColorChanged, this, &TfrmConfiguration::ShowBackgroundColor);
    // The fields show the model from the start: a file that holds what the model
    // holds changes nothing.
    ShowTitleFont(FPanel->titleFont());
    ShowLinesFont(FPanel->linesFont());
    ShowButtonFont(FPanel->buttonFont());
    ShowBackgroundColor(FPanel->backgroundColor());
}

// Line contents: captions, dimensions, values and format strings. The session's
// lists give the model's lines their contents; the main window's lines show them.

void TfrmConfiguration::ApplyCaptions()
{
    FSession.lists().applyCaptions();
}

void TfrmConfiguration::ApplyFormatStrings()
{
    FSession.lists().applyFormatStrings();
}

TNumira *TfrmConfiguration::LineControl(int Index) const
{
    return FHost ? FHost->lines()->line(Index) : nullptr;
}

bool TfrmConfiguration::FindLineByCaption(const QString &Caption, TNumira *&Line) const
{
    const std::optional<int> i = FPanel->findLine(Caption);
    TNumira *nx = i ? LineControl(*i) : nullptr;
    if (!nx)
        return false;
    Line = nx;
    return true;
}

void TfrmConfiguration::TabulonUserChange()
{
    guarded(this, [this] {
        ApplyCaptions();
        ApplyFormatStrings();
    });
}

void TfrmConfiguration::FormatStringsTabulonUserChange()
{
    guarded(this, [this] { ApplyFormatStrings(); });
}

// Limits, stale values and trends: the session runs the stale timer and sends
// the alarm packets; the dialog opens the trend windows.

void TfrmConfiguration::CheckStaleLines()
{
    FSession.checkStaleLines();
}

void TfrmConfiguration::SendAlarmPacket(int Index, const QString &Text)
{
    FSession.commands().sendAlarmPacket(Index, Text);
}

TfrmTrend *TfrmConfiguration::OpenTrendWindow(int Index)
{
    if (Index < 0 || Index >= FPanel->lineCount())
        return nullptr;
    for (TfrmTrend *open : findChildren<TfrmTrend *>()) {
        if (open->line() == Index) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    // A window of the dialog; the model it reads is the session's, which outlives it.
    auto *window = new TfrmTrend(FPanel, Index, this);
    window->setRecordingSource([box = QPointer<RecorderBox>(RecorderGroupBox)] {
        const Recorder *recorder = box ? box->recorder() : nullptr;
        return recorder ? recorder->recordingFile() : QString();
    });
    window->show();
    return window;
}

void TfrmConfiguration::connectLimitHandlers()
{
    // The session runs the stale timer and sends the alarm packets.
    StaleTimer = FSession.staleTimer();
}

// Remote commands: the session's RemoteCommands does the work.

void TfrmConfiguration::NexoCmdProtocol2XPacketStart(const QString &Source)
{
    FSession.commands().packetStart(Source);
}

void TfrmConfiguration::NexoCmdProtocol2XCommand(const QString &Command)
{
    FSession.commands().command(Command);
}

void TfrmConfiguration::NexoCmdProtocol2XValue(const QString &Name, const QString &Value)
{
    FSession.commands().value(Name, Value);
}

void TfrmConfiguration::NexoCmdProtocol2XPacketEnd(const QString &Source)
{
    FSession.commands().packetEnd(Source);
}

bool TfrmConfiguration::NexoCmdProtocol2XPacket(const QString &Source, const QString &Packet, QChar Separator)
{
    return FSession.commands().packet(Source, Packet, Separator);
}

void TfrmConfiguration::ClearValues()
{
    FSession.commands().clearValues();
}

void TfrmConfiguration::ExecuteCommand(const QString &Source)
{
    FSession.commands().execute(Source);
}

void TfrmConfiguration::SendResponse(const QString &Destination, const QString &ResponseName, const QString &Parameters)
{
    FSession.commands().sendResponse(Destination, ResponseName, Parameters);
}

void TfrmConfiguration::SendAnswer(const QString &Destination, const QString &Body)
{
    FSession.commands().sendAnswer(Destination, Body);
}

void TfrmConfiguration::connectProtocolHandlers()
{
    // A command that fails while the dialog exists shows the standard error box over it.
    FSession.commands().setErrorHandler(
        [this](std::exception_ptr error) { guarded(this, [&] { std::rethrow_exception(error); }); });
}

// Which buttons ask before they send, kept in a configuration section of their own.

void TfrmConfiguration::ShowButtonOptions()
{
    const QSignalBlocker quiet(AskBeforeSendingList);
    const int count = FPanel->buttonCount();
    while (AskBeforeSendingList->count() > count)
        delete AskBeforeSendingList->takeItem(AskBeforeSendingList->count() - 1);
    while (AskBeforeSendingList->count() < count) {
        auto *item = new QListWidgetItem(AskBeforeSendingList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    }
    for (int i = 0; i < count; ++i) {
        QListWidgetItem *item = AskBeforeSendingList->item(i);
        const QString caption = FPanel->button(i).Caption;
        item->setText(caption.isEmpty() ? tr("Button %1").arg(i + 1) : tr("%1: %2").arg(i + 1).arg(caption));
        item->setCheckState(FPanel->buttonAsks(i) ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmConfiguration::connectButtonOptionHandlers()
{
    connect(AskBeforeSendingList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        FPanel->setButtonAsks(AskBeforeSendingList->row(item), item->checkState() == Qt::Checked);
    });
    connect(FPanel, &PanelModel::buttonCountChanged, this, &TfrmConfiguration::ShowButtonOptions);
    connect(FPanel, &PanelModel::buttonChanged, this, &TfrmConfiguration::ShowButtonOptions);
    connect(FPanel, &PanelModel::buttonAsksChanged, this, &TfrmConfiguration::ShowButtonOptions);
    ShowButtonOptions();
}

// Title area and value lines.

void TfrmConfiguration::LayoutLines()
{
    // Each number read becomes its up-down's last valid one, which an edit emptied
    // later keeps: the settings follow the edits by that number.
    for (TUpDown *upDown : {MarginAboveTitleUpDown, MarginBelowTitleUpDown, MargCaptionUpDown, PosFirstCaptionUpDown,
                            PosCaptionsUpDown, PosValuesUpDown})
        upDown->PositionOrLast();
    if (FHost)
        FHost->LayoutLines();
}

void TfrmConfiguration::EnableTitleCheckBoxClick()
{
    FPanel->setTitleShown(FPanel->settings().EnableTitle);
}

void TfrmConfiguration::TitleEditChange()
{
    FPanel->setTitle(TitleEdit->text());
}

void TfrmConfiguration::MarginAboveTitleEditChange()
{
    // Runs on an empty edit too: the pass takes the margin's last valid number.
    guarded(this, [this] { LayoutLines(); });
}

namespace {

// The other layout edits wait for a number while they are empty.
template<class Dialog>
void layoutUnlessEmpty(Dialog *d, const QLineEdit *edit)
{
    if (edit->text().isEmpty())
        return;
    guarded(d, [d] { d->LayoutLines(); });
}

} // namespace

void TfrmConfiguration::MarginBelowTitleEditChange()
{
    layoutUnlessEmpty(this, MarginBelowTitleEdit);
}
void TfrmConfiguration::MargCaptionEditChange()
{
    layoutUnlessEmpty(this, MargCaptionEdit);
}
void TfrmConfiguration::PosFirstCaptionEditChange()
{
    layoutUnlessEmpty(this, PosFirstCaptionEdit);
}
// Runs when the height is entered (Enter, leaving the field, an arrow), not at each key.
void TfrmConfiguration::LineDistanseEditChange()
{
    guarded(this, [this] { LayoutLines(); });
}
void TfrmConfiguration::PosCaptionsEditChange()
{
    layoutUnlessEmpty(this, PosCaptionsEdit);
}
void TfrmConfiguration::PosValuesEditChange()
{
    layoutUnlessEmpty(this, PosValuesEdit);
}

void TfrmConfiguration::NoOfLinesUpDownClick()
{
    try {
        if (FPanel->settings().NoOfLines != FPanel->lineCount())
            FHost->AdjustLineCount();
        FSession.lists().addCaptionRows();
        LayoutLines();
        ApplyCaptions();
        ApplyFormatStrings();
    } catch (...) {
        // A failed rebuild must leave the dialog usable; what was done stays.
    }
}

void TfrmConfiguration::connectLineHandlers()
{
    connect(MarginAboveTitleEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::MarginAboveTitleEditChange);
    connect(MarginBelowTitleEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::MarginBelowTitleEditChange);
    connect(MargCaptionEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::MargCaptionEditChange);
    connect(PosFirstCaptionEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosFirstCaptionEditChange);
    connect(LineDistanceUpDown, &TUpDown::Click, this, &TfrmConfiguration::LineDistanseEditChange);
    // The user enters no line height lower than the lines' text needs.
    const auto followLinesFont = [this] {
        LineDistanceUpDown->setInputMinimum(LinesView::minimumLineHeight(FPanel->linesFont()));
    };
    followLinesFont();
    connect(FPanel, &PanelModel::linesFontChanged, this, followLinesFont);
    connect(PosCaptionsEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosCaptionsEditChange);
    connect(PosValuesEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosValuesEditChange);
    connect(NoOfLinesUpDown, &TUpDown::Click, this, &TfrmConfiguration::NoOfLinesUpDownClick);
    connect(EnableTitleCheckBox, &QCheckBox::toggled, this, &TfrmConfiguration::EnableTitleCheckBoxClick);
    connect(TitleEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::TitleEditChange);
    connect(CaptionsTabulon, &TTabulon2::OnItemChange, this, &TfrmConfiguration::TabulonUserChange);
    connect(FormatStringsTabulon, &TTabulon2::OnItemChange, this, &TfrmConfiguration::FormatStringsTabulonUserChange);
}

// Moving the plain settings between the panel model's settings and the controls.

// A key left out of the switches below stops every build, not only the strict one.
#pragma GCC diagnostic error "-Wswitch"

namespace {

using Id = SettingId;

void show(QCheckBox *box, bool value)
{
    box->setChecked(value);
}

void show(TUpDown *upDown, qint32 value)
{
    upDown->setPosition(value);
}

// A side outside the list selects nothing; the setting then holds -1.
void show(QComboBox *box, qint32 value)
{
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
}

bool heldBy(const QCheckBox *box)
{
    return box->isChecked();
}

// What the screen uses: an edit holding no number keeps the last number it held,
// and the layout was built from that. Peeked, so that following the edit leaves
// the number an arrow on an emptied edit starts from as the layout's own reads
// leave it.
qint32 heldBy(const TUpDown *upDown)
{
    return upDown->peekPosition();
}

qint32 heldBy(const QComboBox *box)
{
    return box->currentIndex();
}

// The control's change as the user makes it: a click, an arrow, a key typed in the
// up-down's edit, another item chosen.
template<class Slot>
void onUserChange(QCheckBox *box, QObject *context, Slot slot)
{
    QObject::connect(box, &QCheckBox::toggled, context, slot);
}

template<class Slot>
void onUserChange(TUpDown *upDown, QObject *context, Slot slot)
{
    QObject::connect(upDown->associate(), &QLineEdit::textChanged, context, slot);
}

template<class Slot>
void onUserChange(QComboBox *box, QObject *context, Slot slot)
{
    QObject::connect(box, &QComboBox::currentIndexChanged, context, slot);
}

template<Id Key>
const typename SettingField<Key>::Type &field(const PanelModel *panel)
{
    return panel->settings().*SettingField<Key>::member;
}

// An up-down holds its key's range, so what it shows is what loading allows.
template<Id Key>
void takeRange(TUpDown *upDown)
{
    constexpr std::optional<SettingRange> range = settingRange(Key);
    static_assert(range.has_value(), "a key shown by an up-down has a range in ORVANE_SETTING_RANGES");
    upDown->setRange(range->min, range->max);
}

template<Id Key>
void takeRange(QWidget *)
{
}

// The setting takes what the control holds now, and every change of it after. The
// connection ends with the model, which the dialog made, and deletes, before its
// controls.
template<Id Key, class Control>
void bind(PanelModel *panel, Control *control)
{
    takeRange<Key>(control);
    panel->setSetting<Key>(heldBy(control));
    onUserChange(control, panel, [panel, control] { panel->setSetting<Key>(heldBy(control)); });
}

// The setting changed: its control shows it, unless it holds it already (a value
// that came from the control, or an emptied edit still at that number). The
// setting then takes what the control made of it: a number held to the up-down's
// range, -1 for a side outside the list.
template<Id Key, class Control>
void showSetting(PanelModel *panel, Control *control)
{
    if (heldBy(control) != field<Key>(panel))
        show(control, field<Key>(panel));
    panel->setSetting<Key>(heldBy(control));
}

// The setting to value, which its control shows; an edit the user emptied is
// written again although the setting holds its number already.
template<Id Key, class Control>
void applyControl(PanelModel *panel, Control *control, const typename SettingField<Key>::Type &value)
{
    panel->setSetting<Key>(value);
    show(control, value);
}

// The titles go to the panel model, which the main window follows, at their
// place in the key table; the fonts, colours and the window's place and size are
// applied after the controls, as the lines and buttons they need are built.
void applyElsewhere(Id id, const PanelSettings &s, TfrmConfiguration *d)
{
    if (id == Id::Title) {
        d->FPanel->setTitle(s.Title);
        d->TitleEdit->setText(s.Title);
    } else if (id == Id::WindowTitle) {
        d->ApplyWindowTitle();
        d->FPanel->setWindowTitle(s.WindowTitle);
        d->WindowTitleEdit->setText(s.WindowTitle);
    }
}

// Every setting in key table order into the panel model's settings, and from
// there to its control or to the window.
void applyInTableOrder(const PanelSettings &s, TfrmConfiguration *d)
{
    PanelModel *panel = d->FPanel;
    for (int i = 0; i < SettingCount; ++i) {
        const Id id = Id(i);
        switch (id) {
#define ORVANE_APPLY_CONTROL(key, control)               \
    case Id::key:                                        \
        applyControl<Id::key>(panel, d->control, s.key); \
        break;
            ORVANE_SETTING_CONTROLS(ORVANE_APPLY_CONTROL)
#undef ORVANE_APPLY_CONTROL
#define ORVANE_APPLY_ELSEWHERE(key)        \
    case Id::key:                          \
        panel->setSetting<Id::key>(s.key); \
        applyElsewhere(id, s, d);          \
        break;
            ORVANE_SETTING_ELSEWHERE(ORVANE_APPLY_ELSEWHERE)
#undef ORVANE_APPLY_ELSEWHERE
        }
    }
}

} // namespace

void TfrmConfiguration::connectSettingControls()
{
#define ORVANE_BIND_CONTROL(key, control) bind<Id::key>(FPanel, control);
    ORVANE_SETTING_CONTROLS(ORVANE_BIND_CONTROL)
#undef ORVANE_BIND_CONTROL
    connect(FPanel, &PanelModel::settingChanged, this, [this](SettingId id) {
        switch (id) {
#define ORVANE_SHOW_CONTROL(key, control)      \
    case Id::key:                              \
        showSetting<Id::key>(FPanel, control); \
        break;
            ORVANE_SETTING_CONTROLS(ORVANE_SHOW_CONTROL)
#undef ORVANE_SHOW_CONTROL
#define ORVANE_SHOWN_ELSEWHERE(key) case Id::key:
            ORVANE_SETTING_ELSEWHERE(ORVANE_SHOWN_ELSEWHERE)
#undef ORVANE_SHOWN_ELSEWHERE
            break;
        }
    });
}

void TfrmConfiguration::ShowSettings(const PanelSettings &Settings)
{
    applyInTableOrder(Settings, this);
}

// The dialog's Load, Save and Revert, and the file's state.

namespace {

// Both file dialogs open where the panel's file is, with its name filled in.
void startAt(QFileDialog *dialog, const QString &file)
{
    if (file.isEmpty()) {
        dialog->setDirectory(QDir::currentPath());
        return;
    }
    const QFileInfo info(file);
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
}

} // namespace

void TfrmConfiguration::btnLoadARXClick()
{
    guarded(this, [this] {
        ConfigurationDocument &file = FSession.document();
        QFileDialog *open = OpenDialog->dialog();
        startAt(open, file.fileName());
        if (!ModalRunner::run(open) || open->selectedFiles().isEmpty())
            return;
        const QString chosen = open->selectedFiles().first();
        bool fromDefaults = true;
        if (!QFileInfo::exists(chosen)) {
            const MessageBoxes::Answer answer = MessageBoxes::show(
                {MessageBoxes::Kind::Confirmation,
                 tr("The file %1 does not exist; the panel's next save creates it. Create it from the current "
                    "panel (Yes) or from the defaults (No)?")
                     .arg(chosen),
                 {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No, MessageBoxes::Answer::Cancel},
                 std::nullopt,
                 this});
            if (answer == MessageBoxes::Answer::Cancel)
                return;
            fromDefaults = answer == MessageBoxes::Answer::No;
        }
        if (!FHost->saveBeforeLoad(chosen))
            return;
        if (!fromDefaults) {
            // The panel stays as it is and becomes that file's, which is not there yet.
            file.adoptNewFile(chosen);
            return;
        }
        file.setFileName(chosen);
        FHost->LoadAndApplyConfigurationFile();
    });
    ShowFileState();
}

void TfrmConfiguration::btnSaveARXClick()
{
    guarded(this, [this] {
        ConfigurationDocument &file = FSession.document();
        QFileDialog *save = SaveDialog->dialog();
        startAt(save, file.fileName());
        if (!ModalRunner::run(save) || save->selectedFiles().isEmpty())
            return;
        file.setFileName(save->selectedFiles().first());
        FHost->BuildConfiguration();
        if (FHost->WriteConfigurationFile()) {
            // The user chose to write this file: it is theirs to overwrite from now on.
            file.setRejected(false);
        } else {
            FHost->reportFileError(file.saveFailedText(file.lastWriteError()));
        }
    });
    ShowFileState();
}

void TfrmConfiguration::btnRevertARXClick()
{
    guarded(this, [this] {
        const QString file = FSession.document().fileName();
        if (file.isEmpty() || !QFileInfo::exists(file))
            return;
        const MessageBoxes::Answer answer =
            MessageBoxes::show({MessageBoxes::Kind::Confirmation,
                                tr("Drop the changes not saved to %1 and load that file again?").arg(file),
                                {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No},
                                std::nullopt,
                                this});
        if (answer != MessageBoxes::Answer::Yes)
            return;
        FHost->LoadAndApplyConfigurationFile();
    });
    ShowFileState();
}

void TfrmConfiguration::showFileName()
{
    const QString &name = FSession.document().fileName();
    const QString file = name.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
    ConfigFileEdit->setText(file.isEmpty() ? tr("(none: the panel was started without one)") : file);
    ConfigFileEdit->setCursorPosition(0);
    AboutFileLabel->setText(file.isEmpty() ? tr("No configuration file") : tr("Configuration file: %1").arg(file));
}

void TfrmConfiguration::ShowFileState()
{
    FileStateTimer->stop();
    showFileName();
    const QString file = FSession.document().fileName();
    // Before the start-up sequence the store holds no more than the defaults.
    bool modified = false;
    QString state;
    if (file.isEmpty() || !FHost->startedUp()) {
        // Nothing to compare with.
    } else if (!QFileInfo::exists(file)) {
        modified = true;
        state = tr("Not saved yet: the file does not exist.");
    } else {
        try {
            FHost->BuildConfiguration();
            modified = !FSession.document().fileHoldsStore();
        } catch (const std::exception &) {
            modified = true; // what cannot be built cannot be in the file
        }
        state = modified ? tr("Modified: the panel differs from the file.") : tr("The panel is as the file holds it.");
    }
    ModifiedLabel->setText(state);
    btnRevertARX->setEnabled(modified && QFileInfo::exists(file));
    setWindowTitle(modified ? tr("Configuration *") : tr("Configuration"));
}

void TfrmConfiguration::ScheduleFileStateCheck()
{
    if (isVisible())
        FileStateTimer->start();
}

void TfrmConfiguration::connectFileHandlers()
{
    connect(btnLoadARX, &QPushButton::clicked, this, &TfrmConfiguration::btnLoadARXClick);
    connect(btnSaveARX, &QPushButton::clicked, this, &TfrmConfiguration::btnSaveARXClick);
    connect(btnRevertARX, &QPushButton::clicked, this, &TfrmConfiguration::btnRevertARXClick);

    // Building the configuration costs a pass over every line: once edits pause,
    // not once per keystroke, and never for a value received.
    FileStateTimer = new QTimer(this);
    FileStateTimer->setSingleShot(true);
    FileStateTimer->setInterval(300);
    connect(FileStateTimer, &QTimer::timeout, this, &TfrmConfiguration::ShowFileState);
    const auto schedule = [this] { ScheduleFileStateCheck(); };
    connect(FPanel, &PanelModel::titleChanged, this, schedule);
    connect(FPanel, &PanelModel::titleShownChanged, this, schedule);
    connect(FPanel, &PanelModel::windowTitleChanged, this, schedule);
    connect(FPanel, &PanelModel::titleFontChanged, this, schedule);
    connect(FPanel, &PanelModel::linesFontChanged, this, schedule);
    connect(FPanel, &PanelModel::buttonFontChanged, this, schedule);
    connect(FPanel, &PanelModel::backgroundColorChanged, this, schedule);
    connect(FPanel, &PanelModel::buttonChanged, this, schedule);
    connect(FPanel, &PanelModel::buttonCountChanged, this, schedule);
    connect(FPanel, &PanelModel::lineCountChanged, this, schedule);
    connect(FPanel, &PanelModel::optionsChanged, this, schedule);
    connect(FPanel, &PanelModel::settingChanged, this, schedule);
    connect(FPanel, &PanelModel::limitColorsChanged, this, schedule);
    connect(FPanel, &PanelModel::lineChanged, this, [this](int, PanelModel::LinePart what) {
        using Part = PanelModel::LinePart;
        if (what == Part::Caption || what == Part::Dimension || what == Part::Format || what == Part::Limits)
            ScheduleFileStateCheck();
    });
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::settingsChanged, this, schedule);
    connect(FMqtt, &MqttBridge::settingsChanged, this, schedule);
}
