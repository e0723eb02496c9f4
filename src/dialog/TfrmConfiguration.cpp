#include "TfrmConfiguration.h"

#include "ArxXInifile.h"
#include "ConfigurationDocument.h"
#include "ButtonPanelView.h"
#include "ColorField.h"
#include "Dock.h"
#include "ErrorGuard.h"
#include "MqttBridge.h"
#include "MqttBridgeBox.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "Postrel.h"
#include "RemoteCommands.h"
#include "TColorDialog.h"
#include "TFileDialog.h"
#include "TFontDialog.h"
#include "TFrameAbout.h"
#include "TLimitsPage.h"
#include "TNexoCmdProtocol5X.h"
#include "TNexoCmdProtocol5XPage.h"
#include "TPanel.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TValueListEditor.h"
#include "TVersionInfoView.h"
#include "TfrmMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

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
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(2);
    return grid;
}

} // namespace

TfrmConfiguration::TfrmConfiguration(PanelSession &session, TfrmMain *mainWindow)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FSession(session)
    , FMain(mainWindow)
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
    buildAboutPage();
    buildDialogs();
    connectHandlers();
    connectPageKeys();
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
        FMain->ApplyConfiguration();
    fillModuleList();
}

void TfrmConfiguration::FormClose()
{
    ClearValues();
}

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

QPoint TfrmConfiguration::openingPlace()
{
    // The size the layout will give the dialog, before it is placed by it.
    if (layout())
        layout()->activate();
    QRect placed = frameGeometry();
    const QScreen *screen = FMain->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(placed.topLeft(), placed.size());
    if (FUserPlace) {
        placed.moveTopLeft(*FUserPlace);
    } else if (const std::optional<QRect> beside = besideMain(FMain->frameGeometry(), placed.size(), area)) {
        placed = *beside;
    } else if (FLastPlace) {
        placed.moveTopLeft(*FLastPlace);
    } else {
        placed.moveCenter(FMain->frameGeometry().center());
    }
    return keptIn(placed, area).topLeft();
}

void TfrmConfiguration::setVisible(bool visible)
{
    if (visible && !isVisible() && FMain) {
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
    if (opening && FMain) {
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
    FMain->FButtons->arrange();
}

void TfrmConfiguration::ResizeButtons()
{
    FMain->FButtons->resizeButtons();
}

void TfrmConfiguration::ApplyShowButtons()
{
    FMain->FButtons->showPanel();
}

void TfrmConfiguration::ApplyButtonCaptions()
{
    FSession.lists().applyButtonCaptions();
}

void TfrmConfiguration::ShowButton(int Index)
{
    FMain->FButtons->showButton(Index);
}

void TfrmConfiguration::ButtonCLickEvent(TCommandButton *Sender)
{
    FMain->FButtons->click(Sender);
}

void TfrmConfiguration::PressButton(int Number)
{
    FMain->FButtons->press(Number);
}

bool TfrmConfiguration::ConfirmButtonCommand(const TCommandButton *Sender)
{
    return FMain->FButtons->confirm(Sender);
}

// The setting of an emptied or unreadable edit keeps the last number the edit
// held (heldBy in ConfigurationApply.cpp); reading the position here makes the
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
        FMain->AdjustButtonCount();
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
