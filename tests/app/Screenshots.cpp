// Renders the main window and every page of the Configuration dialog to PNG files,
// built as the program builds its forms, the two as they open on a screen of
// 1366x768 pixels (desktop-1366x768.png), and then the lines of a panel with
// several formats, units and trends (sparkline-column.png):
//   app_screenshots OUTPUT_DIR [FILE.arx]
#include "AlarmModel.h"
#include "GridText.h"
#include "MessageBoxes.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "Program.h"
#include "TNexoCmdProtocol5X.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"
#include "TfrmTrend.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>

namespace {

// Writes one picture of the widget; the path is printed only after a successful save.
void save(QWidget *w, const QString &dir, const QString &name)
{
    // Lets pending layout and show events run first, so the grab does not catch the previous page
    // or an unfinished layout.
    QApplication::processEvents();
    const QString path = QDir(dir).filePath(name);
    if (w->grab().save(path))
        std::printf("wrote %s\n", qPrintable(path));
}

// The trend window of a line with limits, whole and zoomed in on its right part:
// trend-window-limits.png and trend-window-zoomed.png. Leaves the model's clock
// at its own again.
void saveTrendWindows(TfrmConfiguration *d, const QString &out)
{
    PanelModel &model = *d->FPanel;
    qint64 now = 1'000'000;
    model.setClock([&now] { return now; });
    model.setCaption(0, QStringLiteral("Supply"));
    model.setDimension(0, QStringLiteral("°C"));
    LineLimits limits;
    limits.LowAlarm = 52;
    limits.LowWarning = 56;
    limits.HighWarning = 74;
    limits.HighAlarm = 78;
    limits.Deadband = 0.5;
    limits.TrendSeconds = 60;
    model.setLimits(0, limits);
    // A minute of values, one a second, swinging past the high limits.
    for (int step = 0; step <= 60; ++step) {
        now += 1000;
        const double t = step / 6.0;
        d->NexoCmdProtocol5X->injectPacket(QStringLiteral("Simulator"),
                                           QStringLiteral("SetValue;Supply=%1")
                                               .arg(66 + 11 * std::sin(t) + 1.5 * std::sin(step * 1.7), 0, 'f', 1));
    }
    if (TfrmTrend *trend = d->OpenTrendWindow(0)) {
        trend->resize(800, 480);
        trend->refresh();
        save(trend, out, QStringLiteral("trend-window-limits.png"));
        // Six notches of the wheel at four fifths across: about the last sixteen seconds.
        QWidget *plot = trend->ChartView->viewport();
        const QRectF area = trend->ChartView->chart()->plotArea();
        const QPoint at = trend->ChartView->mapFromScene(
            trend->ChartView->chart()->mapToScene(QPointF(area.left() + area.width() * 0.8, area.center().y())));
        QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 6 * 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(plot, &wheel);
        save(trend, out, QStringLiteral("trend-window-zoomed.png"));
        trend->close();
    }
    model.setClock(nullptr);
}

// The windows where they stand on the screen, each with a plain frame: what the
// user sees once the dialog has opened beside the main window.
void saveDesktop(const QList<QWidget *> &windows, const QString &dir, const QString &name)
{
    QApplication::processEvents();
    const QScreen *screen = windows.first()->screen();
    QImage desktop(screen->geometry().size(), QImage::Format_RGB32);
    desktop.fill(QColor(0x3a, 0x5f, 0x7f));
    QPainter painter(&desktop);
    for (QWidget *w : windows) {
        const QRect frame = w->frameGeometry().translated(-screen->geometry().topLeft());
        painter.fillRect(frame, QColor(0x50, 0x50, 0x50));
        painter.drawPixmap(w->geometry().topLeft() - screen->geometry().topLeft(), w->grab());
    }
    painter.end();
    const QString path = QDir(dir).filePath(name);
    if (desktop.save(path))
        std::printf("wrote %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    // One screen of 1366x768 pixels with window frames, the smallest the dialog is made for.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/orvane-screens-XXXXXX.json"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screens.open()) {
        screens.write(R"({"windowFrameMargins": true, "screens": [{"name": "Screen1366", "x": 0, "y": 0,
            "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: app_screenshots OUTPUT_DIR [FILE.arx]\n");
        return 2;
    }
    const QString out = args[1];
    QDir().mkpath(out);
    // Nobody answers boxes here; a box would only hide what is being shown.
    MessageBoxes::setHandler([](const MessageBoxes::Request &r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
        return r.buttons.isEmpty() ? MessageBoxes::Answer::Ok : r.buttons.first();
    });
    Forms forms;
    forms.create(args.mid(2, 1));
    // Alarms raised on the way keep a time of their own, not the moment of the run.
    forms.session()->alarms().setClock([] { return qint64(1'000'000); });
    TfrmMain *window = forms.main();
    window->show();
    if (args.size() > 2)
        window->StartTimerTimer();
    else
        forms.configuration()->NexoCmdProtocol5X->start(); // as the start-up without a file does
    QApplication::processEvents();
    save(window, out, QStringLiteral("main-window.png"));

    TfrmConfiguration *d = forms.configuration();
    // The main window at the screen's left edge; the dialog opens beside it.
    window->move(window->screen()->availableGeometry().topLeft());
    d->show();
    saveDesktop({window, d}, out, QStringLiteral("desktop-1366x768.png"));
    const struct
    {
        QWidget *page;
        QTabWidget *inner;
        QWidget *innerPage;
        const char *file;
    } pages[] = {
        {d->GeneralTabSheet, nullptr, nullptr, "dialog-general.png"},
        {d->PanelTabSheet, d->PanelPageControl, d->LinesPosTabSheet, "dialog-values-lines.png"},
        {d->PanelTabSheet, d->PanelPageControl, d->CaptionsTabSheet, "dialog-values-captions.png"},
        {d->PanelTabSheet, d->PanelPageControl, d->FormatStringsTabSheet, "dialog-values-format-strings.png"},
        {d->ButtonsTabSheet, d->ButtonsPageControl, d->PositoningTabSheet, "dialog-buttons-layout.png"},
        {d->ButtonsTabSheet, d->ButtonsPageControl, d->CaptionsCommandsTabSheet, "dialog-buttons-commands.png"},
        {d->CommunicationTabSheet, d->CommunicationPageControl, d->ProtocolTabSheet, "dialog-communication.png"},
        {d->CommunicationTabSheet, d->CommunicationPageControl, d->MqttTabSheet, "dialog-communication-mqtt.png"},
        {d->CommunicationTabSheet, d->CommunicationPageControl, d->WebTabSheet, "dialog-communication-web.png"},
        {d->RecorderTabSheet, nullptr, nullptr, "dialog-recorder.png"},
        {d->AboutTabSheet, nullptr, nullptr, "dialog-about.png"},
    };
    for (const auto &p : pages) {
        d->PageControl->setCurrentWidget(p.page);
        if (p.inner)
            p.inner->setCurrentWidget(p.innerPage);
        save(d, out, QString::fromLatin1(p.file));
    }
    d->hide();
    saveTrendWindows(d, out);

    // Values of three formats, units of different widths and a trend on every
    // line: the values line up on the decimal point and the sparklines share a
    // column. The stale line keeps its alarm colour as a bar under the grey value.
    PanelModel &model = *d->FPanel;
    qint64 now = 1'000'000;
    model.setClock([&now] { return now; });
    // A still picture: the alarms' times read the same clock, and nothing blinks.
    forms.session()->alarms().setClock([&now] { return now; });
    forms.session()->alarms().setBlink(false);
    d->NoOfLinesUpDown->stepBy(4 - d->NoOfLinesUpDown->PositionOrLast());
    d->CaptionsTabulon->setConfigXML(gridText({{QStringLiteral("Speed"), QStringLiteral("km/h")},
                                               {QStringLiteral("Tank pressure"), QStringLiteral("bar")},
                                               {QStringLiteral("Flow"), QStringLiteral("m³/h")},
                                               {QStringLiteral("Temperature"), QStringLiteral("°C")}}));
    d->FormatStringsTabulon->setConfigXML(gridText({{QStringLiteral("Speed"), QStringLiteral("%6.1f")},
                                                    {QStringLiteral("Tank pressure"), QStringLiteral("%7.2f")},
                                                    {QStringLiteral("Flow"), QStringLiteral("%8.2f")},
                                                    {QStringLiteral("Temperature"), QStringLiteral("%6.1f")}}));
    Q_EMIT d->CaptionsTabulon->OnItemChange();
    Q_EMIT d->FormatStringsTabulon->OnItemChange();
    for (int i = 0; i < 4; ++i) {
        LineLimits l;
        l.TrendSeconds = 60;
        if (i == 3) {
            l.HighAlarm = 80;
            l.StaleSeconds = 10;
        }
        model.setLimits(i, l);
    }
    window->resize(640, 320);
    for (int step = 0; step <= 240; ++step) {
        now += 250;
        const double t = step / 40.0;
        QString packet = QStringLiteral("SetValue;Speed=%1;Tank pressure=%2;Flow=%3")
                             .arg(42 + 9 * std::sin(t))
                             .arg(2.4 + 0.3 * std::sin(t * 1.3))
                             .arg(1180 + 60 * std::cos(t * 0.8));
        if (step < 160)
            packet += QStringLiteral(";Temperature=%1").arg(78 + step / 20.0);
        d->NexoCmdProtocol5X->injectPacket(QStringLiteral("Simulator"), packet);
    }
    d->CheckStaleLines();
    save(window, out, QStringLiteral("sparkline-column.png"));
    forms.destroy();
    return 0;
}
