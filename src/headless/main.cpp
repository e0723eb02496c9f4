// orvane-headless: the panel without a screen, on Qt Core alone. `orvane
// --headless` hands over to it; the user unit starts it directly.
#include "CommandLine.h"
#include "HeadlessPanel.h"
#include "OrvaneVersion.h"
#include "ProgramTexts.h"
#include "SignalNotifier.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The same command line as the desktop program's; --headless is what this is.
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Refuse:
        print(stderr, line.message);
        return 2;
    case CommandLine::ShowHelp:
        print(stdout, line.message);
        return 0;
    case CommandLine::ShowVersion: {
        const QCoreApplication core(argc, argv);
        const QString text = ProgramTexts::versionLine(QCoreApplication::applicationFilePath());
        if (text.isEmpty()) {
            print(stderr, QStringLiteral("%1: no version resource\n").arg(arguments.value(0)));
            return 1;
        }
        print(stdout, text + QLatin1Char('\n'));
        return 0;
    }
    case CommandLine::Run:
        break;
    }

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
