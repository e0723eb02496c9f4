// The browser view's tab on the Communication page, driven through its controls
// on forms built as the program builds them: edits reach the view through its
// checking setter, refusals leave it as it was, each Renew changes its own token.
#include "FormsFixture.h"

#include "PanelConfig.h"
#include "WebView.h"
#include "WebViewBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace {

// The tokens that start() writes into the panel file. The tests compare against them to see
// whether a token was kept or renewed.
const QString ViewToken = QStringLiteral("view-token-for-the-dialog-01");
const QString OperateToken = QStringLiteral("operate-token-for-the-dialog-01");

// Port 0 lets the system pick an unused port. The probe closes when the function returns, so the
// view can listen there afterwards. A result of 0 means that no port could be had, and callers
// assert against it.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

class WebViewBoxTest : public FormsFixture
{
protected:
    // Writes the panel file before the forms are built and fires the start timer by hand, and only
    // then looks up box and view. It returns void because the ASSERT macros leave a function with
    // a plain return.
    void start(quint16 port)
    {
        PanelConfig config;
        config.lines(1).caption(QStringLiteral("Speed"), QString()).confirmClose(false).autoSave(false);
        // The view starts switched off but with a port and both tokens given, so a test decides
        // when it begins to listen and knows the values it starts from.
        config.section("  <ARX name=\"WebView\">\r\n"
                       "    <NTP_BOOL name=\"Enabled\" value=\"false\"/>\r\n"
                       "    <NTP_INT name=\"Port\" value=\""
                       + QByteArray::number(port)
                       + "\"/>\r\n"
                         "    <NTP_TXT name=\"ViewToken\" value=\""
                       + ViewToken.toLatin1()
                       + "\"/>\r\n"
                         "    <NTP_TXT name=\"OperateToken\" value=\""
                       + OperateToken.toLatin1()
                       + "\"/>\r\n"
                         "  </ARX>\r\n");
        ASSERT_TRUE(config.writeTo(panelFile()));
        create();
        frmMain->StartTimerTimer();
        box = frmConfiguration->WebGroupBox;
        view = frmMain->findChild<WebView *>();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(view, nullptr);
    }

    // Replaces the text as a user would. Backspace removes the selection first, so an empty text
    // clears the field too, and Return makes the line edit report that editing is finished.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    WebViewBox *box = nullptr;
    WebView *view = nullptr;
};

} // namespace

TEST_F(WebViewBoxTest, EditsReachTheViewAndWhatItRefusesChangesNothing)
{
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    start(port);
    ASSERT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->EnabledCheckBox->isChecked());
    EXPECT_EQ(box->AddressEdit->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(box->PortEdit->text(), QString::number(port));
    EXPECT_EQ(box->ViewTokenEdit->text(), ViewToken);
    EXPECT_EQ(box->OperateTokenEdit->text(), OperateToken);
    EXPECT_TRUE(box->ViewTokenEdit->isReadOnly());

    // The settings before any refused edit. Each case must leave them equal to this copy, so the
    // cases do not build on one another.
    const WebSettings before = view->settings();
    // One refused edit: the field as a pointer to member, the text typed into it, and a part of
    // the message that must appear, compared without regard to case.
    struct Case
    {
        QLineEdit *WebViewBox::*edit;
        const char *text;
        const char *messagePart;
    };
    // Each row fails for another reason: "x" is no number, 70000 is above 65535, the highest port,
    // "panel.example" is a name where a numeric address is expected, and a certificate file is
    // given without its key.
    const Case cases[] = {{&WebViewBox::PortEdit, "x", "not a number"},
                          {&WebViewBox::PortEdit, "70000", "port"},
                          {&WebViewBox::AddressEdit, "panel.example", "address"},
                          {&WebViewBox::CertificateFileEdit, "cert.pem", "key"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied for each case, so that a size of 1 means exactly one message for this edit.
        shown.clear();
        type(box->*c.edit, QString::fromLatin1(c.text));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].request.text.contains(QLatin1String(c.messagePart), Qt::CaseInsensitive))
            << shown[0].request.text.toStdString();
        EXPECT_EQ(view->settings(), before);
        // The box shows what stays.
        EXPECT_EQ(box->PortEdit->text(), QString::number(port));
        EXPECT_EQ(box->AddressEdit->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(box->CertificateFileEdit->text(), QString());
    }

    // Switched on: the view listens where the box says, and the link opens it.
    shown.clear();
    // The message of the last refused case is cleared above, so an empty list here means that
    // switching on raised none.
    box->EnabledCheckBox->click();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(view->settings().enabled);
    // The setting changes at once, but listening is waited for with the event loop running, for at
    // most 5 seconds. The view's status is printed if it fails.
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->isListening(); }, 5000)) << view->status().toStdString();
    EXPECT_EQ(view->port(), port);
    const QString link = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->LinkLabel->text().contains(link); }, 5000))
        << box->LinkLabel->text().toStdString();
    EXPECT_TRUE(box->LinkLabel->openExternalLinks());

    // A new port moves it there.
    const quint16 other = freePort();
    // The view still holds the first port, so the system hands out a different one and the move
    // can be seen.
    ASSERT_NE(other, 0);
    type(box->PortEdit, QString::number(other));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(view->settings().port, other);
    // The settings have the new port at once, while the port really listened on may follow later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->port() == other; }, 5000)) << view->status().toStdString();

    box->EnabledCheckBox->click();
    EXPECT_FALSE(view->settings().enabled);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !view->isListening(); }, 5000));
}

TEST_F(WebViewBoxTest, EachRenewButtonChangesItsOwnTokenOnly)
{
    // The view stays switched off in this test, so it does not matter whether the default port is
    // free on the machine.
    start(WebSettings::DefaultPort);
    // The dialog follows the file's state while it shows.
    ASSERT_TRUE(frmMain->saveAtClose());
    frmConfiguration->show();
    // Waits until the label contains the words, because its text need not change in the same call
    // as the panel. The result is false after 5 seconds without them.
    const auto fileState = [this](const char *words) {
        return QTest::qWaitFor([&] { return frmConfiguration->ModifiedLabel->text().contains(QLatin1String(words)); },
                               5000);
    };
    ASSERT_TRUE(fileState("as the file holds")) << frmConfiguration->ModifiedLabel->text().toStdString();
    // The file state was confirmed just before, so a later "Modified" comes from this renewal.
    box->RenewViewTokenButton->click();
    const QString view1 = view->settings().viewToken;
    EXPECT_NE(view1, ViewToken);
    // A token is written with two characters for each of its bytes.
    EXPECT_EQ(view1.size(), 2 * WebSettings::TokenBytes);
    EXPECT_EQ(view->settings().operateToken, OperateToken);
    EXPECT_EQ(box->ViewTokenEdit->text(), view1);

    // The dialog tells that the panel now differs from its file.
    EXPECT_TRUE(fileState("Modified")) << frmConfiguration->ModifiedLabel->text().toStdString();

    // The second renewal is checked against view1, not the file's token, so a view token changed
    // by the wrong button would show.
    box->RenewOperateTokenButton->click();
    EXPECT_EQ(view->settings().viewToken, view1);
    EXPECT_NE(view->settings().operateToken, OperateToken);
    EXPECT_EQ(box->OperateTokenEdit->text(), view->settings().operateToken);
    EXPECT_TRUE(shown.isEmpty());
}

// Needs no forms and so uses no fixture: the box is built directly with a null view and must come
// up disabled, with its token field empty.
TEST(WebViewBoxWithoutView, IsDisabled)
{
    WebViewBox box(nullptr);
    EXPECT_FALSE(box.isEnabled());
    EXPECT_TRUE(box.ViewTokenEdit->text().isEmpty());
}
