/*
 * Drives the main window and its configuration dialog through the controls a user would touch,
 * then checks the command buttons' place, size, caption, command, focus and send result. The
 * window m, the dialog d, the list of message boxes in shown and the preset answer come from
 * ButtonsFixture, which ButtonPanel extends by showing the window first. Sending tests put a
 * loopback TCP listener at the other end, two of them an MQTT broker as well, and read what
 * arrives there. Sends and focus changes need the event loop, so such results are awaited before
 * they are checked.
 */
#include "ButtonsFixture.h"

#include "MosquittoBroker.h"
#include "MqttBridge.h"

#include "PanelSettings.h"
#include "ArxXInifile.h"
#include "TNexoCmdProtocol5XPage.h"
#include "TPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>

#include <QPointer>

#include <memory>

namespace {

// The values are row indices of PanelPosComboBox and are also written to PosShowButtons, so they
// must keep the order of that box.
enum Side { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// A removed button's slot gives (-1, -1). The indices stay lined up and a comparison with real
// places fails instead of crashing.
QList<QPoint> positions(const TfrmMain *m)
{
    QList<QPoint> list;
    for (int i = 0; i < m->FButtons->count(); ++i)
        list.append(m->FButtons->buttons()[i] ? m->FButtons->buttons()[i]->pos() : QPoint(-1, -1));
    return list;
}

// An empty slot gives the invalid QSize(), which differs from any size a real button has.
QList<QSize> sizes(const TfrmMain *m)
{
    QList<QSize> list;
    for (int i = 0; i < m->FButtons->count(); ++i)
        list.append(m->FButtons->buttons()[i] ? m->FButtons->buttons()[i]->size() : QSize());
    return list;
}

// A free loopback port: the listener is closed again at once.
quint16 freePort()
{
    // The port is read before the probe's destructor closes it. If listening failed the result is
    // 0, which the callers assert against.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The next packet line a test peer receives, without its line end; a text in
// angle brackets when none came.
QString receiveLine(QTcpServer &server, std::unique_ptr<QTcpSocket> &socket)
{
    // The first call accepts the connection and leaves it in the caller's socket, so later calls
    // read further lines from the same connection. The server is the socket's QObject parent, so
    // callers declare the socket after the server: it is then destroyed first and not deleted
    // twice.
    if (!socket) {
        if (!waitUntil([&server] { return server.hasPendingConnections(); }))
            return QStringLiteral("<no connection>");
        socket.reset(server.nextPendingConnection());
    }
    QTcpSocket *s = socket.get();
    if (!waitUntil([s] { return s->canReadLine(); }))
        return QStringLiteral("<no line>");
    QByteArray line = s->readLine();
    // Only line ends are cut. Spaces at the end of a command stay, which the test for exact
    // delivery depends on.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

class ButtonPanel : public ButtonsFixture
{
protected:
    void SetUp() override
    {
        ButtonsFixture::SetUp();
        // A shown window keeps its docked panels in step with its size.
        m->show();
        // A fatal failure in SetUp keeps the test body from running, so no test measures a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    }

    // The panel on side, buttons of size w x h, first at `first`, `spacing` apart:
    // set through the Layout page's controls in the order a user would.
    void layOut(Side side, int extent, int first, int spacing, int w, int h)
    {
        d->PanelPosComboBox->setCurrentIndex(side);
        d->PanelWHEdit->setText(QString::number(extent));
        d->ButtonWidthEdit->setText(QString::number(w));
        d->ButtonHeightEdit->setText(QString::number(h));
        // Position and spacing come after the sizes, because a new height by itself does not move
        // the buttons. These two edits lay them out with the final sizes.
        d->PosFirstBtnEdit->setText(QString::number(first));
        d->ButtonSpacingEdit->setText(QString::number(spacing));
    }
};

TEST_F(ButtonPanel, DefaultConfigurationGivesThreeBlankButtonsOnTheRight)
{
    ASSERT_EQ(m->FButtons->count(), 3);
    ASSERT_EQ(m->FButtons->buttons().size(), 3);
    EXPECT_EQ(m->ButtonsPanel->width(), 100);
    // QRect::right() is the last column inside the rectangle, so equal values mean the panel
    // touches the window's edge.
    EXPECT_EQ(m->ButtonsPanel->geometry().right(), m->rect().right());
    // The step of 60 is the button height of 26 plus a gap of 34: 26, 86, 146.
    EXPECT_EQ(positions(m), (QList<QPoint>{{0, 26}, {0, 86}, {0, 146}}));
    EXPECT_EQ(sizes(m), QList<QSize>(3, QSize(89, 26)));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(button(i)->parentWidget(), m->ButtonsPanel);
        EXPECT_TRUE(button(i)->text().isEmpty());
        EXPECT_TRUE(button(i)->Command.isEmpty());
        EXPECT_FALSE(button(i)->hasClickHandler());
    }
}

TEST_F(ButtonPanel, EachSideDocksThePanelAndLinesTheButtonsUp)
{
    struct Case
    {
        const char *name;
        Side side;
        QList<QPoint> expected;
    };
    // The step is the button's size along the panel plus the spacing of 2. In a column that is 22
    // + 2 = 24, giving 10, 34, 58; in a row it is 70 + 2 = 72, giving 10, 82, 154.
    const QList<QPoint> column{{0, 10}, {0, 34}, {0, 58}};
    const QList<QPoint> row{{10, 0}, {82, 0}, {154, 0}};
    const Case cases[] = {
        {"Left", Left, column},
        {"Right", Right, column},
        {"Top", Top, row},
        {"Bottom", Bottom, row},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are the same for each side, so after the first round only the combo box
        // changes and the buttons must follow from that alone.
        layOut(c.side, 120, 10, 2, 70, 22);
        EXPECT_EQ(positions(m), c.expected);
        EXPECT_EQ(sizes(m), QList<QSize>(3, QSize(70, 22)));
        const QRect panel = m->ButtonsPanel->geometry();
        const QRect client = m->rect();
        switch (c.side) {
        case Left:
            EXPECT_EQ(panel.left(), 0);
            EXPECT_EQ(panel.width(), 120);
            break;
        case Right:
            EXPECT_EQ(panel.right(), client.right());
            EXPECT_EQ(panel.width(), 120);
            break;
        case Top:
            EXPECT_EQ(panel.width(), client.width());
            EXPECT_EQ(panel.height(), 120);
            // Only the top panel is checked against the main panel, which must begin below it.
            EXPECT_LE(panel.bottom(), m->MainPanel->geometry().top());
            break;
        case Bottom:
            EXPECT_EQ(panel.bottom(), client.bottom());
            EXPECT_EQ(panel.width(), client.width());
            EXPECT_EQ(panel.height(), 120);
            break;
        }
    }
}

TEST_F(ButtonPanel, ButtonsOfDifferentSizesKeepTheExactSpacing)
{
    layOut(Top, 40, 5, 3, 50, 20);
    // Resizing one button from code does not lay out the others. The spacing edit that follows
    // does, and it must use each button's own width and not the width in the edit.
    button(1)->resize(80, 20);
    d->ButtonSpacingEdit->setText(QStringLiteral("4"));
    // From 5 the first button takes 50 and the gap 4, giving 59. The second takes 80 and the gap
    // 4, giving 143.
    EXPECT_EQ(positions(m), (QList<QPoint>{{5, 0}, {59, 0}, {143, 0}}));
}

TEST_F(ButtonPanel, NewHeightGrowsButtonsInPlaceUntilTheNextArrangement)
{
    layOut(Left, 100, 10, 2, 70, 22);
    ASSERT_EQ(positions(m), (QList<QPoint>{{0, 10}, {0, 34}, {0, 58}}));

    d->ButtonHeightEdit->setText(QStringLiteral("30"));
    EXPECT_EQ(sizes(m), QList<QSize>(3, QSize(70, 30)));
    // The buttons overlap for now: the first reaches from 10 to 40 while the second still starts
    // at 34.
    EXPECT_EQ(positions(m), (QList<QPoint>{{0, 10}, {0, 34}, {0, 58}}));

    d->PosFirstBtnEdit->setText(QStringLiteral("11"));
    // The new position triggers the arrangement, now with a step of 30 + 2 = 32: 11, 43, 75.
    EXPECT_EQ(positions(m), (QList<QPoint>{{0, 11}, {0, 43}, {0, 75}}));
}

TEST_F(ButtonPanel, EmptyOrUnreadableEditsLeaveTheButtonsWhereTheyAre)
{
    layOut(Left, 100, 10, 2, 70, 22);
    const QList<QPoint> before = positions(m);
    const QList<QSize> sizesBefore = sizes(m);
    // One edit at a time is spoilt and then restored, so a failure points to the edit named in the
    // trace.
    for (QLineEdit *edit : {d->PosFirstBtnEdit, d->ButtonSpacingEdit, d->ButtonHeightEdit, d->ButtonWidthEdit}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        const QString old = edit->text();
        edit->setText(QString());
        edit->setText(QStringLiteral("x"));
        // Asks for an arrangement while the edit holds no number. Without this call the test would
        // only show that the edit itself triggered nothing.
        m->ButtonsPanelResize();
        EXPECT_EQ(positions(m), before);
        EXPECT_EQ(sizes(m), sizesBefore);
        edit->setText(old);
    }
    const int width = m->ButtonsPanel->width();
    // The panel's own extent follows the same rule: an empty text keeps the last width.
    d->PanelWHEdit->setText(QString());
    EXPECT_EQ(m->ButtonsPanel->width(), width);
}

TEST_F(ButtonPanel, ArrowsChangeTheCountAndDressOnlyTheNewButtons)
{
    // There are four rows for three buttons. The fourth row has no button to go to until the count
    // is raised further down.
    setItems({{QStringLiteral("One"), QStringLiteral("1")},
              {QStringLiteral("Two"), QStringLiteral("2")},
              {QStringLiteral("Three"), QStringLiteral("3")},
              {QStringLiteral("Four"), QStringLiteral("4")}});
    TCommandButton *first = button(0);

    pressArrowTo(d->NoOfButtonsUpDown, 1);
    EXPECT_EQ(m->FButtons->count(), 1);
    // The list keeps its length; the removed buttons' slots are empty.
    ASSERT_EQ(m->FButtons->buttons().size(), 3);
    // The same pointer shows that the first button survived and was not replaced by a similar one.
    EXPECT_EQ(m->FButtons->buttons()[0], first);
    EXPECT_EQ(m->FButtons->buttons()[1], nullptr);
    EXPECT_EQ(m->FButtons->buttons()[2], nullptr);
    // Counting the panel's children proves the removed buttons are destroyed and not just dropped
    // from the list.
    EXPECT_EQ(m->ButtonsPanel->findChildren<TCommandButton *>().size(), 1);

    // The font changes while one button exists, so the three added next must take it when they are
    // created. The first button is expected to show it too.
    d->FPanel->setButtonFont({QStringLiteral("Courier"), d->FPanel->buttonFont().Size, d->FPanel->buttonFont().Color});
    pressArrowTo(d->NoOfButtonsUpDown, 4);
    ASSERT_EQ(m->FButtons->count(), 4);
    ASSERT_EQ(m->FButtons->buttons().size(), 4);
    EXPECT_EQ(m->FButtons->buttons()[0], first);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(button(i), nullptr);
        EXPECT_TRUE(button(i)->isVisibleTo(m->ButtonsPanel));
        EXPECT_EQ(button(i)->font().family(), QStringLiteral("Courier"));
        EXPECT_EQ(button(i)->text(), d->ButtonsTabulon->KeyAt(i));
        EXPECT_EQ(button(i)->Command, QString::number(i + 1));
    }
    // The fourth button continues the default step of 60, from 146 to 206.
    EXPECT_EQ(positions(m), (QList<QPoint>{{0, 26}, {0, 86}, {0, 146}, {0, 206}}));
}

TEST_F(ButtonPanel, ArrowBackToTheExistingCountDoesNothingAtAll)
{
    // Keeps the pointers, so that the comparison at the end notices a rebuilt button even if it
    // looks the same.
    const QList<TCommandButton *> before = m->FButtons->buttons();
    const QFont font = button(0)->font();
    // Changes that the next real count change would apply.
    d->ButtonsTabulon->setConfigXML(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
        "<ARX name=\"Tabulon2X\">\r\n  <ARX name=\"Item1\">\r\n    <NTP_TXT name=\"Key\" value=\"Go\"/>\r\n"
        "    <NTP_TXT name=\"Value\" value=\"Start\"/>\r\n  </ARX>\r\n</ARX>\r\n"));
    QFont courier = font;
    courier.setFamily(QStringLiteral("Courier"));
    button(0)->setFont(courier); // a rebuild would draw the panel's button font again
    // An odd place that no arrangement would produce, so any new layout shows.
    button(0)->move(3, 3);

    d->NoOfButtonsEdit->setText(QStringLiteral("4"));
    EXPECT_EQ(m->FButtons->count(), 3) << "typing alone changes nothing";
    // The step takes the typed 4 back to 3, which is the count that already exists.
    d->NoOfButtonsUpDown->stepBy(-1);

    EXPECT_EQ(m->FButtons->buttons(), before);
    // The grid now holds the caption "Go", but without a change of count it must not reach the
    // button.
    EXPECT_EQ(button(0)->text(), QString());
    EXPECT_EQ(button(0)->font(), courier);
    EXPECT_EQ(button(0)->pos(), QPoint(3, 3));
}

TEST_F(ButtonPanel, ButtonsBeyondTheGridStayBlankAndInert)
{
    // Two rows for three buttons leave the third without caption, command or click handler.
    setItems({{QStringLiteral("Start"), QStringLiteral("Run")}, {QStringLiteral("Stop"), QStringLiteral("Halt")}});
    EXPECT_EQ(button(0)->text(), QStringLiteral("Start"));
    EXPECT_EQ(button(0)->Command, QStringLiteral("Run"));
    EXPECT_TRUE(button(0)->hasClickHandler());
    EXPECT_EQ(button(1)->text(), QStringLiteral("Stop"));
    EXPECT_EQ(button(1)->Command, QStringLiteral("Halt"));
    EXPECT_TRUE(button(2)->text().isEmpty());
    EXPECT_TRUE(button(2)->Command.isEmpty());
    EXPECT_FALSE(button(2)->hasClickHandler());

    // A blank button must not even attempt a send, so neither a message box nor a protocol error
    // may follow. Running the events first gives a queued report the chance to show up.
    QSignalSpy errors(d->NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnError);
    QTest::mouseClick(button(2), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(errors.count(), 0);
}

// A caption wider than its button is cut with "…" and shows whole in the tool tip.
TEST_F(ButtonPanel, ALongCaptionIsCutVisiblyAndShownWholeInTheToolTip)
{
    // Sixty wide letters make the caption far wider than the button in any usual font.
    const QString caption = QStringLiteral("Emergency stop all ") + QString(60, u'W');
    setItems({{caption, QStringLiteral("Stop")}, {QStringLiteral("Go"), QStringLiteral("Run")}});
    EXPECT_EQ(button(0)->text(), caption);
    // This local text hides the fixture's list of message boxes, which has the same name, for the
    // rest of the test.
    const QString shown = button(0)->shownText();
    EXPECT_TRUE(shown.startsWith(u'E')) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The cut text has to be narrower than the button, or the "…" itself would be clipped.
    EXPECT_LT(button(0)->fontMetrics().horizontalAdvance(shown), button(0)->width());
    EXPECT_EQ(toolTipOf(button(0)), caption);

    EXPECT_EQ(button(1)->shownText(), QStringLiteral("Go"));
    // A caption that fits needs no tool tip, so the tip stays empty.
    EXPECT_EQ(toolTipOf(button(1)), QString());
    // A tool tip of the button's own is left alone.
    button(0)->setToolTip(QStringLiteral("own"));
    EXPECT_EQ(toolTipOf(button(0)), QStringLiteral("own"));
}

// A button takes the focus by Tab or a click, and Space then sends its command:
// the focus must show however it came.
TEST_F(ButtonPanel, AButtonShowsItsFocus)
{
    setItems({{QStringLiteral("Start"), QStringLiteral("Run")}, {QStringLiteral("Stop"), QStringLiteral("Halt")}});
    m->show();
    // A widget has the focus only while its window is active, so activation must come before the
    // loop.
    QApplication::setActiveWindow(m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::MouseFocusReason, Qt::TabFocusReason}) {
        SCOPED_TRACE(int(reason));
        button(0)->setFocus(reason);
        // Button 0 holds the focus here, so this is button 1 without it. Both pictures are of
        // button 1, since the two buttons differ by their captions anyway.
        const QImage unfocused = button(1)->grab().toImage();
        button(1)->setFocus(reason);
        ASSERT_TRUE(button(1)->hasFocus());
        EXPECT_NE(button(1)->grab().toImage(), unfocused);
    }
}

TEST_F(ButtonPanel, ItemsWithTheSameCaptionShareTheFirstCommand)
{
    // The second row's own command cannot be reached while an earlier row has the same caption:
    // the first match supplies the command for both.
    setItems({{QStringLiteral("Go"), QStringLiteral("First")}, {QStringLiteral("Go"), QStringLiteral("Second")}});
    EXPECT_EQ(button(0)->Command, QStringLiteral("First"));
    EXPECT_EQ(button(1)->Command, QStringLiteral("First"));
    EXPECT_EQ(button(1)->text(), QStringLiteral("Go"));
}

TEST_F(ButtonPanel, AnEmptiedCaptionLeavesTheButtonAsItWas)
{
    setItems({{QStringLiteral("Go"), QStringLiteral("Start")}});
    // The row now has a command but no caption. The button keeps its old caption together with its
    // old command and does not mix "Go" with "Other".
    setItems({{QString(), QStringLiteral("Other")}});
    EXPECT_EQ(button(0)->text(), QStringLiteral("Go"));
    EXPECT_EQ(button(0)->Command, QStringLiteral("Start"));
    EXPECT_TRUE(button(0)->hasClickHandler());
}

TEST_F(ButtonPanel, AGridEditByTheUserReachesTheButtons)
{
    d->show();
    // Both tab levels must show the grid, because the test clicks real cell positions and types
    // into the widget that has the focus.
    d->PageControl->setCurrentWidget(d->ButtonsTabSheet);
    d->ButtonsPageControl->setCurrentWidget(d->CaptionsCommandsTabSheet);
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    auto *grid = d->ButtonsTabulon->findChild<QAbstractItemView *>(QStringLiteral("Grid"));
    ASSERT_NE(grid, nullptr);
    // The assertion returns only from this lambda, not from the test. Selecting everything first
    // makes the typed text replace the old one, and Return closes the editor.
    const auto typeInto = [](const QString &text) {
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits through a queued call.
        QCoreApplication::processEvents();
    };

    // "Add" opens the new item's caption for typing.
    QTest::mouseClick(d->ButtonsTabulon->findChild<QPushButton *>(QStringLiteral("AddButton")), Qt::LeftButton);
    typeInto(QStringLiteral("Pump"));
    EXPECT_TRUE(waitUntil([this] { return button(0)->text() == QStringLiteral("Pump"); }));
    // The new row has a caption but no command yet, and the button must already show it.
    EXPECT_TRUE(button(0)->Command.isEmpty());

    // Column 1 holds the command. The click makes the cell current and F2 opens its editor.
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(grid, Qt::Key_F2);
    typeInto(QStringLiteral("Pump on"));
    EXPECT_TRUE(waitUntil([this] { return button(0)->Command == QStringLiteral("Pump on"); }));
}

TEST_F(ButtonPanel, HidingThePanelKeepsTheButtons)
{
    setItems({{QStringLiteral("Go"), QStringLiteral("Start")}});
    const QList<TCommandButton *> before = m->FButtons->buttons();
    const QList<QPoint> places = positions(m);

    d->ShowBtnsCheckBox->setChecked(false);
    EXPECT_FALSE(m->ButtonsPanel->isVisible());
    // A child of a hidden parent does not count as visible, so the button goes with the panel
    // without being hidden itself.
    EXPECT_FALSE(button(0)->isVisible());

    d->ShowBtnsCheckBox->setChecked(true);
    EXPECT_TRUE(m->ButtonsPanel->isVisible());
    // Equal pointers show that hiding and showing created no new buttons, which would have lost
    // their state.
    EXPECT_EQ(m->FButtons->buttons(), before);
    EXPECT_EQ(positions(m), places);
    EXPECT_TRUE(button(0)->isVisible());
    EXPECT_EQ(button(0)->text(), QStringLiteral("Go"));
    EXPECT_EQ(button(0)->Command, QStringLiteral("Start"));
}

TEST_F(ButtonPanel, LeftToTopRearrangesThroughThePanelsResize)
{
    layOut(Left, 100, 10, 2, 70, 22);
    ASSERT_EQ(positions(m), (QList<QPoint>{{0, 10}, {0, 34}, {0, 58}}));
    // The spy starts after the first layout, so it counts only the resizes caused by the change of
    // side.
    QSignalSpy resized(m->ButtonsPanel, &TPanel::resized);

    d->PanelPosComboBox->setCurrentIndex(Top);

    // At least one, since docking may resize the panel in more than one step.
    EXPECT_GE(resized.count(), 1);
    // The extent of 100 was the width on the left and becomes the height at the top. The buttons
    // then line up with a step of 70 + 2 = 72.
    EXPECT_EQ(m->ButtonsPanel->height(), 100);
    EXPECT_EQ(positions(m), (QList<QPoint>{{10, 0}, {82, 0}, {154, 0}}));
}

TEST_F(ButtonPanel, ACommandReachesThePeerExactlyAsTyped)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    setPeer(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()));
    // Spaces at both ends and around the separators, an empty part and letters outside ASCII would
    // each reveal trimming, parsing or a wrong encoding on the way.
    const QString command = QStringLiteral("  Start;Speed = 12,5 ;;Name=Pump 2;Größe=ü  ");
    setItems({{QStringLiteral("Go"), command}});

    QTest::mouseClick(button(0), Qt::LeftButton);

    std::unique_ptr<QTcpSocket> socket;
    EXPECT_EQ(receiveLine(peer, socket), command);
    EXPECT_TRUE(shown.isEmpty());
    // The line may reach the peer before the button hears of the success, so the state is awaited
    // separately.
    EXPECT_TRUE(waitUntil([&] { return button(0)->sendState() == TCommandButton::SendState::Sent; }, 10000));
    EXPECT_TRUE(button(0)->sendDetail().contains(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort())));
}

TEST_F(ButtonPanel, APressWhileThePeerIsDownFailsVisiblyAndTheNextOneIsDelivered)
{
    // The number stays in use through the whole test: first nobody listens there, later the peer
    // does.
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    setPeer(QStringLiteral("127.0.0.1:%1").arg(port));
    setItems({{QStringLiteral("Go"), QStringLiteral("Ping 1")}});
    QSignalSpy errors(d->NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnError);

    QTest::mouseClick(button(0), Qt::LeftButton);
    // Either kind of report ends the wait. The long limit allows for a connection attempt that is
    // slow to be refused.
    EXPECT_TRUE(waitUntil([&] { return errors.count() > 0 || !shown.isEmpty(); }, 60000));
    // The button itself says so, with the reason in its tool tip; so does the page's status.
    EXPECT_TRUE(waitUntil([&] { return button(0)->sendState() == TCommandButton::SendState::Failed; }, 10000));
    EXPECT_TRUE(button(0)->sendDetail().contains(QStringLiteral("127.0.0.1:%1").arg(port)))
        << button(0)->sendDetail().toStdString();
    // Kept for the last check, where the look after a success must differ from it.
    const QImage failedLook = button(0)->grab().toImage();
    EXPECT_TRUE(d->NexoCmdProtocol5XPage->findChild<QLabel *>(QStringLiteral("PeerStatusLabel"))
                    ->text()
                    .contains(QStringLiteral("not reachable")));

    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, port));
    // A different command tells the two presses apart. If the failed "Ping 1" had been queued and
    // sent late, it would arrive first and the test would fail.
    setItems({{QStringLiteral("Go"), QStringLiteral("Ping 2")}});
    QTest::mouseClick(button(0), Qt::LeftButton);

    std::unique_ptr<QTcpSocket> socket;
    EXPECT_EQ(receiveLine(peer, socket), QStringLiteral("Ping 2"));
    EXPECT_TRUE(waitUntil([&] { return button(0)->sendState() == TCommandButton::SendState::Sent; }, 10000));
    EXPECT_NE(button(0)->grab().toImage(), failedLook);
}

TEST_F(ButtonPanel, ACommandTheBrokerTookShowsSentWithEachPathInTheTip)
{
    // The broker is an external program, so the test is skipped and not failed where it is
    // missing.
    if (!MosquittoBroker::installed())
        GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    // No peer listens at this port, so the TCP path fails while the broker runs at a port of its
    // own.
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    setPeer(QStringLiteral("127.0.0.1:%1").arg(port));
    MqttSettings mqtt;
    mqtt.enabled = true;
    mqtt.host = QStringLiteral("127.0.0.1");
    mqtt.port = broker.port();
    mqtt.topicPrefix = QStringLiteral("b/");
    ASSERT_EQ(d->FMqtt->setSettings(mqtt), std::nullopt);
    // Connecting goes on in the background. A press before this point would find the MQTT path not
    // ready.
    ASSERT_TRUE(waitUntil([&] { return d->FMqtt->state() == MqttBridge::State::Connected; }, 15000))
        << d->FMqtt->statusText().toStdString();
    MosquittoBroker::Subscriber published;
    // The subscription has to be in place before the press, because a later subscriber could miss
    // the message. The "+" matches exactly one topic level, here the button's number.
    ASSERT_TRUE(published.start(broker, QStringLiteral("b/button/+")));
    setItems({{QStringLiteral("Go"), QStringLiteral("Ping 1")}});
    QSignalSpy errors(d->NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnError);

    // The TCP peer is down, the broker took it: sent, and the tip says both.
    QTest::mouseClick(button(0), Qt::LeftButton);
    // Topics count buttons from 1, so button(0) appears as b/button/1, followed by the command as
    // the payload.
    EXPECT_EQ(published.next(), QByteArray("b/button/1 Ping 1"));
    // The broker answers first and the TCP failure comes later. The tip is complete only once both
    // results are in.
    ASSERT_TRUE(waitUntil([&] { return errors.count() > 0; }, 60000));
    EXPECT_TRUE(waitUntil([&] { return button(0)->sendDetail().contains(QStringLiteral("127.0.0.1:%1").arg(port)); }));
    // One path that took the command is enough for Sent, and the failed one must not overrule it.
    EXPECT_EQ(button(0)->sendState(), TCommandButton::SendState::Sent) << button(0)->sendDetail().toStdString();
    const QString tip = button(0)->sendDetail();
    EXPECT_TRUE(tip.contains(QLatin1String("TCP")) && tip.contains(QStringLiteral("127.0.0.1:%1").arg(port)))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QLatin1String("MQTT")) && tip.contains(QLatin1String("b/button/1"))) << tip.toStdString();
    EXPECT_TRUE(shown.isEmpty());

    // Neither path takes it: failed, each path with its reason.
    broker.stop();
    // Waits until the bridge has noticed the loss, otherwise the press could still be handed to a
    // dead connection.
    ASSERT_TRUE(waitUntil([&] { return d->FMqtt->state() == MqttBridge::State::Retrying; }, 15000));
    // The first press left its error in the spy. Clearing it makes the next wait depend on the
    // second press.
    errors.clear();
    QTest::mouseClick(button(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return errors.count() > 0; }, 60000));
    // The button stood at Sent after the first press, so Failed can only come from the second.
    EXPECT_TRUE(waitUntil([&] { return button(0)->sendState() == TCommandButton::SendState::Failed; }, 10000));
    const QString failed = button(0)->sendDetail();
    EXPECT_TRUE(failed.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QLatin1String("MQTT"))) << failed.toStdString();
}

TEST_F(ButtonPanel, APressOverMqttSendsTheCommandAsAClickDoes)
{
    if (!MosquittoBroker::installed())
        GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    setPeer(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()));
    MqttSettings mqtt;
    mqtt.enabled = true;
    mqtt.host = QStringLiteral("127.0.0.1");
    mqtt.port = broker.port();
    mqtt.topicPrefix = QStringLiteral("b/");
    ASSERT_EQ(d->FMqtt->setSettings(mqtt), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return d->FMqtt->state() == MqttBridge::State::Connected; }, 15000))
        << d->FMqtt->statusText().toStdString();
    MosquittoBroker::Subscriber published;
    ASSERT_TRUE(published.start(broker, QStringLiteral("b/button/+")));
    setItems(
        {{QStringLiteral("Go"), QStringLiteral("Ping 1")}, {QStringLiteral("Halt"), QStringLiteral("Halt;Stand=3")}});

    // The number in the topic picks the button, here 2 for button(1). The payload is not used as
    // the command: the peer receives the one from the grid.
    ASSERT_TRUE(broker.publish(QStringLiteral("b/press/2"), "ignored"));
    std::unique_ptr<QTcpSocket> socket;
    EXPECT_EQ(receiveLine(peer, socket), QStringLiteral("Halt;Stand=3"));
    // A press from outside is published like a click, so subscribers see the command that went
    // out.
    EXPECT_EQ(published.next(), QByteArray("b/button/2 Halt;Stand=3"));
    EXPECT_TRUE(waitUntil([&] { return button(1)->sendState() == TCommandButton::SendState::Sent; }, 10000));
    const QString tip = button(1)->sendDetail();
    EXPECT_TRUE(tip.contains(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()))
                && tip.contains(QLatin1String("b/button/2")))
        << tip.toStdString();
    // The press must leave the other button's state alone.
    EXPECT_EQ(button(0)->sendState(), TCommandButton::SendState::None);
    EXPECT_TRUE(shown.isEmpty());

    // A press naming no button sends nothing; the next good one goes out alone.
    ASSERT_TRUE(broker.publish(QStringLiteral("b/press/3"), "1"));
    // Anything sent for b/press/3 would have arrived ahead of this one, so reading "Ping 1" next
    // proves that nothing was.
    ASSERT_TRUE(broker.publish(QStringLiteral("b/press/1"), "1"));
    EXPECT_EQ(receiveLine(peer, socket), QStringLiteral("Ping 1"));
    EXPECT_EQ(published.next(), QByteArray("b/button/1 Ping 1"));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ButtonPanel, ACommandTheControlRefusesShowsTheErrorBoxAndTheProgramGoesOn)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    setPeer(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()));
    // A line end inside the command would split it into two packets at the peer, which reads line
    // by line.
    setItems({{QStringLiteral("Bad"), QStringLiteral("two\nlines")}, {QStringLiteral("Good"), QStringLiteral("ok")}});

    QTest::mouseClick(button(0), Qt::LeftButton);
    // There is no wait here: the refusal is reported within the click itself, unlike a failed
    // connection.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Error);
    EXPECT_FALSE(shown[0].request.text.isEmpty());
    EXPECT_EQ(button(0)->sendState(), TCommandButton::SendState::Failed);
    EXPECT_EQ(button(0)->sendDetail(), shown[0].request.text);

    QTest::mouseClick(button(1), Qt::LeftButton);
    std::unique_ptr<QTcpSocket> socket;
    // The peer's first line is "ok", so no part of the refused command got out.
    EXPECT_EQ(receiveLine(peer, socket), QStringLiteral("ok"));
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(ButtonPanel, ApplyingAConfigurationRebuildsEveryButtonEvenForTheSameCount)
{
    // A QPointer turns null when its object is deleted, which a plain pointer could not tell.
    QList<QPointer<TCommandButton>> old;
    for (TCommandButton *b : m->FButtons->buttons())
        old.append(b);
    // Starts from the stored settings, so fields not named below keep their values when everything
    // is written back.
    PanelSettings settings = PanelSettings::from(m->document().store());
    // The count stays at 3 on purpose. Using the arrows to return to the same count does nothing,
    // but applying a configuration must still rebuild.
    settings.NoOfButtons = 3;
    settings.PosShowButtons = Left;
    settings.WidthShowButtons = 120;
    settings.PosFirstButton = 5;
    settings.ButtonSpacing = 1;
    settings.ButtonHeight = 20;
    settings.ButtonWidth = 60;
    settings.ButtonFontName = QStringLiteral("DejaVu Serif");
    settings.writeTo(m->document().store());
    // The grid as a loaded file leaves it: set from code, no user edit.
    TArx grid;
    grid.SetName(QStringLiteral("Tabulon2X"));
    grid.AddSection(QString(), QStringLiteral("Item1"));
    grid.AddTextProperty(QStringLiteral("Item1"), QStringLiteral("Key"), QStringLiteral("Go"));
    grid.AddTextProperty(QStringLiteral("Item1"), QStringLiteral("Value"), QStringLiteral("Start"));
    d->ButtonsTabulon->setConfigXML(grid.ArxXml());

    m->ApplyConfiguration();

    // Checked without running the event loop, so the old buttons must be gone by the time
    // ApplyConfiguration returns.
    for (const QPointer<TCommandButton> &b : old)
        EXPECT_TRUE(b.isNull());
    ASSERT_EQ(m->FButtons->count(), 3);
    ASSERT_EQ(m->FButtons->buttons().size(), 3);
    EXPECT_EQ(m->ButtonsPanel->findChildren<TCommandButton *>().size(), 3);
    EXPECT_EQ(m->ButtonsPanel->geometry().left(), 0);
    EXPECT_EQ(m->ButtonsPanel->width(), 120);
    // The step is 20 + 1 = 21, from 5 to 26 and 47.
    EXPECT_EQ(positions(m), (QList<QPoint>{{0, 5}, {0, 26}, {0, 47}}));
    EXPECT_EQ(sizes(m), QList<QSize>(3, QSize(60, 20)));
    EXPECT_EQ(button(0)->text(), QStringLiteral("Go"));
    EXPECT_EQ(button(0)->Command, QStringLiteral("Start"));
    // The grid has a single row, so the other buttons come back blank.
    EXPECT_TRUE(button(1)->text().isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(button(i)->font().family(), QStringLiteral("DejaVu Serif"));
}

// Activating the window puts the focus on no command button: a stray Space
// sends nothing.
TEST_F(ButtonPanel, AfterActivationNoButtonHasTheFocusAndSpaceSendsNothing)
{
    setItems(
        {{QStringLiteral("Start"), QStringLiteral("Start;Stand=3")}, {QStringLiteral("Stop"), QStringLiteral("Stop")}});
    // A QSignalSpy can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (int i = 0; i < m->FButtons->count(); ++i)
        clicks.push_back(std::make_unique<QSignalSpy>(button(i), &QPushButton::clicked));
    QApplication::setActiveWindow(m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));

    QWidget *focused = QApplication::focusWidget();
    EXPECT_EQ(qobject_cast<TCommandButton *>(focused), nullptr)
        << (focused ? focused->objectName().toStdString() : std::string());
    // If nothing has the focus, the key goes to the window itself, as a key press would.
    QTest::keyClick(focused ? focused : m, Qt::Key_Space);
    QCoreApplication::processEvents();
    for (const auto &spy : clicks)
        EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(button(0)->sendState(), TCommandButton::SendState::None);
    // Tab still reaches the buttons from the keyboard.
    QTest::keyClick(focused ? focused : m, Qt::Key_Tab);
    // Also the setup for the next part: a button now holds the focus when the configuration is
    // applied.
    EXPECT_NE(qobject_cast<TCommandButton *>(QApplication::focusWidget()), nullptr);

    // The focused button rebuilt (a configuration applied), the window activated
    // again: still no button has the focus.
    m->ApplyConfiguration();
    // Activating the dialog takes the activation away from the main window, so that activating it
    // again is a real change. Qt would then give the focus back to the widget that last had it.
    d->show();
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    QApplication::setActiveWindow(m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    EXPECT_EQ(qobject_cast<TCommandButton *>(QApplication::focusWidget()), nullptr);
}

// A button ticked "Ask before sending" on the Buttons page asks, naming the
// command, and sends only on Yes; the others send at once.
TEST_F(ButtonPanel, AnAskingButtonSendsOnlyOnceTheUserSaysYes)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    setPeer(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()));
    setItems(
        {{QStringLiteral("E-stop"), QStringLiteral("Stop;All")}, {QStringLiteral("Reset"), QStringLiteral("Reset")}});
    QListWidget *ask = d->AskBeforeSendingList;
    // The list has one entry for each button, not for each grid row: three entries although two
    // rows are set.
    ASSERT_EQ(ask->count(), 3);
    ask->item(0)->setCheckState(Qt::Checked);

    answer = MessageBoxes::Answer::No;
    QTest::mouseClick(button(0), Qt::LeftButton);
    // The question is answered inside the click, so the box is already recorded when the click
    // returns.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Confirmation);
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("Stop;All"))) << shown[0].request.text.toStdString();
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("E-stop"))) << shown[0].request.text.toStdString();
    // A declined question is not a failure. The button stays as if it had never been pressed.
    EXPECT_EQ(button(0)->sendState(), TCommandButton::SendState::None);

    // The button that does not ask sends without a box, and is the first to arrive.
    QTest::mouseClick(button(1), Qt::LeftButton);
    EXPECT_EQ(shown.size(), 1);
    std::unique_ptr<QTcpSocket> socket;
    // Reading "Reset" as the first line also proves that the declined "Stop;All" was not sent,
    // since it would have come earlier.
    EXPECT_EQ(receiveLine(peer, socket), QStringLiteral("Reset"));

    answer = MessageBoxes::Answer::Yes;
    QTest::mouseClick(button(0), Qt::LeftButton);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(receiveLine(peer, socket), QStringLiteral("Stop;All"));
}

// While the question waits, a reload may rebuild the buttons: the one asked about
// is gone, and nothing is sent for it.
TEST_F(ButtonPanel, AButtonRebuiltWhileItAsksSendsNothing)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    setPeer(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()));
    setItems({{QStringLiteral("E-stop"), QStringLiteral("Stop;All")}});
    d->AskBeforeSendingList->item(0)->setCheckState(Qt::Checked);
    // Must be a QPointer, because the button is deleted during its own click and the test looks at
    // it afterwards.
    const QPointer<TCommandButton> asked(button(0));
    int questions = 0;
    // Takes the place of the usual answer. It applies the configuration while the click is still
    // waiting for the reply, which deletes the asking button, and then says Yes.
    MessageBoxes::setHandler([this, &questions](const MessageBoxes::Request &) {
        ++questions;
        m->ApplyConfiguration();
        return MessageBoxes::Answer::Yes;
    });

    asked->click();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(asked.isNull());
    // The reply was Yes, so only the vanished button holds the command back. The call waits up to
    // 300 ms and returns false if no connection came.
    EXPECT_FALSE(peer.waitForNewConnection(300));
}
