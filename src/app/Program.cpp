#include "Program.h"

#include "MessageBoxes.h"
#include "OrvaneVersion.h"
#include "PanelSession.h"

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

#include <csignal>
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

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("Program", "A panel of measured values driven over the network."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("Program", "Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QCoreApplication::translate("Program", "Show the version line and exit."));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QCoreApplication::translate("Program", "Serve the protocol without a window "
                                                                             "(Qt's offscreen platform)."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(headless);
    parser.addPositionalArgument(QStringLiteral("FILE.arx"),
                                 QCoreApplication::translate("Program", "The configuration file; after -- a name may "
                                                                        "start with '-'."),
                                 QStringLiteral("[FILE.arx]"));

    CommandLine line;
    const QString program = arguments.isEmpty() ? QStringLiteral("orvane") : QFileInfo(arguments.first()).fileName();
    // Without an application object the parser cannot name the program in its usage line.
    const auto usage = [&parser, &program] {
        QString text = parser.helpText();
        text.replace(QLatin1String("<executable_name>"), program);
        return text;
    };
    const auto refuse = [&](const QString &why) {
        line.action = CommandLine::Refuse;
        line.message = program + QStringLiteral(": ") + why + QLatin1Char('\n') + usage();
        return line;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        line.action = CommandLine::ShowHelp;
        line.message = usage() + QLatin1Char('\n')
                       + QCoreApplication::translate(
                           "Program",
                           "The panel listens on 127.0.0.1:8701 unless its file names another ListenPort.\n"
                           "Protocol: one packet per line over TCP, parts separated by ';': a command, then\n"
                           "  name=value parameters. 'SetValue;Speed=12.5' sets a line; 'GetValue;Value=Speed'\n"
                           "  answers 'GetValueResponse;Speed=  12.5;'. Also GetTagColor, SetTagColor,\n"
                           "  GetVersion and Show.\n"
                           "MQTT: switched on in the Configuration dialog (Communication page), the panel takes\n"
                           "  values from orvane/HOST/FILE/set/CAPTION and publishes .../value/CAPTION,\n"
                           "  .../button/N and .../status (FILE is the file's base name; the prefix can be set).\n"
                           "Signals: SIGTERM and SIGINT save and end; SIGHUP makes a headless panel read its\n"
                           "  file again and closes a desktop panel.\n"
                           "Files: FILE.arx holds every setting; the help document Orvane.html (the Help...\n"
                           "  command) describes them all.\n"
                           "\n"
                           "Examples:\n"
                           "  orvane examples/demo.arx\n"
                           "  orvane --headless ~/.config/orvane/stand3.arx\n"
                           "  orvane-send 'SetValue;Speed=12.5' 'GetValue;Value=Speed'\n"
                           "\n"
                           "More in man orvane and orvane-send --help.\n");
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::ShowVersion;
        return line;
    }
    // A lone "-" usually means standard input, which the panel does not read; "-- -" names a file.
    const qsizetype endOfOptions = arguments.indexOf(QStringLiteral("--"));
    const qsizetype dash = arguments.indexOf(QStringLiteral("-"), 1);
    if (dash > 0 && (endOfOptions < 0 || dash < endOfOptions))
        return refuse(
            QCoreApplication::translate("Program", "'-' is not a file name here; give a file named '-' after --"));
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return refuse(QCoreApplication::translate("Program", "one configuration file at most"));
    line.headless = parser.isSet(headless);
    line.files = files;
    return line;
}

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
        qputenv("QT_QPA_PLATFORM", "offscreen");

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
