// orvane-headless: the panel without a screen, on Qt Core alone. `orvane
// --headless` hands over to it; the user unit starts it directly.
#include "CommandLine.h"
#include "HeadlessPanel.h"
#include "OrvaneVersion.h"
#include "SignalNotifier.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    // The same command line as the desktop program's; --headless is what this is.
    CommandLine line;
    if (const std::optional<int> status = AnswerCommandLine(argc, argv, line))
        return *status;

    // Qt sees only the program name: the command line is ours.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));

    HeadlessPanel panel(line.files);
    SignalNotifier notifier;
    QObject::connect(&notifier, &SignalNotifier::terminationRequested, &panel, &HeadlessPanel::stop);
    QObject::connect(&notifier, &SignalNotifier::reloadRequested, &panel, &HeadlessPanel::reload);
    QTimer::singleShot(0, &panel, &HeadlessPanel::start);
    return QCoreApplication::exec();
}
