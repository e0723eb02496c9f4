#include "Program.h"

#include "MessageBoxes.h"

#include "TfrmAbout.h"
#include "TfrmConfiguration.h"
#include "TfrmHack.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

void CreateForms(const QStringList &arguments)
{
    // The program's resources live in a static library, which registers them only when asked.
    Q_INIT_RESOURCE(orvane);
    frmMain = new TfrmMain(arguments);
    frmMain->FormCreate();
    frmAbout = new TfrmAbout(frmMain);
    frmConfiguration = new TfrmConfiguration();
    frmConfiguration->FormCreate();
    frmHack = new TfrmHack(frmMain);
}

void DestroyForms()
{
    delete frmHack;
    frmHack = nullptr;
    delete frmConfiguration;
    frmConfiguration = nullptr;
    delete frmAbout;
    frmAbout = nullptr;
    delete frmMain;
    frmMain = nullptr;
}

namespace {

int signalPipe[2] = {-1, -1};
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
    if (frmMain)
        frmMain->closeForSessionEnd();
    else
        QCoreApplication::quit();
}

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void InstallTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        endRunFromTopLevel();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

int RunProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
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

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    CreateForms(arguments);
    // Closing the main window ends the program, whatever other forms are open.
    QObject::connect(frmMain, &TfrmMain::closed, &app, &QCoreApplication::quit);
    frmMain->show();
    QTimer::singleShot(0, qApp, [] { mainLoopRunning = true; });
    const int rc = QApplication::exec();
    DestroyForms();
    return rc;
}
