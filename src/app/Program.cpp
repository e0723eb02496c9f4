#include "Program.h"

#include "MessageBoxes.h"
#include "OrvaneVersion.h"
#include "PanelSession.h"
#include "Recorder.h"

#include "TFrameAbout.h"
#include "TfrmAbout.h"
#include "TfrmConfiguration.h"
#include "TfrmHack.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QDialog>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The main window a termination signal closes. A signal handler reaches nothing
// it is not handed, so this one pointer stays outside the forms' wiring: the
// Forms object sets it when it creates the main window and clears it before
// deleting it.
TfrmMain *signalTarget = nullptr;

} // namespace

Forms::Forms() = default;

Forms::~Forms()
{
    destroy();
}

void Forms::create(const QStringList &arguments)
{
    destroy();
    // The program's resources live in a static library, which registers them only when asked.
    Q_INIT_RESOURCE(orvane);
    FSession = std::make_unique<PanelSession>();
    FSession->attach(std::make_unique<Recorder>(*FSession));
    FMain = new TfrmMain(*FSession, arguments);
    signalTarget = FMain;
    FMain->FormCreate();
    FAbout = new TfrmAbout(FMain);
    FConfiguration = new TfrmConfiguration(*FSession, FMain);
    FMain->setForms(FAbout, FConfiguration, nullptr);
    FConfiguration->FormCreate();
    FHack = new TfrmHack(FMain);
    FMain->setForms(FAbout, FConfiguration, FHack);
}

void Forms::destroy()
{
    // Unwired first: what the main window does while the others go reaches none of them.
    if (FMain)
        FMain->setForms(nullptr, nullptr, nullptr);
    delete FHack;
    FHack = nullptr;
    delete FConfiguration;
    FConfiguration = nullptr;
    delete FAbout;
    FAbout = nullptr;
    if (signalTarget == FMain)
        signalTarget = nullptr;
    delete FMain;
    FMain = nullptr;
    FSession.reset();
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
    if (signalTarget)
        signalTarget->closeForSessionEnd();
    else
        QCoreApplication::quit();
}

// SIGHUP reloads the file instead of closing: a panel without a screen has no
// terminal to lose, and daemons take SIGHUP as "read your configuration again".
bool reloadOnHangup = false;

// As endRunFromTopLevel, from the top-level loop; a closed or missing window reloads nothing.
void reloadFromTopLevel()
{
    if (!mainLoopRunning || QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, qApp, reloadFromTopLevel);
        return;
    }
    if (signalTarget)
        signalTarget->reloadConfigurationFile();
}

void onSignal(int sig)
{
    const char byte = char(sig);
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void InstallTerminationSignals(bool headless)
{
    reloadOnHangup = headless;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        if (byte == SIGHUP && reloadOnHangup)
            reloadFromTopLevel();
        else
            endRunFromTopLevel();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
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
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Refuse:
        print(stderr, line.message);
        return 2;
    case CommandLine::ShowHelp:
        print(stdout, line.message);
        return 0;
    case CommandLine::ShowVersion: {
        // The program file's own version resource, as the About page and GetVersion read it.
        const QCoreApplication core(argc, argv);
        const QString text = TFrameAbout::VersionLine(QCoreApplication::applicationFilePath());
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
    InstallTerminationSignals(line.headless);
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
