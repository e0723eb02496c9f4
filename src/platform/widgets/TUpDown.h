#pragma once
// An up-down control tied to a free-text edit. The edit's text is the position:
// there is no validator, so the user may type anything, and reading the position
// fails while the edit holds no integer. An arrow press writes the new number into
// the edit (so the edit's textChanged handlers run) and then emits Click().
//
// When editing finishes (Enter, which goes no further, or the edit losing focus) the typed text is
// applied as an arrow press would: a whole number in the range is written back as
// such and Click() is emitted when it differs from the last applied position;
// anything else (empty, not a number, out of range) is refused with a message
// naming the range, and the edit gets the last applied position back.

#include <QWidget>
#include <algorithm>
#include <optional>

class QLineEdit;
class QToolButton;

class TUpDown : public QWidget
{
    Q_OBJECT
public:
    TUpDown(QLineEdit *associate, QWidget *parent);

    QLineEdit *associate() const { return FAssociate; }

    // Range 0..1000 by default; min > max is swapped.
    void setRange(int min, int max);
    int minimum() const { return FMin; }
    int maximum() const { return FMax; }
    // The smallest number the user may enter, typed or by the arrows (at least the
    // range's minimum); code, a loaded file among it, may still set any number of
    // the range.
    void setInputMinimum(int min);
    int inputMinimum() const { return std::max(FMin, FInputMin); }
    // The position last set by code, an arrow or an accepted entry: what the edit
    // holds once editing has finished.
    int appliedPosition() const { return FApplied; }

    // The integer in the edit held to the range; nullopt when the edit holds none.
    // A number read here becomes the last valid position.
    std::optional<int> Position() const;
    // The position, or the last valid one while the edit holds no integer.
    int PositionOrLast() const { return Position().value_or(FLastValid); }
    // What PositionOrLast() gives now, read without making the edit's number the
    // last valid position: a reader that only follows the edit leaves the number
    // an arrow on an emptied edit starts from as it was.
    int peekPosition() const { return typed().value_or(FLastValid); }
    // Holds value to the range and writes it as decimal text (textChanged fires
    // only when the text really changes).
    void setPosition(int value);

    // One arrow press: the current position (or the last valid one when the edit
    // holds no number) plus delta, held to the range, written to the edit; then
    // Click() is emitted, also when the value was held at a bound.
    void stepBy(int delta);

    // Applies what the edit holds now, as when editing finishes.
    void applyTypedText();

    // As tall as its edit, so that the two stand side by side in a layout.
    QSize sizeHint() const override;

Q_SIGNALS:
    void Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int clamp(int v) const;
    // The edit's integer held to the range, recorded nowhere.
    std::optional<int> typed() const;

    QLineEdit *FAssociate;
    QToolButton *FUp;
    QToolButton *FDown;
    int FMin = 0;
    int FMax = 1000;
    int FInputMin = 0;
    mutable int FLastValid = 0;
    // The position last written by code, an arrow or an accepted entry.
    int FApplied = 0;
    bool FApplying = false;
};
