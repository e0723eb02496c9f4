#include "TFrameAbout.h"

#include <QCoreApplication>
#include <QLabel>

TFrameAbout::TFrameAbout(QWidget *owner)
    : QFrame(owner)
{
    resize(260, 192);
    QFont small(QStringLiteral("MS Sans Serif"));
    small.setPixelSize(11);

    const auto place = [this](QLabel *label, const QString &name, int y) {
        label->setObjectName(name);
        label->move(8, y);
        return label;
    };
    ImageLogo = place(new QLabel(this), QStringLiteral("ImageLogo"), 8);
    ImageLogo->resize(200, 70);
    LabelName = place(new QLabel(this), QStringLiteral("LabelName"), 88);
    LabelName->setFont(small);
    LabelVersion = place(new QLabel(this), QStringLiteral("LabelVersion"), 104);
    LabelVersion->setFont(small);
    LabelProductVersion = place(new QLabel(this), QStringLiteral("LabelProductVersion"), 120);
    LabelCopyright = place(new QLabel(this), QStringLiteral("LabelCopyright"), 136);
    LabelCopyright->setFont(small);
    LabelProject = place(new QLabel(this), QStringLiteral("LabelProject"), 152);
    LabelWebLink = place(new QLabel(this), QStringLiteral("LabelWebLink"), 176);
    LabelWebLink->setStyleSheet(QStringLiteral("color: blue;"));
    LabelWebLink->setCursor(Qt::PointingHandCursor);
    LabelWebLink->setToolTip(tr("Go to web site"));

    SetProgramName(QCoreApplication::applicationFilePath());
}

QString TFrameAbout::webAddress()
{
    return QStringLiteral("https://orvane.example/");
}

void TFrameAbout::SetProgramName(const QString &Value)
{
    FProgramName = Value;
    LabelName->setText(FProgramName);
}

void TFrameAbout::LabelWebLinkClick(QLabel *) {}
