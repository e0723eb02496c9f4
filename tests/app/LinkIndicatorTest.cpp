// The mark on the main window while the MQTT bridge or the peer link is down,
// on forms built as the program builds them, the links driven over loopback.
#include "FormsFixture.h"

#include "LinkIndicator.h"
#include "MosquittoBroker.h"
#include "MqttBridge.h"
#include "MqttBridgeBox.h"
#include "PanelConfig.h"
#include "RefusingPort.h"
#include "TNexoCmdProtocol5X.h"
#include "ToolTipProbe.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// An upper bound: each wait ends as soon as its condition holds, so a long one costs time on
// failure alone.
constexpr int WaitMs = 15000;

class LinkIndicatorTest : public FormsFixture
{
protected:
    // Called before the other helpers, since box and indicator are null until it has run. The
    // configuration is a copy, so the settings added here leave the caller's alone.
    void start(PanelConfig config)
    {
        ASSERT_TRUE(config.confirmClose(false).listenPort(0).writeTo(panelFile()));
        create();
        frmMain->StartTimerTimer();
        frmMain->show();
        box = frmConfiguration->MqttGroupBox;
        indicator = frmMain->findChild<LinkIndicator *>(QStringLiteral("LinkIndicator"));
        ASSERT_NE(indicator, nullptr);
    }

    // Goes the way of a user at the keyboard, so the field's own handling of typed text takes
    // part. The old text is selected and erased, or the new one would be added to it; Return ends
    // the entry.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The bridge switched on through its box, to the broker at 127.0.0.1:port.
    void connectBridgeTo(quint16 port)
    {
        type(box->HostEdit, QStringLiteral("127.0.0.1"));
        type(box->PortEdit, QString::number(port));
        // A click toggles, so a bridge that is already on must not get one. Host and port come
        // first, so the bridge is switched on with its broker already given.
        if (!box->EnabledCheckBox->isChecked())
            box->EnabledCheckBox->click();
    }

    // Asks about the mark itself, whether or not the window around it is on screen. In this class
    // the name hides the fixture's list of messages.
    bool shown() const { return indicator->isVisibleTo(frmMain); }

    MqttBridgeBox *box = nullptr;
    LinkIndicator *indicator = nullptr;
};

} // namespace

TEST_F(LinkIndicatorTest, ABridgeThatIsDownShowsWithItsReasonAndNothingShowsWhenConnectedOrOff)
{
    // A peer reached only on demand, never tried: nothing to say about it.
    start(PanelConfig().mode(0));
    EXPECT_FALSE(shown());

    RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    connectBridgeTo(refusing.port());
    ASSERT_TRUE(QTest::qWaitFor([this] { return shown(); }, WaitMs));
    const QString tip = ToolTipProbe::toolTipOf(indicator);
    EXPECT_TRUE(tip.contains(QStringLiteral("127.0.0.1:%1").arg(refusing.port()))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(frmConfiguration->FMqtt->statusText())) << tip.toStdString();
    EXPECT_TRUE(indicator->text().contains(QLatin1String("MQTT"))) << indicator->text().toStdString();
    // In the window's top right corner, whole.
    EXPECT_TRUE(frmMain->rect().contains(indicator->geometry()));
    EXPECT_LT(indicator->geometry().right(), frmMain->width());
    EXPECT_GT(indicator->geometry().left(), frmMain->width() / 2);
    EXPECT_LT(indicator->geometry().top(), 10);

    box->EnabledCheckBox->click();
    EXPECT_EQ(frmConfiguration->FMqtt->state(), MqttBridge::State::Off);
    EXPECT_FALSE(shown());

    // The skip stands here so that the checks above, which need no broker, run without mosquitto
    // too.
    if (!MosquittoBroker::installed())
        GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    connectBridgeTo(broker.port());
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return frmConfiguration->FMqtt->state() == MqttBridge::State::Connected; }, WaitMs))
        << frmConfiguration->FMqtt->statusText().toStdString();
    EXPECT_FALSE(shown());
}

TEST_F(LinkIndicatorTest, AKeptPeerLinkThatIsLostShowsUntilItIsBack)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    // Kept in a variable because the system chose the number and the server has to listen on the
    // same one again after it was closed.
    const quint16 peerPort = peer.serverPort();
    start(PanelConfig().mode(-1).peer(QStringLiteral("127.0.0.1:%1").arg(peerPort)));
    const PacketTransport *transport = frmConfiguration->NexoCmdProtocol5X->transport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport->peerState() == PacketTransport::PeerState::Connected; }, WaitMs))
        << transport->peerStatus().toStdString();
    EXPECT_FALSE(shown());

    // The peer goes away: its connection closed and nobody listening any more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.hasPendingConnections(); }, WaitMs));
    QTcpSocket *link = peer.nextPendingConnection();
    // Closing the server ends the listening but leaves accepted connections open, so the link has
    // to be cut by itself. The listening ends first: the other way round, a quick new try could
    // still get through.
    peer.close();
    link->abort();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shown(); }, WaitMs)) << transport->peerStatus().toStdString();
    QString tip = ToolTipProbe::toolTipOf(indicator);
    EXPECT_TRUE(tip.contains(QStringLiteral("Peer 127.0.0.1:%1: not reachable").arg(peerPort))) << tip.toStdString();
    EXPECT_TRUE(indicator->text().contains(QLatin1String("Peer"))) << indicator->text().toStdString();

    // Both down: one line for each.
    RefusingPort refusing;
    connectBridgeTo(refusing.port());
    // The mark is already there for the peer, so shown() would say nothing about the bridge; its
    // own state is waited for instead.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return frmConfiguration->FMqtt->state() == MqttBridge::State::Retrying; }, WaitMs));
    tip = ToolTipProbe::toolTipOf(indicator);
    // One line break makes two lines, one for each link.
    EXPECT_EQ(tip.count(u'\n'), 1) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QLatin1String("MQTT")) && tip.contains(QLatin1String("Peer"))) << tip.toStdString();
    // With the bridge off again, the mark at the end depends on the peer alone.
    box->EnabledCheckBox->click();

    // Back on the same port: the link comes up again at its next try.
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, peerPort));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport->peerState() == PacketTransport::PeerState::Connected; }, WaitMs))
        << transport->peerStatus().toStdString();
    EXPECT_FALSE(shown());
}
