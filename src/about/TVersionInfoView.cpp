#include "TVersionInfoView.h"

#include "Dock.h"
#include "TPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

TVersionInfoView::TVersionInfoView(QWidget *owner)
    : QFrame(owner)
{
    resize(525, 300);
    PanelCaption = new TPanel(this);
    PanelCaption->setObjectName(QStringLiteral("PanelCaption"));
    PanelCaption->setFrameShape(QFrame::Panel);
    PanelCaption->setFrameShadow(QFrame::Sunken);
    PanelCaption->setColor(QColor(0x80, 0x80, 0x80));
    PanelCaption->resize(PanelCaption->width(), 24);
    auto *captionLabel = new QLabel(tr("Modul information"), PanelCaption);
    captionLabel->setObjectName(QStringLiteral("PanelCaptionText"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    f.setBold(true);
    captionLabel->setFont(f);
    captionLabel->setStyleSheet(QStringLiteral("color: white;"));
    (new QHBoxLayout(PanelCaption))->addWidget(captionLabel);
    PanelCaption->layout()->setContentsMargins(6, 0, 6, 0);
    Dock::setAlign(PanelCaption, TAlign::Top);

    lv = new QTreeWidget(this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setRootIsDecorated(false);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setHeaderLabels({tr("Module"), tr("Version"), tr("Update"), tr("Build")});
    for (int c = 1; c < 4; ++c)
        lv->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    lv->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Dock::setAlign(lv, TAlign::Client);
}

QString TVersionInfoView::Caption() const
{
    return PanelCaption->findChild<QLabel *>(QStringLiteral("PanelCaptionText"))->text();
}

void TVersionInfoView::setCaption(const QString &caption)
{
    PanelCaption->findChild<QLabel *>(QStringLiteral("PanelCaptionText"))->setText(caption);
}

bool TVersionInfoView::VisibleCaption() const
{
    return !PanelCaption->isHidden();
}

void TVersionInfoView::setVisibleCaption(bool visible)
{
    PanelCaption->setVisible(visible);
}

void TVersionInfoView::AddModule(const QUuid &, const QString &) {}
void TVersionInfoView::AddModuleFile(const QString &, const QString &) {}
