#include "RemoteCommands.h"

#include "AlarmCommands.h"
#include "AlarmModel.h"
#include "CommandExecutor.h"
#include "CommandTable.h"
#include "PacketSplitter.h"
#include "PanelModel.h"
#include "ProtocolWords.h"
#include "Postrel.h"
#include "ResponsePacket.h"
#include "TNexoCmdProtocol5X.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QVarLengthArray>

#include <utility>

namespace {

constexpr int FirstRetryMs = 1000;
constexpr int LastRetryMs = 5000;

} // namespace

RemoteCommands::RemoteCommands(PanelModel &model, TNexoCmdProtocol5X &protocol, QObject *parent)
    : QObject(parent)
    , FModel(model)
    , FProtocol(protocol)
{
    FCollector.setExecute([this](const QString &source) { execute(source); });
    FProtocol.setPacketHandler([this](const QString &source, const QString &text, QChar separator) {
        return packet(source, text, separator);
    });
    connect(&FProtocol, &TNexoCmdProtocol5X::OnPacketStart, this, &RemoteCommands::packetStart);
    connect(&FProtocol, &TNexoCmdProtocol5X::OnCommand, this, &RemoteCommands::command);
    connect(&FProtocol, &TNexoCmdProtocol5X::OnValue, this, &RemoteCommands::value);
    connect(&FProtocol, &TNexoCmdProtocol5X::OnPacketEnd, this, &RemoteCommands::packetEnd);
    connect(&FModel, &PanelModel::alarmPacket, this, &RemoteCommands::sendAlarmPacket);
    FAlarmRetry.setSingleShot(true);
    connect(&FAlarmRetry, &QTimer::timeout, this, &RemoteCommands::pumpAlarms);
    // A peer that is back takes the waiting packets at once.
    connect(&FProtocol, &TNexoCmdProtocol5X::statusChanged, this, [this] {
        if (FAlarmRetry.isActive() && FProtocol.transport()
            && FProtocol.transport()->peerState() == PacketTransport::PeerState::Connected) {
            FAlarmRetry.stop();
            QMetaObject::invokeMethod(this, &RemoteCommands::pumpAlarms, Qt::QueuedConnection);
        }
    });
}

void RemoteCommands::setAlarms(AlarmModel *alarms)
{
    FAlarms = alarms;
}

RemoteCommands::~RemoteCommands()
{
    FProtocol.setPacketHandler({});
}

void RemoteCommands::setErrorHandler(ErrorHandler handler)
{
    FErrorHandler = std::move(handler);
}

template<class F>
void RemoteCommands::guarded(F &&work)
{
    try {
        std::forward<F>(work)();
    } catch (...) {
        if (FErrorHandler) {
            FErrorHandler(std::current_exception());
            return;
        }
        try {
            throw;
        } catch (const std::exception &e) {
            qWarning("A remote command failed: %s", e.what());
        } catch (...) {
            qWarning("A remote command failed with an error that carries no description");
        }
    }
}

void RemoteCommands::packetStart(const QString &source)
{
    guarded([&] { FCollector.PacketStart(source); });
}

void RemoteCommands::command(const QString &name)
{
    guarded([&] { FCollector.Command(name); });
}

void RemoteCommands::value(const QString &name, const QString &value)
{
    guarded([&] { FCollector.Value(name, value); });
}

void RemoteCommands::packetEnd(const QString &source)
{
    guarded([&] { FCollector.PacketEnd(source); });
}

bool RemoteCommands::packet(const QString &source, const QString &packet, QChar separator)
{
    ++FPacketsReceived;
    if (PacketSplitter::startsWithDestination(packet))
        return false; // a routing prefix: the splitter's rules, by the events
    // The packet read in place: one command first, then only its parameters.
    QStringView command;
    QVarLengthArray<ValueView, 8> values;
    const bool oneCommand =
        PacketSplitter::forEachPart(packet, separator, [&](bool isCommand, QStringView name, QStringView value) {
            if (isCommand != command.isNull())
                return false; // a second command, or a parameter before the first
            if (isCommand)
                command = name;
            else
                values.append({name, value});
            return true;
        });
    if (!oneCommand || command.isNull())
        return false;
    // A command that throws was taken all the same: it must not run again by the events.
    bool taken = true;
    guarded([&] {
        // A flood repeats one command: its name as received is kept, not copied again.
        const QString &last = FCollector.CurrentCommand();
        const bool repeated = command == last;
        const QString fresh = repeated ? QString() : command.toString();
        const QString &name = repeated ? last : fresh;
        const CommandIndex index = LookupCommand(command);
        if (index == CommandIndex::SetValue || index == CommandIndex::GetValue) {
            // The two commands of a flood: run on the views, no string per part.
            const auto run = [&] {
                CommandExecutor executor(FModel, postrel::MaxSendQueueBytes);
                const std::optional<QString> body =
                    executor.runInPlace(index, std::span<const ValueView>(values.data(), size_t(values.size())));
                if (body && !body->isEmpty())
                    sendAnswer(source, *body);
            };
            // By reference: the callback then needs no memory of its own.
            taken = FCollector.Run(source, name, std::cref(run));
            return;
        }
        QList<ValueRec> list;
        list.reserve(values.size());
        for (const ValueView &v : values)
            list.append({v.Name.toString(), v.Value.toString()});
        taken = FCollector.Packet(source, name, std::move(list));
    });
    return taken;
}

void RemoteCommands::clearValues()
{
    FCollector.ClearValues();
}

void RemoteCommands::addCommand(const QString &name, const QString &responseName, CommandRun run)
{
    // The table's names stay the table's, and so do its answers.
    if (LookupCommand(name) != CommandIndex::Unknown)
        return;
    removeCommand(name);
    FAdded.append({name, responseName, std::move(run)});
}

void RemoteCommands::removeCommand(const QString &name)
{
    FAdded.removeIf([&name](const AddedCommand &c) { return ProtocolWords::sameWord(name, c.name); });
}

const RemoteCommands::AddedCommand *RemoteCommands::addedCommand(const QString &name, bool &isAnswer) const
{
    isAnswer = false;
    if (FAdded.isEmpty() || LookupCommand(name) != CommandIndex::Unknown)
        return nullptr;
    for (const AddedCommand &c : FAdded) {
        if (ProtocolWords::sameWord(name, c.name))
            return &c;
        if (ProtocolWords::sameWord(name, c.responseName))
            isAnswer = true;
    }
    return nullptr;
}

void RemoteCommands::execute(const QString &source)
{
    // A copy: the list must stay as it is while the command runs, whatever it sends.
    const QList<ValueRec> values = FCollector.ValueList();
    bool isAnswer = false;
    if (const AddedCommand *added = addedCommand(FCollector.CurrentCommand(), isAnswer)) {
        // A copy too: what the command runs may add or remove commands.
        const AddedCommand c = *added;
        sendResponse(source, c.responseName, c.run(values));
        return;
    }
    if (isAnswer)
        return;
    if (FAlarms && AlarmCommands::isAlarmCommand(FCollector.CurrentCommand())) {
        AlarmCommands alarms(*FAlarms, FModel);
        if (const std::optional<CommandAnswer> answer = alarms.run(FCollector.CurrentCommand(), values, source))
            sendResponse(source, answer->ResponseName, answer->Parameters);
        return;
    }
    CommandExecutor executor(FModel, postrel::MaxSendQueueBytes);
    if (const std::optional<CommandAnswer> answer = executor.run(FCollector.CurrentCommand(), values))
        sendResponse(source, answer->ResponseName, answer->Parameters);
}

void RemoteCommands::sendResponse(const QString &destination, const QString &responseName, const QString &parameters)
{
    sendAnswer(destination, ResponseBody(responseName, parameters));
}

void RemoteCommands::sendAnswer(const QString &destination, const QString &body)
{
    // The asking station is known: the answer goes straight to it, as
    // ResponsePacket's addressed text would, without being parsed again.
    try {
        FProtocol.SendPacketTo(destination, body);
        ++FAnswersSent;
    } catch (const NexoError &) {
        // An answer that cannot be sent is logged by the control; the sender just gets none.
    }
}

void RemoteCommands::sendAlarmPacket(int index, const QString &text)
{
    FAlarmQueue.push({text, QDateTime::currentMSecsSinceEpoch(), index});
    if (!FAlarmRetry.isActive())
        pumpAlarms();
}

void RemoteCommands::pumpAlarms()
{
    // A packet delivered at once reports so inside SendPacket: the loop goes on
    // with the next one rather than a call nested in the last.
    if (FPumping)
        return;
    FPumping = true;
    while (!FAlarmRetry.isActive()) {
        const AlarmPacketQueue::Entry *next = nullptr;
        for (qsizetype i = 0; i < FAlarmQueue.size() && !next; ++i) {
            if (FAlarmQueue.at(i).Seq > FAlarmHandedThrough)
                next = &FAlarmQueue.at(i);
        }
        if (!next)
            break;
        // After a failure only the oldest goes, until the peer takes it: a peer
        // that stays away costs one attempt per retry, not one per packet.
        if (FAlarmProbing && next->Seq != FAlarmQueue.front().Seq)
            break;
        const quint64 seq = next->Seq;
        const quint64 round = FAlarmRound;
        FAlarmHandedThrough = seq;
        try {
            // The control may outlive this object with the handler in its list.
            FProtocol.SendPacket(next->Text,
                                 [self = QPointer<RemoteCommands>(this), seq, round](bool delivered, const QString &) {
                                     if (self)
                                         self->alarmFate(seq, round, delivered);
                                 });
        } catch (const std::exception &) {
            // Never sendable (the control logged why): trying again would block the rest.
            FAlarmQueue.erase(seq);
        }
    }
    FPumping = false;
}

void RemoteCommands::alarmFate(quint64 seq, quint64 round, bool delivered)
{
    if (round != FAlarmRound)
        return; // handed over again since
    if (!delivered) {
        // What followed it on the way fails too: all of it goes again, in order.
        ++FAlarmRound;
        FAlarmHandedThrough = 0;
        FAlarmProbing = true;
        FAlarmRetryMs = FAlarmRetryMs == 0 ? FirstRetryMs : std::min(2 * FAlarmRetryMs, LastRetryMs);
        FAlarmRetry.start(FAlarmRetryMs);
        return;
    }
    FAlarmRetryMs = 0;
    // Delivered in order on one connection: everything before it went too.
    FAlarmQueue.popThrough(seq);
    // The rest follow from the event loop: the control may tell of a delivery
    // before it wrote the packet, and what is sent from here would overtake it.
    if (std::exchange(FAlarmProbing, false))
        QMetaObject::invokeMethod(this, &RemoteCommands::pumpAlarms, Qt::QueuedConnection);
    if (const qint64 dropped = FAlarmQueue.takeDroppedSinceReport())
        FProtocol.eventLog()->append(EventLogEntry::Direction::Error, QString(),
                                     tr("%1 alarm packets were dropped, the oldest first: the queue of packets "
                                        "waiting for the peer was full")
                                         .arg(dropped));
}
