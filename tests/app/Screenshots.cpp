// Renders the main window and every page of the Configuration dialog to PNG files,
// built as the program builds its forms, and the two as they open on a screen of
// 1366x768 pixels (desktop-1366x768.png):
//   app_screenshots OUTPUT_DIR [FILE.arx]
#include "MessageBoxes.h"
#include "Program.h"
#include "TNexoCmdProtocol5X.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

namespace {

void save(QWidget *w, const QString &dir, const QString &name)
{
    QApplication::processEvents();
    const QString path = QDir(dir).filePath(name);
    if (w->grab().save(path))
        std::printf("wrote %s\n", qPrintable(path));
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
        {d->AboutTabSheet, nullptr, nullptr, "dialog-about.png"},
    };
    for (const auto &p : pages) {
        d->PageControl->setCurrentWidget(p.page);
        if (p.inner)
            p.inner->setCurrentWidget(p.innerPage);
        save(d, out, QString::fromLatin1(p.file));
    }
    forms.destroy();
    return 0;
}
