/*
 * Lists component modules in a table with their versions, under a caption bar that can be hidden.
 * AddModule turns a class id into a file path through the registration file and hands it to
 * AddModuleFile, which skips paths already listed and reads the version resource. The row's path
 * is kept as data on its first column, and that is what the duplicate check compares. The choice
 * of registration file is shared by all views.
 */
#include "TVersionInfoView.h"

#include "Dock.h"
#include "FileUtil.h"
#include "TPanel.h"
#include "TVersionInfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace {

// A static inside the function is created on first use, so it does not depend on the start-up
// order of other globals.
QString &registrationFileOverride()
{
    static QString file;
    return file;
}

} // namespace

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
    // Caption() and setCaption() find the label by this name and use the result without a null
    // check, so the three places must change together.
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
    // Columns 1 to 3 hold numbers and are right-aligned; AddModuleFile gives its cells the same
    // alignment so they line up with these headings.
    for (int c = 1; c < 4; ++c)
        lv->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    lv->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lv->header()->setStretchLastSection(false);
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
    // Asks for the bar's own hidden state. isVisible() would also be false while the view itself
    // is not yet shown.
    return !PanelCaption->isHidden();
}

void TVersionInfoView::setVisibleCaption(bool visible)
{
    PanelCaption->setVisible(visible);
}

QString TVersionInfoView::classIdText(const QUuid &ClassId)
{
    // QUuid writes its hex digits in lower case, hence the conversion.
    return ClassId.toString(QUuid::WithBraces).toUpper();
}

void TVersionInfoView::setRegistrationFile(const QString &fileName)
{
    // Takes effect for later AddModule calls in every view; rows already added stay as they are.
    registrationFileOverride() = fileName;
}

QString TVersionInfoView::registrationFile()
{
    return registrationFileOverride();
}

void TVersionInfoView::AddModule(const QUuid &ClassId, const QString &ModuleName)
{
    const QString file = registrationFile();
    // An empty override selects the call without a file argument, which uses the program's own
    // registration file.
    const std::optional<QString> path = file.isEmpty() ? FileUtil::GetInprocServerPath(classIdText(ClassId))
                                                       : FileUtil::GetInprocServerPath(classIdText(ClassId), file);
    if (path)
        AddModuleFile(*path, ModuleName);
}

void TVersionInfoView::AddModuleFile(const QString &FileName, const QString &ModuleName)
{
    // The first row for a path wins: adding the same file again under another name changes
    // nothing. Paths differing only in case give two rows.
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        if (lv->topLevelItem(i)->data(0, PathRole).toString() == FileName)
            return;
    }

    // Created without a parent and only after the duplicate check, so an early return leaves
    // nothing behind. The tree takes ownership in addTopLevelItem.
    auto *row = new QTreeWidgetItem();
    row->setText(0, ModuleName);
    row->setData(0, PathRole, FileName);
    row->setToolTip(0, FileName);
    const TVersionInfo info(FileName);
    if (info.HasVersionInfo()) {
        // Version 2, 5 shows as "2.05" and 2, 12 as "2.12". The casts give asprintf the int that
        // %d expects.
        row->setText(1, QString::asprintf("%d.%02d", int(info.GetFileVersion(0)), int(info.GetFileVersion(1))));
        row->setText(2, QString::number(info.GetFileVersion(2)));
        row->setText(3, QString::number(info.GetFileVersion(3)));
    }
    for (int c = 1; c < 4; ++c)
        row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    lv->addTopLevelItem(row);
}
