#pragma once
// A font dialog offering what the panel draws with: name, size in points and
// colour. The style (bold, italic) is the caller's and is only shown in the sample.
//
// Children for tests: "FontNameComboBox" (QFontComboBox), "FontSizeSpinBox",
// "FontColorButton" (opens a TColorDialog through ModalRunner), "SampleLabel",
// "ButtonBox".

#include "TColor.h"

#include <QDialog>
#include <QFont>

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
    // The sample shows the style of f (bold, italic), as the caller draws it.
    void setSampleStyle(const QFont &f);

    QString FontName() const;
    int FontSize() const;
    TColor FontColor() const { return FFontColor; }

    // Runs the dialog through ModalRunner; true when the user accepted it. When
    // cancelled, the dialog holds its values from before the run again.
    bool execute();

private:
    void chooseColor();
    void updateSample();

    QFontComboBox *FNameBox;
    QSpinBox *FSizeBox;
    QPushButton *FColorButton;
    bool FSampleBold = false;
    bool FSampleItalic = false;
    QLabel *FSample;
    QDialogButtonBox *FButtons;
    TColor FFontColor = clBlack;
};
