// Renders the main window as the program builds it, with the button panel on each
// side and once with a font and background of its own:
//   button_panel_screenshots DIR
// writes buttons-left.png, buttons-right.png, buttons-top.png, buttons-bottom.png,
// button-send-failed.png and custom-font-background.png into DIR.

#include "ButtonPanelView.h"
#include "ScreenshotTool.h"
#include "TCommandButton.h"
#include "TNexoCmdProtocol5X.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <cstdio>

namespace {

// A quiet protocol control, three captioned lines with values and three buttons.
void fillPanel(TfrmMain *window, TfrmConfiguration *d)
{
    {
        // Both settings go in together as one property bag named BagName, which setConfigXML
        // receives as XML text.
        TArx protocol;
        protocol.SetName(TNexoCmdProtocol5X::BagName);
        protocol.AddIntegerProperty(QString(), QStringLiteral("Mode"), 0);
        protocol.AddTextProperty(QString(), QStringLiteral("ListenPort"), QStringLiteral("0"));
        d->NexoCmdProtocol5X->setConfigXML(protocol.ArxXml());
    }

    d->CaptionsTabulon->setConfigXML(gridText({{QStringLiteral("Supply"), QStringLiteral("°C")},
                                               {QStringLiteral("Return"), QStringLiteral("°C")},
                                               {QStringLiteral("Pressure"), QStringLiteral("bar")}}));
    // The rows were set from code and not by a user's edit, so the change signal is emitted by
    // hand for each grid.
    Q_EMIT d->CaptionsTabulon->OnItemChange();
    d->ButtonsTabulon->setConfigXML(gridText({{QStringLiteral("Start"), QStringLiteral("Start;Pump=1")},
                                              {QStringLiteral("Stop"), QStringLiteral("Stop;Pump=1")},
                                              {QStringLiteral("Reset"), QStringLiteral("Reset")}}));
    Q_EMIT d->ButtonsTabulon->OnItemChange();
    window->show();
    window->move(0, 0);
    // Each pair goes in as if a peer had sent it, so the first one becomes the packet
    // "SetValue;Supply=71.35". The names repeat the captions set above.
    for (const auto &[name, value] : {std::pair{"Supply", "71.35"}, {"Return", "48.9"}, {"Pressure", "2.41"}})
        d->NexoCmdProtocol5X
            ->injectPacket(QStringLiteral("Simulator"),
                           QStringLiteral("SetValue;%1=%2").arg(QLatin1String(name), QLatin1String(value)));
}

// Leaves the window on the bottom side with the last sizes set. The functions called after it set
// what they need to differ.
bool saveSides(TfrmMain *window, TfrmConfiguration *d, const QDir &dir)
{
    struct Side
    {
        int index;
        const char *file;
        int extent;
        int first;
        int spacing;
    };
    // The index is the combo box row. The extent is the panel's width on the left and right and
    // its height at the top and bottom, hence 100 against 40.
    const Side sides[] = {
        {0, "buttons-left.png", 100, 12, 8},
        {1, "buttons-right.png", 100, 12, 8},
        {2, "buttons-top.png", 40, 12, 8},
        {3, "buttons-bottom.png", 40, 12, 8},
    };
    bool ok = true;
    for (const Side &s : sides) {
        d->PanelPosComboBox->setCurrentIndex(s.index);
        d->PanelWHEdit->setText(QString::number(s.extent));
        d->PosFirstBtnEdit->setText(QString::number(s.first));
        d->ButtonSpacingEdit->setText(QString::number(s.spacing));
        // A column takes 89 wide buttons inside the 100 wide panel. In a row the 80 wide buttons
        // start at 12, 100 and 188, which is 80 plus the gap of 8 each time.
        d->ButtonWidthEdit->setText(QString::number(s.index < 2 ? 89 : 80));
        // save stands left of && so that a failed picture does not stop the remaining ones from
        // being written.
        ok = save(window, dir, QString::fromLatin1(s.file)) && ok;
    }
    return ok;
}

// Start pressed while nobody listens at the peer's address.
bool saveSendFailed(TfrmMain *window, TfrmConfiguration *d, const QDir &dir)
{
    d->PanelPosComboBox->setCurrentIndex(1);
    d->PanelWHEdit->setText(QStringLiteral("100"));
    d->ButtonWidthEdit->setText(QStringLiteral("89"));
    {
        // Port 0 lets the system choose a free port. Closing the probe leaves a number at which
        // connections are refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 closed = probe.serverPort();
        probe.close();
        TArx protocol;
        protocol.SetName(TNexoCmdProtocol5X::BagName);
        protocol.AddTextProperty(QString(), QStringLiteral("PortParametres"),
                                 QStringLiteral("127.0.0.1:%1").arg(closed));
        d->NexoCmdProtocol5X->setConfigXML(protocol.ArxXml());
    }
    // value(0) gives null on an empty list, where an index would assert.
    auto *start = window->FButtons->buttons().value(0);
    if (!start)
        return true;
    start->click();
    QElapsedTimer waited;
    waited.start();
    // The failure is reported through the event loop, so events must run while waiting. After ten
    // seconds the picture is taken in whatever state the button has.
    while (start->sendState() != TCommandButton::SendState::Failed && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return save(window, dir, QStringLiteral("button-send-failed.png"));
}

// Has to run last: it keeps the right side chosen by saveSendFailed, and nothing resets its fonts
// and colours afterwards.
bool saveCustomLook(TfrmMain *window, TfrmConfiguration *d, const QDir &dir)
{
    d->PanelWHEdit->setText(QStringLiteral("110"));
    d->SetBackgroundColor(0x00503010);
    d->SetTitleFont(QStringLiteral("DejaVu Serif"), 20, 0x0000D0FF);
    d->SetLinesFont(QStringLiteral("DejaVu Sans Mono"), 14, 0x00FFFFFF);
    d->ButtonWidthEdit->setText(QStringLiteral("100"));
    d->ButtonHeightEdit->setText(QStringLiteral("30"));
    d->SetButtonFont(QStringLiteral("DejaVu Serif"), 11, 0x00800000);
    // The position is set after the height because a new height alone leaves the buttons where
    // they are. With height 30 and the gap of 8 from saveSides they move to 13, 51 and 89.
    d->PosFirstBtnEdit->setText(QStringLiteral("13"));
    return save(window, dir, QStringLiteral("custom-font-background.png"));
}

} // namespace

int main(int argc, char **argv)
{
    ScreenshotRun run(argc, argv);
    // Exit code 2 means the run did not start, 1 that a picture failed, 0 that all went well.
    if (!run.started())
        return 2;
    TfrmMain *window = run.window();
    TfrmConfiguration *d = run.dialog();
    fillPanel(window, d);
    // The steps share one window and build on each other's settings, so their order matters. Each
    // call stands left of && and therefore runs even after a failure.
    bool ok = saveSides(window, d, run.dir());
    ok = saveSendFailed(window, d, run.dir()) && ok;
    ok = saveCustomLook(window, d, run.dir()) && ok;
    return ok ? 0 : 1;
}
