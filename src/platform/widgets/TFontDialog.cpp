/*
 * The widgets themselves hold the name and the size, while the colour and the sample's style live
 * in members. Edits and setters lead to updateSample(), which redraws the sample from all of
 * these. execute() notes the values, runs the dialog and puts them back when it is cancelled;
 * after an accepted run the caller reads the result through the getters. The colour button runs a
 * nested TColorDialog, whose result is still undone if this dialog is cancelled.
 */
#include "TFontDialog.h"

#include "ModalRunner.h"
#include "TColorDialog.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFontDialog::TFontDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Font"));

    FNameBox = new QFontComboBox(this);
    FNameBox->setObjectName(QStringLiteral("FontNameComboBox"));
    FNameBox->setEditable(true);
    FSizeBox = new QSpinBox(this);
    FSizeBox->setObjectName(QStringLiteral("FontSizeSpinBox"));
    FSizeBox->setRange(1, 1638);
    FColorButton = new QPushButton(tr("Colour..."), this);
    FColorButton->setObjectName(QStringLiteral("FontColorButton"));
    FSample = new QLabel(QStringLiteral("AaBbYyZz 0123"), this);
    FSample->setObjectName(QStringLiteral("SampleLabel"));
    FSample->setMinimumHeight(60);
    FSample->setAlignment(Qt::AlignCenter);
    FSample->setFrameShape(QFrame::StyledPanel);
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FButtons->setObjectName(QStringLiteral("ButtonBox"));

    auto *form = new QFormLayout;
    form->addRow(tr("&Font:"), FNameBox);
    form->addRow(tr("&Size:"), FSizeBox);
    form->addRow(tr("&Colour:"), FColorButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FSample);
    layout->addWidget(FButtons);

    connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FColorButton, &QPushButton::clicked, this, &TFontDialog::chooseColor);
    // These two connections keep the sample in step with typing; setFontSize() relies on the
    // second, as it makes no update of its own.
    connect(FNameBox, &QComboBox::currentTextChanged, this, &TFontDialog::updateSample);
    connect(FSizeBox, &QSpinBox::valueChanged, this, &TFontDialog::updateSample);

    // A font dialog's usual start: 8 points of the classic dialog face.
    setFontName(QStringLiteral("MS Sans Serif"));
    // The widgets and connections must exist by now, because the setters end in updateSample(),
    // which reads both boxes and changes the sample label.
    setFontSize(8);
    setFontColor(clBlack);
}

void TFontDialog::setFontName(const QString &name)
{
    // This has to come before the edit text is set: it replaces the text with the family it finds,
    // and in the other order the given name would be lost.
    FNameBox->setCurrentFont(QFont(name));
    // The combo box picks the nearest installed family; the name itself is kept.
    FNameBox->setEditText(name);
    // Called directly, since setting a name that is already there sends no change signal.
    updateSample();
}

void TFontDialog::setFontSize(int points)
{
    // The spin box holds the value to its range: 0 becomes 1 and 2000 becomes 1638.
    FSizeBox->setValue(points);
}

void TFontDialog::setFontColor(TColor c)
{
    FFontColor = c;
    QPixmap swatch(24, 12);
    const QColor shown = ColorToQColor(c);
    // A colour that has no RGB value shows as an empty swatch, while FFontColor still keeps it.
    swatch.fill(shown.isValid() ? shown : QColor(Qt::transparent));
    FColorButton->setIcon(QIcon(swatch));
    updateSample();
}

void TFontDialog::setSampleStyle(const QFont &f)
{
    // The dialog offers no way to edit the style, so execute() has no need to save it.
    FSampleBold = f.bold();
    FSampleItalic = f.italic();
    updateSample();
}

QString TFontDialog::FontName() const
{
    // Spaces around a typed name are dropped on reading; the box itself keeps them.
    return FNameBox->currentText().trimmed();
}

int TFontDialog::FontSize() const
{
    return FSizeBox->value();
}

void TFontDialog::chooseColor()
{
    TColorDialog dialog(this);
    // Presetting the program colour lets a system colour accepted unchanged come back as that
    // system colour rather than as a fixed RGB value.
    dialog.setColor(FFontColor);
    if (dialog.execute())
        setFontColor(dialog.Color());
}

void TFontDialog::updateSample()
{
    QFont f(FontName());
    f.setPointSize(FontSize());
    f.setBold(FSampleBold);
    f.setItalic(FSampleItalic);
    FSample->setFont(f);
    QPalette p = FSample->palette();
    const QColor c = ColorToQColor(FFontColor);
    if (c.isValid())
        p.setColor(QPalette::WindowText, c);
    FSample->setPalette(p);
}

bool TFontDialog::execute()
{
    // A cancelled dialog shows what it had before at its next run.
    const QString name = FontName();
    const int size = FontSize();
    const TColor color = FFontColor;
    if (ModalRunner::run(this))
        return true;
    // The setters also refresh the swatch and the sample, so nothing of the cancelled edit stays
    // visible.
    setFontName(name);
    setFontSize(size);
    setFontColor(color);
    return false;
}
