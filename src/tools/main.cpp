// orvane-send [--host H] [--port P] [--timeout SECONDS] [--checksum] [PACKET ...]
#include "OrvaneVersion.h"
#include "SendSession.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Checks the arguments, then hands them to a SendSession and runs the event loop until it reports
// its end. The exit code is 2 for a bad argument, otherwise the one the session gives: 0 for a
// completed run, 1 when the connection fails or is lost.
int main(int argc, char **argv)
{
    // Has to exist before the parser reads the arguments and before the session's socket and
    // timers are used. The name and version set on it are what the version option prints.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-send"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sends packets to an Orvane panel and prints every packet it answers.\n"
                       "Each PACKET is sent as one line; without PACKET, each line of standard input is one.\n"
                       "\n"
                       "It ends as soon as every GetValue, GetTagColor and GetVersion command sent has\n"
                       "its answer (a packet of several commands has one answer per command). A\n"
                       "command the panel may leave unanswered (SetValue or SetTagColor with the\n"
                       "confirmation off, Show, any other) ends it once nothing was sent or received\n"
                       "for 0.15 s. An answer still due is waited for up to --timeout."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The defaults are texts that pass through the same parsing and range checks below as typed
    // values do.
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Host of the panel (default 127.0.0.1)."),
                                  QStringLiteral("H"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port of the panel (default 8701)."),
                                  QStringLiteral("P"), QStringLiteral("8701"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Seconds to wait at most for an answer still due, counted from the "
                                                    "last packet sent or received (default 1)."),
                                     QStringLiteral("SECONDS"), QStringLiteral("1"));
    const QCommandLineOption checksum(QStringLiteral("checksum"),
                                      QStringLiteral("Append the checksum part to every packet sent."));
    parser.addOptions({host, port, timeout, checksum});
    parser.addPositionalArgument(QStringLiteral("PACKET"), QStringLiteral("Packets to send."),
                                 QStringLiteral("[PACKET ...]"));
    // Bad arguments exit 2, as every other argument check here does.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "orvane-send: %s\n\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return 2;
    }
    // parse() only records these two options, so they are acted on here. Both calls print and end
    // the process, which means nothing below runs and no connection is made.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    SendSession::Options options;
    options.host = parser.value(host);
    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    // The range is checked on the wide type, before the cast to 16 bits: 65536 would turn into 0
    // there. A text that is no unsigned number, such as "-1" or "http", clears ok.
    if (!ok || portNumber == 0 || portNumber > 65535) {
        std::fprintf(stderr, "orvane-send: --port wants 1 to 65535, not \"%s\"\n", qPrintable(parser.value(port)));
        return 2;
    }
    options.port = quint16(portNumber);
    const double seconds = parser.value(timeout).toDouble(&ok);
    if (!ok || seconds < 0 || seconds > 86400) {
        std::fprintf(stderr, "orvane-send: --timeout wants seconds from 0 to 86400, not \"%s\"\n",
                     qPrintable(parser.value(timeout)));
        return 2;
    }
    // Fractions of a millisecond are cut off. 1.5 s gives 1500, and the largest accepted number,
    // 86400 s, gives 86,400,000, which fits an int of 32 bits.
    options.timeoutMs = int(seconds * 1000);
    options.checksum = parser.isSet(checksum);
    options.packets = parser.positionalArguments();
    for (const QString &packet : std::as_const(options.packets)) {
        // The line feed ends a packet on the wire, so one inside an argument would arrive as two
        // packets. All arguments are checked before the session starts, so a bad last one keeps
        // the first from being sent.
        if (packet.contains(u'\n') || packet.contains(u'\r')) {
            std::fprintf(stderr, "orvane-send: a packet cannot hold a line break: \"%s\"\n", qPrintable(packet));
            return 2;
        }
    }

    SendSession session(options, stdout, stderr);
    int exitCode = 0;
    // The lambda writes to the local exitCode by reference, which holds because main stays in
    // exec() until quit() and returns the variable afterwards.
    QObject::connect(&session, &SendSession::finished, &app, [&](int code) {
        exitCode = code;
        QCoreApplication::quit();
    });
    // Queued so that start() runs inside the event loop; a quit() called before exec() would have
    // no effect and the program would go on waiting.
    QMetaObject::invokeMethod(&session, &SendSession::start, Qt::QueuedConnection);
    app.exec();
    return exitCode;
}
