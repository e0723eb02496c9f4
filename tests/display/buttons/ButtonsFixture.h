#pragma once
// Forms built as the program builds them, with the default configuration applied,
// the start-up timer stopped (these tests apply nothing from a file) and the
// protocol control listening on a port of the system's choosing.

#include "FormsFixture.h"

#include "Arx.h"
#include "GridText.h"
#include "ModalRunner.h"
#include "TCommandButton.h"
#include "TNexoCmdProtocol5X.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "ToolTipProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <utility>

// Runs the event loop until done() holds or ms pass; true when it held.
template<class F>
bool waitUntil(F done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

using ToolTipProbe::toolTipOf;

class ButtonsFixture : public FormsFixture
{
protected:
    using Item = std::pair<QString, QString>;

    void SetUp() override
    {
        FormsFixture::SetUp();
        create();
        frmMain->StartTimer->stop();
        d = frmConfiguration;
        // Without the start-up load, the control is started as that load would start it.
        d->NexoCmdProtocol5X->start();
        m = frmMain;
        setPeer(QStringLiteral("127.0.0.1:1"));
    }

    void TearDown() override
    {
        ModalRunner::setRunner(nullptr);
        FormsFixture::TearDown();
    }

    // The protocol control sends on demand to peer and listens where the system says.
    void setPeer(const QString &peer)
    {
        TArx bag;
        bag.SetName(TNexoCmdProtocol5X::BagName);
        bag.AddIntegerProperty(QString(), QStringLiteral("Mode"), 0);
        bag.AddTextProperty(QString(), QStringLiteral("ListenPort"), QStringLiteral("0"));
        bag.AddTextProperty(QString(), QStringLiteral("PortParametres"), peer);
        d->NexoCmdProtocol5X->setConfigXML(bag.ArxXml());
    }

    // The buttons grid holds exactly items, as after a user's edit of it.
    void setItems(const QList<Item> &items)
    {
        d->ButtonsTabulon->setConfigXML(gridText(items));
        Q_EMIT d->ButtonsTabulon->OnItemChange();
    }

    // Arrow presses as a user makes them: the edit is typed one off, then an arrow
    // brings it to n.
    static void pressArrowTo(TUpDown *upDown, int n)
    {
        const int from = n > 0 ? n - 1 : n + 1;
        upDown->associate()->setText(QString::number(from));
        upDown->stepBy(n > 0 ? 1 : -1);
    }

    TCommandButton *button(int i) const { return m->FButtons->buttons().value(i); }

    TfrmConfiguration *d = nullptr;
    TfrmMain *m = nullptr;
};
