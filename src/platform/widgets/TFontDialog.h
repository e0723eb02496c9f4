#pragma once
// A font dialog that also picks the font's colour: name, size in points, colour and,
// as font dialogs do, style. Callers may ignore the style.
//
// Children for tests: "FontNameComboBox" (QFontComboBox), "FontSizeSpinBox",
// "FontColorButton" (opens a TColorDialog through ModalRunner), "BoldCheckBox",
// "ItalicCheckBox", "UnderlineCheckBox", "StrikeOutCheckBox", "SampleLabel",
// "ButtonBox".

#include "TColor.h"

#include <QDialog>
#include <QFont>

class QCheckBox;
class QDialogButtonBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TFontDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFontDialog(QWidget *parent = nullptr);

    // A name is kept as given, also one this desktop does not have.
    void setFontName(const QString &name);
    // Held to 1..1638 points.
    void setFontSize(int points);
    void setFontColor(TColor c);
    void setFontStyle(bool bold, bool italic, bool underline, bool strikeOut);
    // Takes the style of f (bold, italic, underline, strike-out).
    void setFontStyle(const QFont &f);

    QString FontName() const;
    int FontSize() const;
    TColor FontColor() const { return FFontColor; }
    bool FontBold() const;
    bool FontItalic() const;
    bool FontUnderline() const;
    bool FontStrikeOut() const;

    // Runs the dialog through ModalRunner; true when the user accepted it. When
    // cancelled, the dialog holds its values from before the run again.
    bool execute();

private:
    void chooseColor();
    void updateSample();

    QFontComboBox *FNameBox;
    QSpinBox *FSizeBox;
    QPushButton *FColorButton;
    QCheckBox *FBold;
    QCheckBox *FItalic;
    QCheckBox *FUnderline;
    QCheckBox *FStrikeOut;
    QLabel *FSample;
    QDialogButtonBox *FButtons;
    TColor FFontColor = clBlack;
};
