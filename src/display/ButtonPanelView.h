#pragma once
// The command buttons as a view of the panel session: one TCommandButton per
// button of the model, placed in the panel it fills as the model's settings say
// (ShowButtons, PosShowButtons, WidthShowButtons, PosFirstButton, ButtonSpacing,
// ButtonHeight, ButtonWidth), drawn in the model's button font, showing each
// button's caption and sending its command through the session when clicked.
//
// The view follows the model's signals and writes nothing back: the count, the
// captions and commands, the font and the settings change in the model, and the
// widgets follow.

#include <QList>
#include <QObject>

class PanelSession;
class PanelModel;
class TCommandButton;
class TPanel;
struct PanelFont;

class ButtonPanelView : public QObject
{
    Q_OBJECT
public:
    // panel: the widget the buttons live in, docked on a side of its window; it
    // outlives the view. The view builds the buttons the model has now and takes
    // the model's placement at once.
    ButtonPanelView(PanelSession &session, TPanel *panel);
    ~ButtonPanelView() override;
    ButtonPanelView(const ButtonPanelView &) = delete;
    ButtonPanelView &operator=(const ButtonPanelView &) = delete;

    // The model's button count.
    int count() const;
    // The widget of button index; null past the count or while its slot is empty.
    TCommandButton *button(int index) const;
    // One slot per button built so far: a smaller count keeps the list's length and
    // empties the slots past it.
    const QList<TCommandButton *> &buttons() const { return FButtons; }

    // The panel docked on its side, as wide (or high) as the setting says.
    void placePanel();
    // The buttons lined up from the first position, each the spacing past the one
    // before as it is sized now.
    void arrange();
    // Every button to the settings' width and height, left where it is.
    void resizeButtons();
    // The panel shown or hidden as ShowButtons says; the buttons stay.
    void showPanel();
    // The model's button index onto its widget. A blank entry is a button just
    // built, which stays inert until it gets a caption.
    void showButton(int index);

    // A click of button sender: a button that asks asks first, then the session
    // delivers the command and the button shows what became of it.
    void click(TCommandButton *sender);
    // Button number (from 1) pressed from afar, through its click: the same
    // command, paths and feedback as a click of the mouse.
    void press(int number);
    // For a button that asks before sending: true when the user says Yes.
    bool confirm(const TCommandButton *sender);

    // Deletes every button widget, leaving the slots empty (the window closing).
    void deleteButtons();

private:
    // The model's count changed: widgets built or deleted to match.
    void followCount();
    void showFont(const PanelFont &font);
    void applyFont(TCommandButton *button, const PanelFont &font) const;
    void showBackground();

    PanelSession &FSession;
    PanelModel &FModel;
    TPanel *FPanel;
    QList<TCommandButton *> FButtons;
};
