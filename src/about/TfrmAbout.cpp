/*
 * Shows the About frame in a small window of fixed size with a close button. The constructor
 * builds everything once, and each showing centres the dialog over its owner again.
 */
#include "TfrmAbout.h"

#include "Dock.h"
#include "TFrameAbout.h"

#include <QLabel>
#include <QPushButton>

// The base class gets no parent, so the owner neither deletes this dialog nor keeps it on top; it
// is remembered only for centring.
TfrmAbout::TfrmAbout(QWidget *owner)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , FOwner(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About"));
    setModal(false);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(366, 211);

    FrameAbout1 = new TFrameAbout(this);
    FrameAbout1->setObjectName(QStringLiteral("FrameAbout1"));
    QFont larger(QStringLiteral("MS Sans Serif"));
    larger.setPixelSize(12);
    for (QLabel *label :
         {FrameAbout1->LabelName, FrameAbout1->LabelVersion, FrameAbout1->LabelCopyright, FrameAbout1->LabelWebLink})
        label->setFont(larger);
    // The labels were sized to their texts in the frame's own font.
    for (QLabel *label : FrameAbout1->findChildren<QLabel *>())
        label->adjustSize();
    // Puts the maker's address back even if the frame took another one from the program file.
    FrameAbout1->setWebLink(TFrameAbout::webAddress());
    Dock::setAlign(FrameAbout1, TAlign::Client);

    btnClose = new QPushButton(tr("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(288, 8, 70, 22);
    // Keeps the button in front of its sibling, the frame, where the two overlap.
    btnClose->raise();
    connect(btnClose, &QPushButton::clicked, this, &TfrmAbout::btnCloseClick);
}

void TfrmAbout::btnCloseClick()
{
    close();
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    if (FOwner) {
        const QRect owner = FOwner->frameGeometry();
        // With the fixed size of 366 x 211 the top left corner lands 183 pixels left of and 105
        // above the owner's centre.
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}
