// The MQTT bridge's box on the Communication page, and a clicked button reaching
// a real broker, on forms built as the program builds them.
#include "FormsFixture.h"

#include "MosquittoBroker.h"
#include "MqttBridge.h"
#include "MqttBridgeBox.h"
#include "PanelConfig.h"
#include "TCommandButton.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

// Drives the MQTT bridge's controls with key presses and clicks and compares what the box shows
// with what the bridge holds. Each test calls start first: it writes a panel file, builds the
// forms from it and fills box and bridge, which are null until then. An edit goes from a line edit
// into the bridge's settings, and the outcome comes back as settings, state, status text or a
// message in the fixture's shown list. One test follows the path on to a running broker and reads
// the published topics back.
class MqttBridgeBoxTest : public FormsFixture
{
protected:
    // The section is raw panel file text, so a test can begin with bridge settings already stored;
    // an empty one leaves the bridge at its defaults. The file has to be written before create,
    // and the pointers can be taken once the forms exist.
    void start(const QByteArray &section)
    {
        PanelConfig config;
        config.lines(1).caption(QStringLiteral("Speed"), QString());
        config.number(QStringLiteral("NoOfButtons"), 2).flag(QStringLiteral("ShowButtons"), true);
        config.button(QStringLiteral("Start"), QStringLiteral("Start;1"))
            .button(QStringLiteral("Stop"), QStringLiteral("Stop;1"));
        ASSERT_TRUE(config.section(section).writeTo(panelFile()));
        create();
        frmMain->StartTimerTimer();
        box = frmConfiguration->MqttGroupBox;
        bridge = frmConfiguration->FMqtt;
    }

    static void type(QLineEdit *edit, const QString &text)
    {
        // The old text is selected and deleted first, since keyClicks would otherwise add to it.
        // Return then ends the edit and the value is applied.
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    MqttBridgeBox *box = nullptr;
    MqttBridge *bridge = nullptr;
};

} // namespace

TEST_F(MqttBridgeBoxTest, EditsApplyAtOnceAndABadHostOrPortIsRefusedWithAMessage)
{
    start({});
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->EnabledCheckBox->isChecked());
    EXPECT_TRUE(box->ClientIdEdit->placeholderText().startsWith(QLatin1String("orvane-")));

    type(box->HostEdit, QStringLiteral("broker.example"));
    type(box->PortEdit, QStringLiteral("1884"));
    EXPECT_EQ(bridge->settings().host, QStringLiteral("broker.example"));
    EXPECT_EQ(bridge->settings().port, 1884);
    EXPECT_TRUE(shown.isEmpty());

    struct Case
    {
        QLineEdit *MqttBridgeBox::*edit;
        const char *text;
        const char *messagePart;
    };
    const Case cases[] = {{&MqttBridgeBox::HostEdit, "no host", "host"},
                          {&MqttBridgeBox::PortEdit, "70000", "port"},
                          {&MqttBridgeBox::PortEdit, "x", "port"},
                          {&MqttBridgeBox::KeepAliveEdit, "1", "Keep-alive"}};
    // Ports end at 65535, so 70000 is refused although it is a number. After each refusal the edit
    // is back at the accepted value, so the same host and port checks hold for every case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        shown.clear();
        type(box->*c.edit, QString::fromLatin1(c.text));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].request.text.contains(QLatin1String(c.messagePart))) << shown[0].request.text.toStdString();
        EXPECT_EQ(box->HostEdit->text(), QStringLiteral("broker.example"));
        EXPECT_EQ(box->PortEdit->text(), QStringLiteral("1884"));
        EXPECT_EQ(bridge->settings().port, 1884);
    }
}

TEST_F(MqttBridgeBoxTest, AClickedButtonIsPublishedAndTheStatusShows)
{
    if (!MosquittoBroker::installed())
        GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    // The broker runs before the panel file is written because its port goes into that file.
    start("  <ARX name=\"MqttBridge\">\r\n"
          "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
          "    <NTP_TXT name=\"Host\" value=\"127.0.0.1\"/>\r\n"
          "    <NTP_INT name=\"Port\" value=\""
          + QByteArray::number(broker.port())
          + "\"/>\r\n"
            "    <NTP_TXT name=\"TopicPrefix\" value=\"p/\"/>\r\n"
            "  </ARX>\r\n");
    EXPECT_TRUE(box->EnabledCheckBox->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([this] { return bridge->state() == MqttBridge::State::Connected; }, 15000))
        << bridge->statusText().toStdString();
    EXPECT_TRUE(box->StatusLabel->text().startsWith(QLatin1String("Connected")))
        << box->StatusLabel->text().toStdString();

    MosquittoBroker::Subscriber buttons;
    // The subscription must stand before the click: a broker passes a message that is not retained
    // only to those subscribed at that moment.
    ASSERT_TRUE(buttons.start(broker, QStringLiteral("p/button/+")));
    ASSERT_GE(frmMain->FButtons->buttons().size(), 2);
    frmMain->FButtons->buttons()[1]->click();
    // Topics count buttons from 1, so index 1 becomes prefix p/ plus button/2, with the button's
    // command as payload.
    EXPECT_EQ(buttons.next(), "p/button/2 Stop;1");

    // Switched off on the page: the broker is left with the offline status.
    box->EnabledCheckBox->click();
    EXPECT_EQ(bridge->state(), MqttBridge::State::Off);
    EXPECT_EQ(broker.receive(QStringLiteral("p/status")), "offline");
}

TEST_F(MqttBridgeBoxTest, ThePlaceholdersShowTheDefaultsOfThisPanelFile)
{
    start({});
    // completeBaseName cuts at the last dot: a file a.b.c gives a.b.
    const QString name = QFileInfo(panelFile()).completeBaseName();
    EXPECT_TRUE(box->ClientIdEdit->placeholderText().endsWith(u'-' + name))
        << box->ClientIdEdit->placeholderText().toStdString();
    EXPECT_TRUE(box->TopicPrefixEdit->placeholderText().endsWith(u'/' + name + u'/'))
        << box->TopicPrefixEdit->placeholderText().toStdString();
    EXPECT_EQ(box->ClientIdEdit->placeholderText(), bridge->clientId());
    EXPECT_EQ(box->TopicPrefixEdit->placeholderText(), bridge->topicPrefix());
}

TEST_F(MqttBridgeBoxTest, ALongStatusMovesNothingAndShowsWholeInItsToolTip)
{
    start({});
    frmConfiguration->resize(1366, 768);
    frmConfiguration->PageControl->setCurrentWidget(frmConfiguration->CommunicationTabSheet);
    frmConfiguration->show();
    QCoreApplication::processEvents();
    const QRect boxBefore = box->geometry();
    const QRect hostBefore = box->HostEdit->geometry();
    const QRect portBefore = box->PortEdit->geometry();
    const int labelWidth = box->StatusLabel->width();

    // TLS with a CA file that is not there fails at once, with a long sentence.
    type(box->CaFileEdit, QStringLiteral("/srv/plant") + QStringLiteral("/north/hall-7").repeated(16)
                              + QStringLiteral("/authority.crt"));
    // Enabling comes last, so that the first attempt already has TLS and the CA path.
    box->TlsCheckBox->click();
    box->EnabledCheckBox->click();
    ASSERT_EQ(bridge->state(), MqttBridge::State::Failed) << bridge->statusText().toStdString();
    // Layout changes are posted as events; without this the geometry checks below would pass
    // before a shift could happen.
    QCoreApplication::processEvents();
    const QFontMetrics metrics(box->StatusLabel->font());
    // Proves the case is hard enough: a text over three label widths long cannot fit whole in two
    // lines.
    ASSERT_GT(metrics.horizontalAdvance(bridge->statusText()), 3 * labelWidth) << bridge->statusText().toStdString();

    EXPECT_EQ(box->geometry(), boxBefore);
    EXPECT_EQ(box->HostEdit->geometry(), hostBefore);
    EXPECT_EQ(box->PortEdit->geometry(), portBefore);
    EXPECT_EQ(box->StatusLabel->toolTip(), bridge->statusText());
    // What the label shows fits it: two lines at most, each within its width.
    const QStringList lines = box->StatusLabel->text().split(u'\n');
    EXPECT_LE(lines.size(), 2) << box->StatusLabel->text().toStdString();
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), box->StatusLabel->contentsRect().width()) << line.toStdString();
    EXPECT_LE(box->StatusLabel->sizeHint().height(), box->StatusLabel->height());
}
