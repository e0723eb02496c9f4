#pragma once
// Shows a colour setting: a swatch of the colour and its readable name
// ("Silver", "#FFA500"), in the normal text colour of a field. Only shows it;
// the colour is changed elsewhere (a "Set" button beside it).

#include "ColorValue.h"

#include <QWidget>

class QGridLayout;
class QPushButton;

class ColorField : public QWidget
{
    Q_OBJECT
public:
    explicit ColorField(QWidget *parent = nullptr);

    // Adds a row to grid: label, a new field named fieldName and its "Set" button
    // named buttonName, which the label's letter goes to (the field takes no
    // focus). Returns the button.
    static QPushButton *addRow(QGridLayout *grid, const QString &label, ColorField *&field, const QString &fieldName,
                               const QString &buttonName);

    TColor color() const { return FColor; }
    void setColor(TColor color);
    // The colour in the configuration file's notation ("clSilver", "$0000A5FF"),
    // which the tool tip shows too.
    QString text() const;
    // The name drawn beside the swatch.
    QString shownName() const;
    QRect swatchRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TColor FColor = clNone;
};
