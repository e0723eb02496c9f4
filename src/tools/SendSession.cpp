/*
 * Runs one exchange over a TCP connection, moved along by socket signals, a notifier on standard
 * input and three timers. Once connected, packets go out through sendPacket, which counts the
 * answers they call for, and onReadyRead prints what comes back and takes answers off that count.
 * Both paths meet in endIfAnswered, which ends the run when the input is done and nothing more is
 * expected. The idle and connect timers are the upper limits. Each way out passes through finish,
 * which emits finished with the exit code.
 */
#include "SendSession.h"

#include "PacketChecksum.h"
#include "PacketSplitter.h"
#include "ProtocolWords.h"

#include <unistd.h>

#include <algorithm>

namespace {
// Connecting may take longer than the answer timeout on a slow network.
constexpr int MinConnectMs = 5000;

// The commands the panel answers whatever its options, one answer each.
bool alwaysAnswered(CommandIndex index)
{
    return index == CommandIndex::GetValue || index == CommandIndex::GetTagColor || index == CommandIndex::GetVersion;
}

constexpr QChar Separator = u';';
} // namespace

SendSession::SendSession(const Options &options, FILE *out, FILE *err, QObject *parent)
    : QObject(parent)
    , FOptions(options)
    , FOut(out)
    , FErr(err)
{
    FIdleTimer.setSingleShot(true);
    FConnectTimer.setSingleShot(true);
    FQuietTimer.setSingleShot(true);
    // Capped by the timeout so that the quiet time cannot outlast it: 150 ms with a timeout of 100
    // ms becomes 100 ms.
    FQuietTimer.setInterval(qMin(FOptions.quietMs, FOptions.timeoutMs));
    connect(&FSocket, &QTcpSocket::connected, this, &SendSession::onConnected);
    connect(&FSocket, &QTcpSocket::readyRead, this, &SendSession::onReadyRead);
    connect(&FSocket, &QTcpSocket::errorOccurred, this, &SendSession::onSocketError);
    connect(&FIdleTimer, &QTimer::timeout, this, [this] { finish(0); });
    connect(&FQuietTimer, &QTimer::timeout, this, &SendSession::endIfAnswered);
    connect(&FConnectTimer, &QTimer::timeout, this, [this] {
        std::fprintf(FErr, "orvane-send: cannot connect to %s:%u: no answer within %d s\n", qPrintable(FOptions.host),
                     unsigned(FOptions.port), FConnectTimer.interval() / 1000);
        finish(1);
    });
}

void SendSession::start()
{
    // The default timeout of 1000 ms still leaves 5000 ms for connecting; a timeout of 8000 ms
    // gives 8000.
    FConnectTimer.start(qMax(MinConnectMs, FOptions.timeoutMs));
    FSocket.connectToHost(FOptions.host, FOptions.port);
}

void SendSession::onConnected()
{
    FConnectTimer.stop();
    FSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!FOptions.packets.isEmpty()) {
        for (const QString &packet : std::as_const(FOptions.packets))
            sendPacket(packet);
        inputDone();
        return;
    }
    // Created only now, so no input is read before there is a connection to write it to.
    FStdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(FStdin, &QSocketNotifier::activated, this, &SendSession::onStdin);
}

void SendSession::sendPacket(const QString &packet)
{
    QString text = packet;
    // Lines of standard input that end in CR LF still carry the CR here, because onStdin splits at
    // the LF only.
    if (text.endsWith(u'\r'))
        text.chop(1);
    if (text.isEmpty())
        return;
    // Counted before the checksum is appended, so only the caller's own parts are looked at.
    countCommands(text);
    if (FOptions.checksum)
        text = PacketChecksum::append(text, Separator);
    FSocket.write(text.toUtf8() + '\n');
    FSocket.flush();
    FQuietTimer.start();
}

void SendSession::countCommands(const QString &packet)
{
    // Each command of a packet is answered on its own, so a packet of several
    // GetValue commands has as many answers due.
    for (const PacketPart &part : PacketSplitter::split(packet, Separator).parts) {
        if (!part.isCommand)
            continue;
        const CommandIndex index = LookupCommand(part.name);
        // Any other command, a name the table does not know included, adds nothing to the count
        // but makes the run wait for the quiet time.
        if (!alwaysAnswered(index)) {
            FMayAnswer = true;
            continue;
        }
        // A packet with two GetValue commands raises both its own entry and the total by 2; the
        // total must stay the sum of the entries.
        ++FDue[size_t(index)];
        ++FDueTotal;
    }
}

void SendSession::countAnswer(const QString &packet)
{
    const SplitPacket split = PacketSplitter::split(packet, Separator);
    const auto command = std::find_if(split.parts.begin(), split.parts.end(),
                                      [](const PacketPart &part) { return part.isCommand; });
    if (command == split.parts.end())
        return;
    for (const CommandEntry &entry : CommandTable()) {
        int &due = FDue[size_t(entry.Index)];
        // An answer is matched by its response name and only while one is due, so a packet nobody
        // asked for cannot push a count below zero.
        if (due > 0 && ProtocolWords::sameWord(command->name, entry.ResponseName)) {
            --due;
            --FDueTotal;
            return;
        }
    }
}

void SendSession::endIfAnswered()
{
    // With only sure answers sent, the last one ends the run at once. Otherwise the quiet timer
    // must have run out; being single-shot, it is already inactive when its own timeout calls
    // this.
    if (FInputDone && FDueTotal == 0 && (!FMayAnswer || !FQuietTimer.isActive()))
        finish(0);
}

void SendSession::onStdin()
{
    char buffer[65536];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // Disabled because a descriptor at its end stays readable and would fire the notifier
        // again and again. A last line without an LF is sent before the input counts as done.
        FStdin->setEnabled(false);
        if (!FStdinBuffer.isEmpty())
            sendPacket(QString::fromUtf8(std::exchange(FStdinBuffer, {})));
        inputDone();
        return;
    }
    FStdinBuffer.append(buffer, n);
    qsizetype lf;
    while ((lf = FStdinBuffer.indexOf('\n')) >= 0) {
        // After reading "a\nb", "a" is sent and "b" stays in the buffer for the next read.
        sendPacket(QString::fromUtf8(FStdinBuffer.left(lf)));
        FStdinBuffer.remove(0, lf + 1);
    }
}

void SendSession::inputDone()
{
    FInputDone = true;
    FIdleTimer.start(FOptions.timeoutMs);
    endIfAnswered();
}

void SendSession::onReadyRead()
{
    FFramer.append(FSocket.readAll());
    while (auto frame = FFramer.next()) {
        // Printed as received, whatever the bytes are.
        const QByteArray bytes = frame->bytes();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), FOut);
        std::fputc('\n', FOut);
        if (frame->kind == PacketFrame::Kind::Packet)
            countAnswer(frame->text);
    }
    std::fflush(FOut);
    FQuietTimer.start();
    if (FInputDone)
        FIdleTimer.start(FOptions.timeoutMs);
    endIfAnswered();
}

void SendSession::onSocketError()
{
    if (FSocket.error() == QAbstractSocket::RemoteHostClosedError) {
        // Prints what arrived before the panel closed the connection. This may already finish the
        // run; the second call of finish then does nothing.
        onReadyRead();
        finish(0);
        return;
    }
    std::fprintf(FErr, "orvane-send: %s %s:%u: %s\n",
                 FSocket.state() == QAbstractSocket::ConnectedState ? "connection lost to" : "cannot connect to",
                 qPrintable(FOptions.host), unsigned(FOptions.port), qPrintable(FSocket.errorString()));
    finish(1);
}

void SendSession::finish(int code)
{
    if (FFinished)
        return;
    // Set before disconnecting, since the socket can emit signals during that and lead back here;
    // finished is thus emitted once.
    FFinished = true;
    FIdleTimer.stop();
    FConnectTimer.stop();
    FQuietTimer.stop();
    if (FSocket.state() == QAbstractSocket::ConnectedState) {
        FSocket.disconnectFromHost();
        if (FSocket.state() != QAbstractSocket::UnconnectedState)
            FSocket.waitForDisconnected(1000);
    }
    Q_EMIT finished(code);
}
