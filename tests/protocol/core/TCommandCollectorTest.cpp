/*
 * Drives the collector that turns packet events into executed commands, and checks which commands
 * run, in what order, and with which values and source. A command runs when the next command or
 * the packet end arrives, not when its name is read. The tests replay event sequences, compare the
 * log written by the execute callback and then look at the state left behind. They also cover a
 * callback that feeds events back into the collector or throws, and the shortcut that hands over a
 * whole packet at once.
 */
#include "QtPrinters.h"
#include "TCommandCollector.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Replays steps written as "start S", "cmd C", "val N=V", "end S", "clear" and
// logs each execution as "C@S[N=V,...]".
class Recorder
{
public:
    // The callback captures this, so a Recorder must stay where it was built; a copy would hold a
    // callback that writes to the first object.
    Recorder()
    {
        collector.setExecute([this](const QString &source) { log << describe(source); });
    }

    // Called from inside the callback, while the command's name and values are still in the
    // collector. With no values the brackets stay empty, as in "C@A[]".
    QString describe(const QString &source) const
    {
        QStringList values;
        for (const ValueRec &v : collector.ValueList())
            values << v.Name + QLatin1Char('=') + v.Value;
        return collector.CurrentCommand() + QLatin1Char('@') + source + QLatin1Char('[') + values.join(QLatin1Char(','))
               + QLatin1Char(']');
    }

    void step(const QString &s)
    {
        // Only the first blank separates the verb, and only the first "=" separates name from
        // value. "val  a = 1 " gives the argument " a = 1 ", hence the name " a " and the value "
        // 1 "; "val B=" gives an empty value.
        const QString verb = s.section(QLatin1Char(' '), 0, 0);
        const QString arg = s.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("start"))
            collector.PacketStart(arg);
        else if (verb == QLatin1String("cmd"))
            collector.Command(arg);
        else if (verb == QLatin1String("val"))
            collector.Value(arg.section(QLatin1Char('='), 0, 0), arg.section(QLatin1Char('='), 1));
        else if (verb == QLatin1String("end"))
            collector.PacketEnd(arg);
        else if (verb == QLatin1String("clear"))
            collector.ClearValues();
        else
            ADD_FAILURE() << "bad step " << s.toStdString();
    }

    // Public, so that tests can look at the state after the steps or call the collector directly.
    TCommandCollector collector;
    QStringList log;
};

struct Case
{
    const char *name;
    QStringList steps;
    QStringList executed;
};

TEST(TCommandCollector, StateTable)
{
    // With two commands in a packet, the arrival of C2 runs C1 with the source of the packet
    // start, A, while C2 runs with the source given to the packet end, B. The log is then
    // "C1@A[a=1]", "C2@B[b=2]".
    const Case cases[] = {
        {"lower-case command, one value",
         {u"start A"_s, u"cmd getvalue"_s, u"val Value=Speed"_s, u"end A"_s},
         {u"getvalue@A[Value=Speed]"_s}},
        {"two commands in one packet: the first runs with the packet start's source",
         {u"start A"_s, u"cmd C1"_s, u"val a=1"_s, u"cmd C2"_s, u"val b=2"_s, u"end B"_s},
         {u"C1@A[a=1]"_s, u"C2@B[b=2]"_s}},
        {"values before the first command are dropped",
         {u"start A"_s, u"val x=1"_s, u"cmd C"_s, u"val a=1"_s, u"end A"_s},
         {u"C@A[a=1]"_s}},
        {"a command with no values", {u"start A"_s, u"cmd C"_s, u"end A"_s}, {u"C@A[]"_s}},
        {"values keep order, spelling and blanks",
         {u"start A"_s, u"cmd C"_s, u"val  a = 1 "_s, u"val a=2"_s, u"val B="_s, u"end A"_s},
         {u"C@A[ a = 1 ,a=2,B=]"_s}},
        {"packet end with nothing pending runs nothing",
         {u"start A"_s, u"cmd C"_s, u"end A"_s, u"end A"_s, u"start B"_s, u"end B"_s},
         {u"C@A[]"_s}},
        {"packet end before any command", {u"end A"_s}, {}},
        {"a packet start drops an unfinished command and its values",
         {u"start A"_s, u"cmd C1"_s, u"val a=1"_s, u"start B"_s, u"val z=9"_s, u"cmd C2"_s, u"val b=2"_s, u"end B"_s},
         {u"C2@B[b=2]"_s}},
        {"clearing between command and packet end: the command still runs with later values",
         {u"start A"_s, u"cmd C"_s, u"val a=1"_s, u"clear"_s, u"val b=2"_s, u"end A"_s},
         {u"C@A[b=2]"_s}},
        {"clearing while idle changes nothing",
         {u"clear"_s, u"start A"_s, u"cmd C"_s, u"val a=1"_s, u"end A"_s, u"clear"_s},
         {u"C@A[a=1]"_s}},
        {"consecutive packets",
         {u"start A"_s, u"cmd C1"_s, u"val a=1"_s, u"end A"_s, u"start B"_s, u"cmd C2"_s, u"end B"_s},
         {u"C1@A[a=1]"_s, u"C2@B[]"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh collector for each case, so no pending command or value carries over to the
        // next.
        Recorder r;
        for (const QString &s : c.steps)
            r.step(s);
        EXPECT_EQ(r.log, c.executed);
        // Values may be held only while a command is pending, whatever the steps were.
        EXPECT_TRUE(r.collector.ValueList().isEmpty() || r.collector.CommandPending());
    }
}

TEST(TCommandCollector, StateAfterACommandRan)
{
    Recorder r;
    EXPECT_FALSE(r.collector.CommandPending());
    EXPECT_TRUE(r.collector.CurrentCommand().isEmpty());
    for (const char *s : {"start A", "cmd GetValue", "val Value=x"})
        r.step(QString::fromLatin1(s));
    EXPECT_TRUE(r.collector.CommandPending());
    EXPECT_EQ(r.collector.PacketSource(), QStringLiteral("A"));
    EXPECT_EQ(r.collector.ValueList(), (QList<ValueRec>{{QStringLiteral("Value"), QStringLiteral("x")}}));
    // The end names another station than the start. The callback would get Z, but PacketSource()
    // keeps the station of the packet start.
    r.step(QStringLiteral("end Z"));
    EXPECT_FALSE(r.collector.CommandPending());
    EXPECT_TRUE(r.collector.ValueList().isEmpty());
    EXPECT_EQ(r.collector.CurrentCommand(), QStringLiteral("GetValue")); // kept after running
    EXPECT_EQ(r.collector.PacketSource(), QStringLiteral("A"));
}

TEST(TCommandCollector, PacketsArrivingWhileACommandRunsWaitForIt)
{
    TCommandCollector collector;
    QStringList log;
    // The outer command feeds a complete packet into the collector while it is still running. The
    // collector has to keep those events back, or the inner packet would overwrite the name and
    // values the outer command is working with.
    collector.setExecute([&](const QString &source) {
        log << collector.CurrentCommand() + QLatin1Char('@') + source;
        // The inner command passes through this same callback; returning here keeps it from
        // feeding in yet another packet.
        if (collector.CurrentCommand() != QLatin1String("Outer"))
            return;
        // A copy to compare with afterwards, since the injected ClearValues() must not touch the
        // running command's values either.
        const QList<ValueRec> before = collector.ValueList();
        // Answering delivers a whole packet back to us before returning.
        collector.PacketStart(QStringLiteral("X"));
        collector.Command(QStringLiteral("Inner"));
        collector.Value(QStringLiteral("i"), QStringLiteral("1"));
        collector.ClearValues();
        collector.PacketEnd(QStringLiteral("X"));
        // Nothing of the inner packet has taken effect yet, not even its start.
        EXPECT_EQ(collector.CurrentCommand(), QStringLiteral("Outer"));
        EXPECT_EQ(collector.ValueList(), before);
        EXPECT_EQ(source, QStringLiteral("A"));
        log << QStringLiteral("outer done");
    });
    collector.PacketStart(QStringLiteral("A"));
    collector.Command(QStringLiteral("Outer"));
    collector.Value(QStringLiteral("o"), QStringLiteral("1"));
    collector.PacketEnd(QStringLiteral("A"));
    // "Inner" is logged after "outer done", yet before the outer PacketEnd() returns, so the
    // waiting events are worked off within that call.
    EXPECT_EQ(log, (QStringList{QStringLiteral("Outer@A"), QStringLiteral("outer done"), QStringLiteral("Inner@X")}));
    EXPECT_FALSE(collector.CommandPending());
    EXPECT_TRUE(collector.ValueList().isEmpty());
    EXPECT_EQ(collector.CurrentCommand(), QStringLiteral("Inner"));
}

TEST(TCommandCollector, AThrowingCommandCountsAsDone)
{
    TCommandCollector collector;
    QStringList ran;
    collector.setExecute([&](const QString &) {
        ran << collector.CurrentCommand();
        if (collector.CurrentCommand() == QLatin1String("Bad"))
            throw std::runtime_error("send failed");
    });
    collector.PacketStart(QStringLiteral("A"));
    collector.Command(QStringLiteral("Bad"));
    collector.Value(QStringLiteral("a"), QStringLiteral("1"));
    // The arrival of "Good" is what runs "Bad", so the exception leaves through Command("Good").
    // The new command must be taken on all the same, or it would be lost with the failure of the
    // one before it.
    EXPECT_THROW(collector.Command(QStringLiteral("Good")), std::runtime_error);
    // The failed command is not repeated; the next one is pending with its own values.
    EXPECT_TRUE(collector.CommandPending());
    EXPECT_EQ(collector.CurrentCommand(), QStringLiteral("Good"));
    EXPECT_TRUE(collector.ValueList().isEmpty());
    collector.Value(QStringLiteral("b"), QStringLiteral("2"));
    collector.PacketEnd(QStringLiteral("A"));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("Bad"), QStringLiteral("Good")}));

    collector.PacketStart(QStringLiteral("A"));
    collector.Command(QStringLiteral("Bad"));
    // Here the failing command is run by the packet end instead, and there is no following command
    // to take on.
    EXPECT_THROW(collector.PacketEnd(QStringLiteral("A")), std::runtime_error);
    EXPECT_FALSE(collector.CommandPending());
    // A second end finds nothing pending. The run count therefore stays at three: Bad, Good and
    // Bad again.
    collector.PacketEnd(QStringLiteral("A"));
    EXPECT_EQ(ran.size(), 3);
}

// Events raised by a command that then throws are not lost or overtaken: they
// come before the next event from outside.
TEST(TCommandCollector, EventsQueuedByAThrowingCommandComeBeforeTheNextOne)
{
    TCommandCollector collector;
    QStringList ran;
    collector.setExecute([&](const QString &source) {
        ran << collector.CurrentCommand() + QLatin1Char('@') + source;
        // The events are raised before the throw, so they are already waiting when the exception
        // leaves the callback.
        if (collector.CurrentCommand() == QLatin1String("Bad")) {
            collector.PacketStart(QStringLiteral("X"));
            collector.Command(QStringLiteral("Queued"));
            collector.PacketEnd(QStringLiteral("X"));
            throw std::runtime_error("send failed");
        }
    });
    collector.PacketStart(QStringLiteral("A"));
    collector.Command(QStringLiteral("Bad"));
    EXPECT_THROW(collector.PacketEnd(QStringLiteral("A")), std::runtime_error);
    // The exception ends the call before the waiting packet is worked off; "Queued" has not run at
    // this point.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("Bad@A")}));

    // "Next" runs when "Last" arrives, with its packet start's source.
    collector.PacketStart(QStringLiteral("B"));
    collector.Command(QStringLiteral("Next"));
    collector.Command(QStringLiteral("Last"));
    collector.PacketEnd(QStringLiteral("B"));
    // "Queued" keeps its own source X and comes ahead of both commands of packet B.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("Bad@A"), QStringLiteral("Queued@X"), QStringLiteral("Next@B"),
                                QStringLiteral("Last@B")}));
}

TEST(TCommandCollector, WithoutCallbackOnlyTracksState)
{
    // No callback is set. The packet end must still finish the command and drop its values instead
    // of failing on an empty function.
    TCommandCollector collector;
    collector.PacketStart(QStringLiteral("A"));
    collector.Command(QStringLiteral("C"));
    collector.Value(QStringLiteral("a"), QStringLiteral("1"));
    collector.PacketEnd(QStringLiteral("A"));
    EXPECT_FALSE(collector.CommandPending());
    EXPECT_TRUE(collector.ValueList().isEmpty());
}

} // namespace

// A whole packet handed over at once leaves what its events would: the same
// commands run with the same values and source, and the same state after.
TEST(TCommandCollector, AWholePacketActsAsItsEvents)
{
    // Three states to start from: untouched, in the middle of a command, and after a finished one.
    // In the second, "Old" must be dropped without running, as a packet start would do.
    const QStringList before[] = {{}, {u"start A"_s, u"cmd Old"_s, u"val a=1"_s}, {u"start A"_s, u"cmd C"_s, u"end A"_s}};
    for (const QStringList &steps : before) {
        SCOPED_TRACE(steps.join(u", "_s).toStdString());
        Recorder byEvents;
        Recorder whole;
        for (const QString &s : steps) {
            byEvents.step(s);
            whole.step(s);
        }
        for (const char *s : {"start B", "cmd SetValue", "val x=1", "val x=2", "end B"})
            byEvents.step(QString::fromLatin1(s));
        // Two values under one name check that both are kept, in order. The result must be true,
        // as nothing is running or waiting here.
        ASSERT_TRUE(whole.collector.Packet(u"B"_s, u"SetValue"_s, {{u"x"_s, u"1"_s}, {u"x"_s, u"2"_s}}));
        EXPECT_EQ(whole.log, byEvents.log);
        EXPECT_EQ(whole.collector.CommandPending(), byEvents.collector.CommandPending());
        EXPECT_EQ(whole.collector.CurrentCommand(), byEvents.collector.CurrentCommand());
        EXPECT_EQ(whole.collector.PacketSource(), byEvents.collector.PacketSource());
        EXPECT_EQ(whole.collector.ValueList(), byEvents.collector.ValueList());
    }
}

// While a command runs, or events wait behind one that threw, a whole packet is
// refused untouched, so that the caller's events keep their place in the order.
TEST(TCommandCollector, AWholePacketIsRefusedWhileEventsWait)
{
    TCommandCollector collector;
    QStringList ran;
    // Starts as false, so the check below also fails if the inner attempt was never made.
    bool refusedInside = false;
    collector.setExecute([&](const QString &source) {
        ran << collector.CurrentCommand() + QLatin1Char('@') + source;
        // A refusal is reported through the result; "Inner" appears nowhere in the expected log,
        // so nothing of the refused packet may be kept for later.
        if (collector.CurrentCommand() == QLatin1String("Outer"))
            refusedInside = !collector.Packet(u"X"_s, u"Inner"_s, {});
        if (collector.CurrentCommand() == QLatin1String("Bad")) {
            collector.PacketStart(u"X"_s);
            collector.Command(u"Queued"_s);
            collector.PacketEnd(u"X"_s);
            throw std::runtime_error("send failed");
        }
    });
    EXPECT_TRUE(collector.Packet(u"A"_s, u"Outer"_s, {}));
    EXPECT_TRUE(refusedInside);
    // A whole packet passes the callback's exception on to its caller, as a packet end does.
    EXPECT_THROW(collector.Packet(u"A"_s, u"Bad"_s, {}), std::runtime_error);
    EXPECT_FALSE(collector.CommandPending()); // the failed command is done
    // "Queued" is still waiting, and running "Next" now would overtake it.
    EXPECT_FALSE(collector.Packet(u"B"_s, u"Next"_s, {}));
    // After the refusal the same packet is given as single events. These line up behind the
    // waiting ones, which run first.
    collector.PacketStart(u"B"_s);
    collector.Command(u"Next"_s);
    collector.PacketEnd(u"B"_s);
    // Nothing is waiting any more, so whole packets are accepted again.
    EXPECT_TRUE(collector.Packet(u"C"_s, u"Last"_s, {}));
    EXPECT_EQ(ran, (QStringList{u"Outer@A"_s, u"Bad@A"_s, u"Queued@X"_s, u"Next@B"_s, u"Last@C"_s}));
}
