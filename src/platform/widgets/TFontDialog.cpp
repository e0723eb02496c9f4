#include "TFontDialog.h"

#include "ModalRunner.h"
#include "TColorDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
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
    FBold = new QCheckBox(tr("&Bold"), this);
    FBold->setObjectName(QStringLiteral("BoldCheckBox"));
    FItalic = new QCheckBox(tr("&Italic"), this);
    FItalic->setObjectName(QStringLiteral("ItalicCheckBox"));
    FUnderline = new QCheckBox(tr("&Underline"), this);
    FUnderline->setObjectName(QStringLiteral("UnderlineCheckBox"));
    FStrikeOut = new QCheckBox(tr("S&trike-out"), this);
    FStrikeOut->setObjectName(QStringLiteral("StrikeOutCheckBox"));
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
    auto *styles = new QHBoxLayout;
    for (QCheckBox *c : {FBold, FItalic, FUnderline, FStrikeOut})
        styles->addWidget(c);
    form->addRow(tr("Style:"), styles);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FSample);
    layout->addWidget(FButtons);

    connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FColorButton, &QPushButton::clicked, this, &TFontDialog::chooseColor);
    connect(FNameBox, &QComboBox::currentTextChanged, this, &TFontDialog::updateSample);
    connect(FSizeBox, &QSpinBox::valueChanged, this, &TFontDialog::updateSample);
    for (QCheckBox *c : {FBold, FItalic, FUnderline, FStrikeOut})
        connect(c, &QCheckBox::toggled, this, &TFontDialog::updateSample);

    // A font dialog's usual start: 8 points of the classic dialog face.
    setFontName(QStringLiteral("MS Sans Serif"));
    setFontSize(8);
    setFontColor(clBlack);
}

void TFontDialog::setFontName(const QString &name)
{
    FNameBox->setCurrentFont(QFont(name));
    // The combo box picks the nearest installed family; the name itself is kept.
    FNameBox->setEditText(name);
    updateSample();
}

void TFontDialog::setFontSize(int points)
{
    FSizeBox->setValue(points);
}

void TFontDialog::setFontColor(TColor c)
{
    FFontColor = c;
    QPixmap swatch(24, 12);
    const QColor shown = ColorToQColor(c);
    swatch.fill(shown.isValid() ? shown : QColor(Qt::transparent));
    FColorButton->setIcon(QIcon(swatch));
    updateSample();
}

void TFontDialog::setFontStyle(bool bold, bool italic, bool underline, bool strikeOut)
{
    FBold->setChecked(bold);
    FItalic->setChecked(italic);
    FUnderline->setChecked(underline);
    FStrikeOut->setChecked(strikeOut);
}

void TFontDialog::setFontStyle(const QFont &f)
{
    setFontStyle(f.bold(), f.italic(), f.underline(), f.strikeOut());
}

QString TFontDialog::FontName() const
{
    return FNameBox->currentText().trimmed();
}

int TFontDialog::FontSize() const
{
    return FSizeBox->value();
}

bool TFontDialog::FontBold() const { return FBold->isChecked(); }
bool TFontDialog::FontItalic() const { return FItalic->isChecked(); }
bool TFontDialog::FontUnderline() const { return FUnderline->isChecked(); }
bool TFontDialog::FontStrikeOut() const { return FStrikeOut->isChecked(); }

void TFontDialog::chooseColor()
{
    TColorDialog dialog(this);
    dialog.setColor(FFontColor);
    if (dialog.execute())
        setFontColor(dialog.Color());
}

void TFontDialog::updateSample()
{
    QFont f(FontName());
    f.setPointSize(FontSize());
    f.setBold(FBold->isChecked());
    f.setItalic(FItalic->isChecked());
    f.setUnderline(FUnderline->isChecked());
    f.setStrikeOut(FStrikeOut->isChecked());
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
    const bool bold = FontBold(), italic = FontItalic(), underline = FontUnderline(), strikeOut = FontStrikeOut();
    if (ModalRunner::run(this))
        return true;
    setFontName(name);
    setFontSize(size);
    setFontColor(color);
    setFontStyle(bold, italic, underline, strikeOut);
    return false;
}
