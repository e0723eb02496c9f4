// Fonts, colours and window options.
#include "ColorField.h"
#include "FontText.h"
#include "PanelModel.h"
#include "TColorDialog.h"
#include "TFontDialog.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TPanel.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"
#include "WindowOptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// Sizes outside this range are kept in the settings but not drawn: a font of
// tens of thousands of points stalls text layout, and Qt refuses sizes below 1.
constexpr int MaxFontPoints = 1000;

// Name, size and colour onto a widget's font; the style stays as the widget has it.
void applyFont(QWidget *widget, const QString &name, int size, TColor color, QPalette::ColorRole textRole)
{
    QFont f = widget->font();
    f.setFamily(name);
    if (size >= 1)
        f.setPointSize(std::min(size, MaxFontPoints));
    widget->setFont(f);

    QPalette p = widget->palette();
    const QColor c = ColorToQColor(color);
    // "No colour" has no text to draw; the desktop's text colour stands in.
    p.setColor(textRole, c.isValid() ? c : QPalette().color(textRole));
    widget->setPalette(p);
}

// The title and the panels take their colours from the window and window-text
// roles. Without naming them they would inherit the main window's button face
// roles and paint neither the background nor the font colour given here.
void usePlainRoles(QWidget *widget)
{
    widget->setBackgroundRole(QPalette::Window);
    widget->setForegroundRole(QPalette::WindowText);
}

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

void TfrmConfiguration::ShowTitleFont(const PanelFont &Font)
{
    usePlainRoles(FMain->TitleLabel);
    applyFont(FMain->TitleLabel, Font.Name, Font.Size, Font.Color, QPalette::WindowText);
    // The title area is as high as its margins and one line of the title; a new
    // font changes that line, and a stale height would bare the area's own colour.
    LayoutLines();
    TitleFontEdit->setText(FontText(Font.Name, Font.Size, Font.Color));
}

void TfrmConfiguration::ShowLinesFont(const PanelFont &Font)
{
    usePlainRoles(FMain->MainPanel);
    applyFont(FMain->MainPanel, Font.Name, Font.Size, Font.Color, QPalette::WindowText);
    for (TNumiraPanel *panel : FMain->LinePanels) {
        if (!panel || !panel->NX)
            continue;
        panel->NX->setFontName(Font.Name);
        panel->NX->setFontSize(Font.Size);
        panel->NX->setFontColor(Font.Color);
    }
    LinesFontEdit->setText(FontText(Font.Name, Font.Size, Font.Color));
}

void TfrmConfiguration::ShowButtonFont(const PanelFont &Font)
{
    // The buttons themselves are drawn by the main window's view (ButtonPanelView).
    ButtonFontsEdit->setText(FontText(Font.Name, Font.Size, Font.Color));
}

void TfrmConfiguration::ShowBackgroundColor(TColor Color)
{
    for (TNumiraPanel *panel : FMain->LinePanels) {
        if (panel && panel->NX)
            panel->NX->setBackgroundColor(Color);
    }
    // clDefault is no colour of the panel's own: the desktop's window colour, not
    // the text colour it stands for elsewhere.
    const QColor c = Color == clDefault ? QColor() : ColorToQColor(Color);
    QLabel *title = FMain->TitleLabel;
    usePlainRoles(title);
    QPalette p = title->palette();
    p.setColor(QPalette::Window, c.isValid() ? c : QPalette().color(QPalette::Window));
    title->setPalette(p);
    title->setAutoFillBackground(true);
    for (TPanel *panel :
         {FMain->MargAboveTitlePanel, FMain->MargBelowTitlePanel, FMain->MainPanel, FMain->ButtonsPanel}) {
        usePlainRoles(panel);
        panel->setColor(c);
    }
    BackgroundColorEdit->setColor(Color);
}

void TfrmConfiguration::ApplyTopmost()
{
    WindowOptions::setTopmost(FMain, FPanel->settings().Topmost);
}

void TfrmConfiguration::ApplyWindowTitle()
{
    WindowOptions::setSizeableBorder(FMain, FPanel->settings().EnableWindowTitle);
}

void TfrmConfiguration::btnSetTitleFontClick()
{
    const QLabel *label = FMain->TitleLabel;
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
    WindowOptions::setTitle(FMain, Title);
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
}
