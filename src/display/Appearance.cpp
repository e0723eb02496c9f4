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

// The size in points of a font that may have been given in pixels.
int pointsOf(const QFont &f, const QWidget *widget)
{
    // QFont reports a point size of -1 when its size was set in pixels, and only then is the pixel
    // size converted. At 96 dpi, 16 pixels give 16 * 72 / 96 = 12 points, and 13 give 9.75,
    // rounded to 10. The lower bound of 1 keeps a dpi of zero from dividing by zero.
    if (f.pointSize() > 0)
        return f.pointSize();
    return int(std::lround(f.pixelSize() * 72.0 / std::max(1, widget->logicalDpiY())));
}

} // namespace

// Only the model is written here. The edit's text follows through titleFontChanged, which
// connectAppearanceHandlers ties to ShowTitleFont; the other setters below work the same way with
// their own signals.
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

// Besides following buttonFontChanged, this is called by NoOfButtonsUpDownClick after the buttons
// were rebuilt.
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

// Reads the panel's settings, not the check box, so the settings must already hold the new choice
// when this runs.
void TfrmConfiguration::ApplyTopmost()
{
    WindowOptions::setTopmost(FMain, FPanel->settings().Topmost);
}

// As with ApplyTopmost, the choice comes from the settings; it decides whether the main window has
// a sizeable border.
void TfrmConfiguration::ApplyWindowTitle()
{
    WindowOptions::setSizeableBorder(FMain, FPanel->settings().EnableWindowTitle);
}

// Starts from the font the title label really uses, which may be sized in pixels, so the size
// passes through pointsOf. The colour comes from the model because a QFont holds none. Cancelling
// the dialog leaves the model as it was.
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

// Unlike the title, the lines start from the font stored in the model, whose size goes to the
// dialog unconverted.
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

// The dialog opens on the model's present colour, and only an accepted choice is written back.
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

// Runs at each change of the text, so the title goes through the model to ShowWindowTitle while
// the user is still typing.
void TfrmConfiguration::WindowTitleEditChange()
{
    FPanel->setWindowTitle(WindowTitleEdit->text());
}

// Called by the model's signal rather than by the edit, so a title set in the model by other means
// reaches the main window too. The edit itself is not updated here.
void TfrmConfiguration::ShowWindowTitle(const QString &Title)
{
    WindowOptions::setTitle(FMain, Title);
}

// Needs the widgets and FPanel to exist and must run only once: a second call would connect
// everything twice, and a single click would then open its dialog two times in a row.
void TfrmConfiguration::connectAppearanceHandlers()
{
    connect(btnSetTitleFont, &QPushButton::clicked, this, &TfrmConfiguration::btnSetTitleFontClick);
    connect(btnSetLinesFont, &QPushButton::clicked, this, &TfrmConfiguration::btnSetLinesFontClick);
    connect(btnSetButtonFonts, &QPushButton::clicked, this, &TfrmConfiguration::btnSetButtonsFontClick);
    connect(btnSetBackgroundColor, &QPushButton::clicked, this, &TfrmConfiguration::btnSetBackgroundColorClick);
    // toggled also fires when code changes the box, not just on a user's click, so a state set by
    // the program is applied as well. The same holds for textChanged on the title edit.
    connect(TopmostCheckBox, &QCheckBox::toggled, this, &TfrmConfiguration::TopmostCheckBoxClick);
    connect(EnableWindowTitleCheckBox, &QCheckBox::toggled, this, &TfrmConfiguration::EnableWindowTitleCheckBoxClick);
    connect(WindowTitleEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::WindowTitleEditChange);
    // From here on the direction is reversed: the model reports its changes and the dialog shows
    // them.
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
