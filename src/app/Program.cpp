#include "Program.h"

#include "MessageBoxes.h"
#include "OrvaneVersion.h"
#include "SignalNotifier.h"

#include "TfrmMain.h"

#include <QApplication>
#include <QDialog>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <cstdio>
#include <unistd.h>

namespace {

// Set once the program's own event loop runs; before it, and inside a modal box's
// loop, nothing may be torn down.
bool mainLoopRunning = false;

// A termination signal ends every modal box and menu, so their loops return, and
// closes the main window from the top-level loop once it is back there: a close
// from inside a nested loop would pull the store and the forms from under the code
// that opened the box.
void endRunFromTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    if (!mainLoopRunning || QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, qApp, endRunFromTopLevel);
        return;
    }
    if (TfrmMain *target = Forms::signalTarget())
        target->closeForSessionEnd();
    else
        QCoreApplication::quit();
}

} // namespace

void InstallTerminationSignals()
{
    // Every one of them ends the run as a session's end does; a panel without a
    // screen (orvane-headless) is the one that reads its file again on SIGHUP.
    auto *notifier = new SignalNotifier(qApp);
    QObject::connect(notifier, &SignalNotifier::terminationRequested, qApp, endRunFromTopLevel);
    QObject::connect(notifier, &SignalNotifier::reloadRequested, qApp, endRunFromTopLevel);
}

namespace {

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

namespace {

// The panel without a screen is a program of its own, built on the libraries
// without widgets, beside this one. This process becomes it: a service manager
// that started the panel keeps watching the same process. Returns only when
// that program cannot be started.
int runHeadless(char **argv)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program;
    if (n > 0) {
        self[n] = '\0';
        program = std::string(self);
        program = program.substr(0, program.rfind('/') + 1);
    }
    program += "orvane-headless";
    const std::string shown = program;
    argv[0] = program.data();
    ::execv(program.c_str(), argv);
    const int error = errno;
    print(stderr, QStringLiteral("orvane: cannot start %1: %2\n")
                      .arg(QString::fromLocal8Bit(shown.c_str()), QString::fromLocal8Bit(std::strerror(error))));
    return 1;
}

} // namespace

int RunProgram(int argc, char **argv)
{
    CommandLine line;
    if (const std::optional<int> status = AnswerCommandLine(argc, argv, line))
        return *status;
    if (line.headless)
        return runHeadless(argv);

    // Qt sees only the program name: the command line is ours, so a file named like
    // one of Qt's own options ("-reverse" after "--") stays a file name.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    // No display name: the desktop toolkit would append it to every window title,
    // and the main window's title must be exactly the one configured. Message boxes
    // are captioned with the application name instead.
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvane/orvane.svg")));
    // Closing the main window ends the run; the hidden forms must not keep it alive.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallTerminationSignals();
    MessageBoxes::setHeadless(QGuiApplication::platformName() == QLatin1String("offscreen"));

    Forms forms;
    forms.create(line.files);
    // Closing the main window ends the program, whatever other forms are open.
    QObject::connect(forms.main(), &TfrmMain::closed, &app, &QCoreApplication::quit);
    forms.main()->show();
    QTimer::singleShot(0, qApp, [] { mainLoopRunning = true; });
    const int rc = QApplication::exec();
    forms.destroy();
    return rc;
}
