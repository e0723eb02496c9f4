/*
 * Draws a framed field with a colour swatch and the colour's name beside it, and builds the grid
 * rows that pair such a field with a caption and a button. setColor stores the colour, brings the
 * tool tip and accessible name into line with it and schedules the repaint. Painting works
 * everything else out afresh from the stored colour, the present size and the palette.
 */
#include "ColorField.h"

#include "ColorText.h"
#include "TColor.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int Padding = 4;

} // namespace

ColorField::ColorField(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Goes through setColor so that the tool tip and accessible name are filled from the start.
    setColor(clBlack);
}

QPushButton *ColorField::addRow(QGridLayout *grid, const QString &label, ColorField *&field, const QString &fieldName,
                                const QString &buttonName)
{
    QWidget *parent = grid->parentWidget();
    // Read once, before anything is added: adding the caption already raises rowCount.
    const int row = grid->rowCount();
    field = new ColorField(parent);
    field->setObjectName(fieldName);
    auto *button = new QPushButton(tr("Set"), parent);
    button->setObjectName(buttonName);
    auto *caption = new QLabel(label, parent);
    caption->setBuddy(button);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(button, row, 2);
    return button;
}

void ColorField::setColor(TColor color)
{
    FColor = color;
    setToolTip(tr("In the configuration file: %1").arg(text()));
    setAccessibleName(shownName());
    update();
}

QString ColorField::text() const
{
    return ColorText(FColor);
}

QString ColorField::shownName() const
{
    return ReadableColorName(FColor);
}

QRect ColorField::swatchRect() const
{
    // A field 24 high gives side 16 and a swatch 24 by 16 at (4, 4); one 10 high falls back to
    // side 4, at top 3.
    const int side = std::max(4, height() - 2 * Padding);
    return {Padding, (height() - side) / 2, side * 3 / 2, side};
}

QSize ColorField::sizeHint() const
{
    const int h = fontMetrics().height() + 2 * Padding;
    // With a font 16 high, h is 24 and the width is 48 plus the sample text; paintEvent leaves the
    // name 40 less than the width, so the sample fits with 8 to spare.
    return {h * 3 / 2 + 3 * Padding + fontMetrics().horizontalAdvance(QStringLiteral("#FFFFFF  ")), h};
}

QSize ColorField::minimumSizeHint() const
{
    return sizeHint();
}

void ColorField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &p = palette();
    painter.fillRect(rect(), p.color(QPalette::Base));
    painter.setPen(p.color(QPalette::Mid));
    // drawRect's outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to keep the right and bottom lines inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect swatch = swatchRect();
    const QColor shown = ColorToQColor(FColor);
    if (shown.isValid()) {
        painter.fillRect(swatch, shown);
    } else {
        // No colour: an empty box, crossed.
        painter.drawLine(swatch.bottomLeft(), swatch.topRight());
    }
    painter.setPen(p.color(QPalette::Dark));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));

    // right() is the last pixel inside the swatch, hence the 1. For a swatch ending at 27 in a
    // field 200 wide, the name starts at 36 and is 160 wide, leaving 4 free at the edge.
    const QRect name(swatch.right() + 1 + 2 * Padding, 0, width() - swatch.right() - 1 - 3 * Padding, height());
    painter.setPen(p.color(QPalette::Text));
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(shownName(), Qt::ElideRight, std::max(0, name.width())));
}

void ColorField::changeEvent(QEvent *event)
{
    // System colours follow the palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}
