/*
 * Turns the command line into a CommandLine and answers the requests that need no panel.
 * ParseCommandLine prints nothing: it picks the action and puts the text to show into message.
 * AnswerCommandLine decodes argv, calls it, prints that text and returns the exit status, or
 * returns nothing for Run and leaves the file and the headless flag in line for its caller. Errors
 * go to stderr, requested output to stdout.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "ProgramTexts.h"

#include <cstdio>

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("Program", "A panel of measured values driven over the network."));
    // With this mode "-headless" is read as "--headless"; by default the parser would split it
    // into the short options h, e, a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("Program", "Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QCoreApplication::translate("Program", "Show the version line and exit."));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QCoreApplication::translate("Program", "Serve the protocol without a window "
                                                                             "(orvane-headless, the same panel "
                                                                             "without the widget libraries)."));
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
    // Returns a copy of line with the reason first and the whole usage under it. headless and
    // files are set only at the end of the function, so a refused line still has their defaults.
    const auto refuse = [&](const QString &why) {
        line.action = CommandLine::Refuse;
        line.message = program + QStringLiteral(": ") + why + QLatin1Char('\n') + usage();
        return line;
    };
    // parse() reports a bad option by returning false, where process() would print and end the
    // program itself; the caller keeps control of the output and the exit status.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // Help is tested before version, and both before the file checks, so "--help a b" shows the
    // help although two files would be refused.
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
    // The parser takes "-" as a positional argument, so it has to be found in the raw list; the
    // search starts at 1 to pass over the program name. "orvane -" gives dash 1 and no "--", and
    // is refused. "orvane -- -" gives dash 2 after endOfOptions 1, and is kept as a file name. The
    // first "-" is enough: when it stands after "--", so do the others.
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

namespace {

// Converts to the locale's encoding, as the arguments were read, and flushes so that the text is
// out before the caller goes on.
void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char **argv, CommandLine &line)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Refuse:
        print(stderr, line.message);
        return 2;
    case CommandLine::ShowHelp:
        print(stdout, line.message);
        return 0;
    // applicationFilePath() needs an application object. This one lives only in this block, so it
    // must be the only one while it exists, and is gone before the function returns.
    case CommandLine::ShowVersion: {
        // The program file's own version resource, as the About page and GetVersion read it.
        const QCoreApplication core(argc, argv);
        const QString text = ProgramTexts::versionLine(QCoreApplication::applicationFilePath());
        // Without a version text there is nothing to show, and the status is 1 rather than the 2
        // of a refused line.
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
    return std::nullopt;
}
