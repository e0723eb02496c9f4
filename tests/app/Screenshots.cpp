// Renders the main window and every page of the Configuration dialog to PNG files,
// built as the program builds its forms:
//   app_screenshots OUTPUT_DIR [FILE.arx]
#include "MessageBoxes.h"
#include "Program.h"
#include "TNexoCmdProtocol5X.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    d->show();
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
        {d->CommunicationTabSheet, nullptr, nullptr, "dialog-communication.png"},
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
