// Remote commands without a form: a real protocol control, its packets and
// events through RemoteCommands to the executor, acting on a panel model, with
// what the control sends read back from its event log.
#include "RemoteCommands.h"

#include "AlarmModel.h"

#include "EventLog.h"
#include "SentPackets.h"
#include "PanelModel.h"
#include "QtPrinters.h"
#include "TNexoCmdProtocol5X.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Three lines: Speed and Temperature formatted "%6.2f", Mode "%s", none with a value yet.
const PanelLine InitialLines[] = {
    {QStringLiteral("Speed"), QStringLiteral("km/h"), QStringLiteral("%6.2f"), QStringLiteral("-"), clNone, true},
    {QStringLiteral("Temperature"), QStringLiteral("C"), QStringLiteral("%6.2f"), QStringLiteral("-"), clNone, true},
    {QStringLiteral("Mode"), QString(), QStringLiteral("%s"), QStringLiteral("-"), clNone, true},
};

class RemoteCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSavedLocale = QLocale();
        // Values are shown with the locale's decimal sign; the cases that need a comma set German themselves.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(peerServer.listen(QHostAddress::LocalHost, 0));
        peerPort = peerServer.serverPort();
        peer = QStringLiteral("127.0.0.1:%1").arg(peerPort);

        // As the session sets the control up, listening on a port of its own.
        control.setMode(0);
        control.setTimeout(20);
        control.setChecksum(false);
        control.setSeparator(59);
        control.setConfigXML(QStringLiteral("<ARX name=\"NexoCmdProtocol5\"><NTP_TXT name=\"ListenPort\" value=\"0\"/>"
                                            "<NTP_TXT name=\"PortParametres\" value=\"%1\"/></ARX>")
                                 .arg(peer));
        control.start();
        ASSERT_EQ(control.DefaultDestination(), peer);

        model.setLineCount(3);
        for (int i = 0; i < 3; ++i)
            model.setLine(i, InitialLines[i]);
        model.setWindowVisible(true);
        commands = std::make_unique<RemoteCommands>(model, control);
        commands->setErrorHandler([this](std::exception_ptr) { ++errors; });
        log = control.eventLog();
        ASSERT_NE(log, nullptr);
        log->clear();
    }

    void TearDown() override { QLocale::setDefault(FSavedLocale); }

    // A packet as the station sent it, through the control's own receive path.
    void receive(const QString &text, const QString &station = {})
    {
        control.injectPacket(station.isEmpty() ? peer : station, text);
    }

    // Every packet sent since the last call, "station: text", the peer named "peer".
    QStringList sent() { return takeSentPackets(*log, peer); }

    // The answers to one packet from the peer.
    QStringList ask(const QString &text)
    {
        sent();
        receive(text);
        return sent();
    }

    QString lineText(int index) const { return model.line(index).Text; }
    const TCommandCollector &collector() const { return commands->collector(); }

    // Polls the event loop; generous, since only a failure waits that long.
    template<class Pred>
    static bool waitFor(Pred pred, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    QTcpServer peerServer; // the default destination
    quint16 peerPort = 0;
    QString peer; // its station name
    PanelModel model;
    TNexoCmdProtocol5X control;
    std::unique_ptr<RemoteCommands> commands;
    EventLog *log = nullptr;
    int errors = 0; // exceptions that reached the error handler

private:
    QLocale FSavedLocale;
};

QStringList one(const char *text)
{
    return {QString::fromUtf8(text)};
}

// ---- Packet assembly -------------------------------------------------------

enum class Ev { Start, Cmd, Val, End, Clear };

struct Event
{
    Ev kind;
    const char *a = "";
    const char *b = "";
};

struct AssemblyCase
{
    const char *name;
    std::vector<Event> events;
    std::vector<const char *> expected; // "station: text"; "peer" is the default destination
};

class PacketAssembly : public RemoteCommandsTest, public ::testing::WithParamInterface<AssemblyCase>
{
};

TEST_P(PacketAssembly, EventsBecomeCommandsWithTheirOwnParameters)
{
    model.setSendUnknownCommand(true);
    const auto station = [this](const char *s) { return qstrcmp(s, "peer") == 0 ? peer : QString::fromUtf8(s); };
    for (const Event &e : GetParam().events) {
        switch (e.kind) {
        case Ev::Start:
            Q_EMIT control.OnPacketStart(station(e.a));
            break;
        case Ev::Cmd:
            Q_EMIT control.OnCommand(QString::fromUtf8(e.a));
            break;
        case Ev::Val:
            Q_EMIT control.OnValue(QString::fromUtf8(e.a), QString::fromUtf8(e.b));
            break;
        case Ev::End:
            Q_EMIT control.OnPacketEnd(station(e.a));
            break;
        case Ev::Clear:
            commands->clearValues();
            break;
        }
    }
    QStringList expected;
    for (const char *s : GetParam().expected)
        expected.append(QString::fromUtf8(s));
    EXPECT_EQ(sent(), expected);
    EXPECT_FALSE(collector().CommandPending());
    EXPECT_EQ(errors, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Collector, PacketAssembly,
    ::testing::Values(
        AssemblyCase{"CommandNamesIgnoreLetterCase",
                     {{Ev::Start, "peer"}, {Ev::Cmd, "getvalue"}, {Ev::Val, "Value", "Nowhere"}, {Ev::End, "peer"}},
                     {"peer: GetValueResponse;Nowhere=Error;"}},
        AssemblyCase{"SecondCommandRunsTheFirstWithThePacketStartsSource",
                     {{Ev::Start, "Simulator"},
                      {Ev::Cmd, "GetValue"},
                      {Ev::Val, "Value", "A"},
                      {Ev::Cmd, "GetTagColor"},
                      {Ev::Val, "Value", "B"},
                      {Ev::End, "peer"}},
                     {"Simulator: GetValueResponse;A=Error;", "peer: GetTagColorResponse;B=Error;"}},
        AssemblyCase{"ValuesBeforeTheFirstCommandAreDropped",
                     {{Ev::Start, "peer"}, {Ev::Val, "Value", "A"}, {Ev::Cmd, "GetValue"}, {Ev::End, "peer"}},
                     {"peer: GetValueResponse"}},
        AssemblyCase{"CommandWithoutValuesGetsTheBareResponseName",
                     {{Ev::Start, "peer"}, {Ev::Cmd, "GetTagColor"}, {Ev::End, "peer"}},
                     {"peer: GetTagColorResponse"}},
        AssemblyCase{"BlanksOrExtraCharactersMakeACommandUnknown",
                     {{Ev::Start, "peer"},
                      {Ev::Cmd, " GetValue"},
                      {Ev::Cmd, "GetValue "},
                      {Ev::Cmd, "GetValues"},
                      {Ev::Cmd, ""},
                      {Ev::End, "peer"}},
                     {"peer: Unknown command", "peer: Unknown command", "peer: Unknown command",
                      "peer: Unknown command"}},
        AssemblyCase{"PacketEndWithNothingPendingRunsNothing",
                     {{Ev::Start, "peer"},
                      {Ev::Cmd, "GetValue"},
                      {Ev::End, "peer"},
                      {Ev::Start, "peer"},
                      {Ev::Val, "Value", "A"},
                      {Ev::End, "peer"},
                      {Ev::End, "peer"}},
                     {"peer: GetValueResponse"}},
        AssemblyCase{"PacketStartDropsAnUnfinishedCommandAndItsValues",
                     {{Ev::Start, "peer"},
                      {Ev::Cmd, "GetValue"},
                      {Ev::Val, "Value", "A"},
                      {Ev::Start, "peer"},
                      {Ev::Cmd, "GetValue"},
                      {Ev::Val, "Value", "B"},
                      {Ev::End, "peer"}},
                     {"peer: GetValueResponse;B=Error;"}},
        // What closing the Configuration dialog does.
        AssemblyCase{"ClearingTheValuesDropsTheValuesSoFarButNotTheCommand",
                     {{Ev::Start, "peer"},
                      {Ev::Cmd, "GetValue"},
                      {Ev::Val, "Value", "A"},
                      {Ev::Clear},
                      {Ev::Val, "Value", "B"},
                      {Ev::End, "peer"}},
                     {"peer: GetValueResponse;B=Error;"}},
        AssemblyCase{"OtherStationsGetAddressedAnswers",
                     {{Ev::Start, "Simulator"}, {Ev::Cmd, "Show"}, {Ev::Val, "Value", "Status"}, {Ev::End, "Simulator"}},
                     {"Simulator: ShowResponse;Status=Visible"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RemoteCommandsTest, ADefaultDestinationDifferingInLetterCaseGetsAnAddressedAnswer)
{
    // With PortParametres "Localhost:N", a source "localhost:N" is another station.
    const QString configured = QStringLiteral("Localhost:%1").arg(peerPort);
    control.setConfigXML(
        QStringLiteral("<ARX name=\"NexoCmdProtocol5\"><NTP_TXT name=\"PortParametres\" value=\"%1\"/></ARX>")
            .arg(configured));
    ASSERT_EQ(control.DefaultDestination(), configured);
    log->clear();

    receive(QStringLiteral("Show;Value=Status"), QStringLiteral("localhost:%1").arg(peerPort));
    receive(QStringLiteral("Show;Value=Status"), configured);
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("localhost:%1: ShowResponse;Status=Visible").arg(peerPort),
                                   QStringLiteral("Localhost:%1: ShowResponse;Status=Visible").arg(peerPort)}));
}

TEST_F(RemoteCommandsTest, AnUnaddressedAnswerReachesThePeerAsOneLine)
{
    receive(QStringLiteral("Show;Value=Status"));
    ASSERT_TRUE(waitFor([this] { return peerServer.hasPendingConnections(); }));
    QTcpSocket *socket = peerServer.nextPendingConnection();
    ASSERT_TRUE(waitFor([socket] { return socket->canReadLine(); }));
    EXPECT_EQ(socket->readLine(), QByteArray("ShowResponse;Status=Visible\n"));
}

// The commands go out of reach with the object: the control raises its events
// again, and nothing answers.
TEST_F(RemoteCommandsTest, GoneTheyTakeNoMorePackets)
{
    commands.reset();
    EXPECT_EQ(ask(QStringLiteral("Show;Value=Status")), QStringList());
}

// ---- Commands ---------------------------------------------------------------

TEST_F(RemoteCommandsTest, GetValueAnswersEachRequestUnderTheCaptionAsSpelled)
{
    ASSERT_EQ(ask(QStringLiteral("SetValue;Speed=12.5;Mode=")), QStringList());
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=SPEED;value=temperature;Name=Speed;Value=Mode;Value=Nowhere")),
              one("peer: GetValueResponse;SPEED= 12.50;temperature=-;Name=Error;Mode=Error;Nowhere=Error;"));
    EXPECT_EQ(ask(QStringLiteral("GetValue")), one("peer: GetValueResponse"));
}

// A received packet of one command goes to the collector whole; one with several
// commands, or with values before its command, takes the control's events. Both
// are answered as the events would have them, and leave the collector alike.
TEST_F(RemoteCommandsTest, PacketsOfOneOrSeveralCommandsAreAnsweredAlike)
{
    model.setSendUnknownCommand(true);
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=1.5;Nowhere=2")), one("peer: SetValueResponse;Nowhere=Error;"));
    EXPECT_EQ(ask(QStringLiteral("Value=Speed;GetValue;Value=Speed")), one("peer: GetValueResponse;Speed=  1.50;"));
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=Speed;GetTagColor;Value=X;Bogus")),
              QStringList({QStringLiteral("peer: GetValueResponse;Speed=  1.50;"),
                           QStringLiteral("peer: GetTagColorResponse;X=Error;"),
                           QStringLiteral("peer: Unknown command")}));
    EXPECT_EQ(ask(QStringLiteral("getvalue;Value=Speed")), one("peer: GetValueResponse;Speed=  1.50;"));
    EXPECT_FALSE(collector().CommandPending());
    EXPECT_TRUE(collector().ValueList().isEmpty());
    EXPECT_EQ(collector().CurrentCommand(), QStringLiteral("getvalue"));
    EXPECT_EQ(collector().PacketSource(), peer);
}

// A command added beside the table's six is run and answered under its response
// name, by either path; a name the table knows stays the table's; the added
// command's answer gets no answer; every other name is answered as before, and
// once removed the added name is unknown again.
TEST_F(RemoteCommandsTest, AnAddedCommandIsAnsweredAndEveryOtherNameAsBefore)
{
    model.setSendUnknownCommand(true);
    QStringList runs;
    const auto run = [&runs](const QList<ValueRec> &values) {
        QString answer;
        for (const ValueRec &v : values) {
            runs << v.Name + u'=' + v.Value;
            answer += v.Name + QStringLiteral("=OK;");
        }
        return answer;
    };
    commands->addCommand(QStringLiteral("Mark"), QStringLiteral("MarkResponse"), run);
    // A name the table knows is never taken from it.
    commands->addCommand(QStringLiteral("GetVersion"), QStringLiteral("Nope"), run);
    struct Case
    {
        const char *packet;
        QStringList answers;
    };
    const Case cases[] = {
        {"Mark;Text=valve open", one("peer: MarkResponse;Text=OK;")},
        {"MARK;Text=b", one("peer: MarkResponse;Text=OK;")},
        // Parameters before the command are dropped, as for the table's commands.
        {"Text=c;Mark", one("peer: MarkResponse")},
        {"Mark", one("peer: MarkResponse")},
        {"MarkResponse;Text=OK", {}},
        {"Marks;Text=x", one("peer: Unknown command")},
        {"Nope", one("peer: Unknown command")},
        {"Unknown command", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ask(QString::fromUtf8(c.packet)), c.answers) << c.packet;
    EXPECT_EQ(runs, (QStringList{QStringLiteral("Text=valve open"), QStringLiteral("Text=b")}));
    EXPECT_TRUE(ask(QStringLiteral("GetVersion")).value(0).startsWith(QStringLiteral("peer: GetVersionResponse;")));
    commands->removeCommand(QStringLiteral("mark"));
    EXPECT_EQ(ask(QStringLiteral("Mark;Text=d")), one("peer: Unknown command"));
    EXPECT_EQ(runs.size(), 2);
}

// Odd packets read in place answer and act as the control's events have them:
// each is received twice, by the packet handler and with the handler off, and
// both times gives the same answers, lines and collector state.
TEST_F(RemoteCommandsTest, OddPacketsReadInPlaceAnswerAsTheirEventsDo)
{
    model.setSendUnknownCommand(true);
    model.setSendSetValueOK(true);
    const auto state = [this] {
        QStringList s;
        for (int i = 0; i < 3; ++i)
            s << lineText(i);
        return s << collector().CurrentCommand() << collector().PacketSource();
    };
    const char *packets[] = {
        "SetValue;=5;Speed==3;;;Mode=a=b",
        "SetValue;Speed=",
        "SETVALUE;speed=1e999;Temperature=-0",
        "GetValue;Value=;Value;value=SPEED;;",
        "GetValue;;Value=Mode",
        "setvalue",
        ";;SetValue;Temperature=4,5",
        "destination=127.0.0.1:1:SetValue;Speed=5",
        "SetValue;Speed=6;GetValue;Value=Speed",
        "Value=Speed;SetValue;Speed=7",
        "GetValue;Value=Speed=",
        "Show;Value=Status",
    };
    for (const char *p : packets) {
        SCOPED_TRACE(p);
        const QString packet = QString::fromUtf8(p);
        const QStringList inPlace = ask(packet);
        const QStringList afterInPlace = state();
        control.setPacketHandler({});
        EXPECT_EQ(ask(packet), inPlace);
        EXPECT_EQ(state(), afterInPlace);
        control.setPacketHandler([this](const QString &source, const QString &text, QChar separator) {
            return commands->packet(source, text, separator);
        });
    }
}

struct SetValueCase
{
    const char *name;
    QLocale::Language language;
    const char *format; // of the Speed line
    const char *received;
    const char *shown;
    const char *answered;
};

class SetValue : public RemoteCommandsTest, public ::testing::WithParamInterface<SetValueCase>
{
};

TEST_P(SetValue, ShowsTheValueThroughTheLinesFormatAndAnswersItWithAPoint)
{
    const SetValueCase &c = GetParam();
    QLocale::setDefault(QLocale(c.language));
    model.setSendSetValueOK(true);
    model.setFormat(0, QString::fromUtf8(c.format));

    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=") + QString::fromUtf8(c.received)),
              one("peer: SetValueResponse;Speed=OK;"));
    EXPECT_EQ(lineText(0), QString::fromUtf8(c.shown));
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=Speed")),
              QStringList(QStringLiteral("peer: GetValueResponse;Speed=%1;").arg(QString::fromUtf8(c.answered))));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SetValue,
    ::testing::Values(SetValueCase{"PointUnderDecimalComma", QLocale::German, "%6.2f", "3.5", "  3,50", "  3.50"},
                      SetValueCase{"CommaUnderDecimalComma", QLocale::German, "%6.2f", "3,5", "  3,50", "  3.50"},
                      SetValueCase{"CommaUnderDecimalPoint", QLocale::English, "%6.2f", "3,5", "  3.50", "  3.50"},
                      SetValueCase{"ExponentAndBlanks", QLocale::English, "%6.2f", " -1.5e2 ", "-150.00", "-150.00"},
                      SetValueCase{"NotANumberKeepsTheTextAsSent", QLocale::German, "%6.2f", "1,234.5", "1,234.5",
                                   "1,234.5"},
                      SetValueCase{"TextKeepsItsSeparators", QLocale::German, "%6.2f", "FW v1.2.3, IP 10.0.0.5",
                                   "FW v1.2.3, IP 10.0.0.5", "FW v1.2.3, IP 10.0.0.5"},
                      SetValueCase{"TextFormatTakesTheText", QLocale::German, "[%s]", "3.5", "[3,5]", "[3.5]"},
                      SetValueCase{"EmptyFormatShowsTheText", QLocale::German, "", "7.25", "7,25", "7.25"},
                      SetValueCase{"FormatFittingNeitherShowsTheText", QLocale::English, "%p", "3,5", "3.5", "3.5"},
                      SetValueCase{"TwoSpecifiersFitNeither", QLocale::English, "%f%f", "4", "4", "4"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RemoteCommandsTest, SetValueReportsSuccessesOnlyWhenAskedAndErrorsAlways)
{
    model.setSendSetValueOK(false);
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=1;temperature=2")), QStringList());
    EXPECT_EQ(lineText(0), QStringLiteral("  1.00"));
    EXPECT_EQ(lineText(1), QStringLiteral("  2.00"));
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=3;Nowhere=4")), one("peer: SetValueResponse;Nowhere=Error;"));

    model.setSendSetValueOK(true);
    EXPECT_EQ(ask(QStringLiteral("SetValue;Nowhere=4;Speed=5;Speed=6")),
              one("peer: SetValueResponse;Nowhere=Error;Speed=OK;Speed=OK;"));
    EXPECT_EQ(lineText(0), QStringLiteral("  6.00"));
    EXPECT_EQ(ask(QStringLiteral("SetValue")), QStringList());
}

class SetTagColor : public RemoteCommandsTest,
                    public ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(SetTagColor, ReadsNamesAndNumbersAndGetTagColorAnswersTheName)
{
    const auto [colour, answer] = GetParam();
    model.setSendSetValueOK(true);
    EXPECT_EQ(ask(QStringLiteral("SetTagColor;Temperature=") + QString::fromUtf8(colour)),
              one("peer: SetTagColorResponse;Temperature=OK;"));
    EXPECT_EQ(ask(QStringLiteral("GetTagColor;Value=temperature")),
              QStringList(QStringLiteral("peer: GetTagColorResponse;temperature=%1;").arg(QString::fromUtf8(answer))));
}

INSTANTIATE_TEST_SUITE_P(Commands, SetTagColor,
                         ::testing::Values(std::pair{"Red", "Red"}, std::pair{"red", "Red"}, std::pair{"clRed", "Red"},
                                           std::pair{"$0000FF", "Red"}, std::pair{"255", "Red"},
                                           std::pair{"0xff", "Red"}, std::pair{"  +255", "Red"},
                                           std::pair{"btnface", "BtnFace"}, std::pair{"None", "None"},
                                           std::pair{"$00123456", "$00123456"}, std::pair{"-1", "$FFFFFFFF"}));

TEST_F(RemoteCommandsTest, SetTagColorErrorsLeaveTheLineAsItWas)
{
    model.setSendSetValueOK(false);
    ASSERT_EQ(ask(QStringLiteral("SetTagColor;Speed=Lime")), QStringList());
    EXPECT_EQ(ask(QStringLiteral("SetTagColor;Speed=Crimson;Speed=12abc;Speed=;Speed=clcl;Nowhere=Red;Speed=Red ")),
              one("peer: SetTagColorResponse;Speed=Error;Speed=Error;Speed=Error;Speed=Error;Nowhere=Error;"
                  "Speed=Error;"));
    EXPECT_EQ(ask(QStringLiteral("GetTagColor;Value=Speed;Colour=Speed;Value=Nowhere")),
              one("peer: GetTagColorResponse;Speed=Lime;Colour=Error;Nowhere=Error;"));
}

TEST_F(RemoteCommandsTest, GetVersionAnswersTheModelsVersionLineWhateverTheParameters)
{
    model.setVersionLine(QStringLiteral("Version 1.0 update 6 build 7, 2026-12-16"));
    const QString expected = QStringLiteral("peer: GetVersionResponse;Version=") + model.versionLine();
    EXPECT_EQ(ask(QStringLiteral("GetVersion")), QStringList(expected));
    EXPECT_EQ(ask(QStringLiteral("getversion;Value=x;y=z")), QStringList(expected));
}

TEST_F(RemoteCommandsTest, UnknownCommandsAreAnsweredOnlyWithTheOptionOn)
{
    model.setSendUnknownCommand(false);
    EXPECT_EQ(ask(QStringLiteral("Reset;Value=1")), QStringList());
    model.setSendUnknownCommand(true);
    EXPECT_EQ(ask(QStringLiteral("Reset;Value=1")), one("peer: Unknown command"));
    EXPECT_EQ(ask(QStringLiteral("Reset")), one("peer: Unknown command"));
}

TEST_F(RemoteCommandsTest, LongAnswersAreSentWholeAndOnesBeyondTheQueueAreDropped)
{
    // 40,000 characters twice: longer than a received packet may be, sent all the same.
    const QString big(40000, QLatin1Char('x'));
    ASSERT_EQ(ask(QStringLiteral("SetValue;Mode=") + big), QStringList());
    ASSERT_EQ(lineText(2), big);
    sent();
    const quint64 answersBefore = commands->answersSent();
    receive(QStringLiteral("GetValue;Value=Mode;Value=Mode;Show;Value=Status"));
    const QString answer = QStringLiteral("GetValueResponse;Mode=") + big + QStringLiteral(";Mode=") + big + u';';
    QStringList out;
    for (int i = 0; i < log->count(); ++i) {
        const EventLogEntry &e = log->at(i);
        if (e.direction == EventLogEntry::Direction::Out) // the log keeps the first few KiB and the length
            out.append(e.text + u'/' + QString::number(e.textLength < 0 ? e.text.size() : e.textLength));
    }
    EXPECT_EQ(out, QStringList({answer.left(EventLog::MaxEntryTextChars) + u'/' + QString::number(answer.size()),
                                QStringLiteral("ShowResponse;Status=Visible/27")}));
    EXPECT_EQ(commands->answersSent(), answersBefore + 2);

    // Thirty times: more than a connection may queue; dropped, and serving goes on.
    EXPECT_EQ(ask(QStringLiteral("GetValue") + QStringLiteral(";Value=Mode").repeated(30)
                  + QStringLiteral(";Show;Value=Status")),
              one("peer: ShowResponse;Status=Visible"));
    // The dropped answer is not counted as sent.
    EXPECT_EQ(commands->answersSent(), answersBefore + 3);
    EXPECT_FALSE(collector().CommandPending());
    EXPECT_EQ(errors, 0);
}

// A line entering and leaving the alarm state sends its alarm packet to the
// default destination; one that cannot be sent stops nothing.
TEST_F(RemoteCommandsTest, AlarmPacketsGoToThePeerAndUnsendableOnesAreDropped)
{
    LineLimits limits;
    limits.HighAlarm = 10;
    limits.AlarmPacket = QStringLiteral("Alarm;Line=%caption%;State=%state%;Value=%value%");
    model.setLimits(0, limits);
    limits.AlarmPacket = QStringLiteral("destination=:Alarm");
    model.setLimits(1, limits);
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=12;Temperature=12")),
              one("peer: Alarm;Line=Speed;State=HighAlarm;Value=12.00"));
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=3")), one("peer: Alarm;Line=Speed;State=Normal;Value=3.00"));
    EXPECT_EQ(lineText(1), QStringLiteral(" 12.00"));
    EXPECT_EQ(errors, 0);
}

// AckAlarm acknowledges by caption or all at once and names what it could not
// do; the station that asked is who acknowledged. Without an alarm model it is a
// command of no known name, answered as before.
TEST_F(RemoteCommandsTest, AckAlarmAnswersEachCaptionAndChangesOnlyWhatItAcknowledged)
{
    model.setSendUnknownCommand(true);
    EXPECT_EQ(ask(QStringLiteral("AckAlarm;Value=Speed")), one("peer: Unknown command"));

    AlarmModel alarms(model);
    commands->setAlarms(&alarms);
    LineLimits limits;
    limits.HighAlarm = 10;
    model.setLimits(0, limits);
    model.setLimits(1, limits);
    receive(QStringLiteral("SetValue;Speed=12;Temperature=12"));
    ASSERT_EQ(alarms.unacknowledgedCount(), 2);
    const qsizetype records = alarms.history().size();

    struct Case
    {
        const char *packet;
        const char *answer;
        int unacknowledged; // after it
    };
    const Case cases[] = {
        {"AckAlarm;Value=Nowhere", "peer: AckAlarmResponse;Nowhere=Error;", 2},
        {"AckAlarm;Value=Mode", "peer: AckAlarmResponse;Mode=NotInAlarm;", 2},
        {"AckAlarm;Line=Speed", "peer: AckAlarmResponse;Line=Error;", 2},
        {"ackalarm;Value=speed;Value=Speed", "peer: AckAlarmResponse;speed=OK;Speed=AlreadyAcknowledged;", 1},
        {"AckAlarm;All=", "peer: AckAlarmResponse;All=1;", 0},
        {"AckAlarm;All=1", "peer: AckAlarmResponse;All=0;", 0},
        {"AckAlarm", "peer: AckAlarmResponse", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ask(QString::fromLatin1(c.packet)), one(c.answer)) << c.packet;
        EXPECT_EQ(alarms.unacknowledgedCount(), c.unacknowledged) << c.packet;
    }
    // Two acknowledgements, each by the station that sent it.
    ASSERT_EQ(alarms.history().size(), records + 2);
    EXPECT_EQ(alarms.history().at(records).By, peer);
    EXPECT_EQ(alarms.line(0).AcknowledgedBy, peer);
    commands->setAlarms(nullptr);
}

// ShelveAlarm takes one time in minutes for every caption and refuses the whole
// command, changing nothing, when that time is missing, doubled or out of range;
// UnshelveAlarm names what was not shelved. Each is done by the asking station.
TEST_F(RemoteCommandsTest, ShelveAndUnshelveAnswerEachParameterAndChangeOnlyWhatTheySay)
{
    model.setSendUnknownCommand(true);
    EXPECT_EQ(ask(QStringLiteral("ShelveAlarm;Value=Speed;Minutes=15")), one("peer: Unknown command"));
    AlarmModel alarms(model);
    qint64 clock = 1'800'000'000'000;
    alarms.setClock([&clock] { return clock; });
    commands->setAlarms(&alarms);
    LineLimits limits;
    limits.HighAlarm = 10;
    model.setLimits(0, limits);
    receive(QStringLiteral("SetValue;Speed=12"));
    ASSERT_EQ(alarms.unacknowledgedCount(), 1);
    EXPECT_EQ(ask(QStringLiteral("ShelveAlarms;Value=Speed;Minutes=15")), one("peer: Unknown command"));

    struct Case
    {
        const char *packet;
        const char *answer;
        bool speedShelved, modeShelved; // after it
        qint64 speedUntilMs;            // after it, from the clock; 0: not shelved
    };
    const Case cases[] = {
        // Refused whole: nothing is shelved.
        {"ShelveAlarm;Value=Speed", "peer: ShelveAlarmResponse;Speed=BadTime;", false, false, 0},
        {"ShelveAlarm;Value=Speed;Minutes=0", "peer: ShelveAlarmResponse;Speed=BadTime;Minutes=BadTime;", false, false,
         0},
        {"ShelveAlarm;Value=Speed;Minutes=0.001", "peer: ShelveAlarmResponse;Speed=BadTime;Minutes=BadTime;", false,
         false, 0},
        {"ShelveAlarm;Value=Speed;Minutes=480.1", "peer: ShelveAlarmResponse;Speed=BadTime;Minutes=BadTime;", false,
         false, 0},
        {"ShelveAlarm;Value=Speed;Minutes=-5", "peer: ShelveAlarmResponse;Speed=BadTime;Minutes=BadTime;", false, false,
         0},
        {"ShelveAlarm;Value=Speed;Minutes=15 ", "peer: ShelveAlarmResponse;Speed=BadTime;Minutes=BadTime;", false,
         false, 0},
        {"ShelveAlarm;Value=Speed;Minutes=1e2", "peer: ShelveAlarmResponse;Speed=BadTime;Minutes=BadTime;", false,
         false, 0},
        {"ShelveAlarm;Minutes=15;Value=Speed;Minutes=15",
         "peer: ShelveAlarmResponse;Minutes=BadTime;Speed=BadTime;Minutes=BadTime;", false, false, 0},
        {"ShelveAlarm;Value=Nowhere;Line=Speed;Minutes=15",
         "peer: ShelveAlarmResponse;Nowhere=Error;Line=Error;Minutes=OK;", false, false, 0},
        {"UnshelveAlarm;Value=Speed", "peer: UnshelveAlarmResponse;Speed=NotShelved;", false, false, 0},
        // The shortest and the longest time, the time before the captions, any line.
        {"ShelveAlarm;Value=Speed;Minutes=0.0167", "peer: ShelveAlarmResponse;Speed=OK;Minutes=OK;", true, false, 1000},
        {"shelvealarm;MINUTES=480;Value=speed;Value=Mode", "peer: ShelveAlarmResponse;MINUTES=OK;speed=OK;Mode=OK;",
         true, true, 8 * 3600 * 1000},
        {"ShelveAlarm;Value=Speed;Minutes=0.5", "peer: ShelveAlarmResponse;Speed=OK;Minutes=OK;", true, true, 30000},
        {"UnshelveAlarm;Value=Mode;Value=Nowhere;Line=Mode",
         "peer: UnshelveAlarmResponse;Mode=OK;Nowhere=Error;Line=Error;", true, false, 30000},
        {"UnshelveAlarm;All=", "peer: UnshelveAlarmResponse;All=1;", false, false, 0},
        {"UnshelveAlarm;All=", "peer: UnshelveAlarmResponse;All=0;", false, false, 0},
    };
    for (const Case &c : cases) {
        const qsizetype records = alarms.history().size();
        const QString answer = QString::fromLatin1(c.answer);
        EXPECT_EQ(ask(QString::fromLatin1(c.packet)), QStringList{answer}) << c.packet;
        EXPECT_EQ(alarms.line(0).Shelved, c.speedShelved) << c.packet;
        EXPECT_EQ(alarms.line(2).Shelved, c.modeShelved) << c.packet;
        EXPECT_EQ(alarms.line(0).Shelved ? alarms.line(0).ShelvedUntilMs - clock : 0, c.speedUntilMs) << c.packet;
        if (!answer.contains(QStringLiteral("=OK;")) && !answer.contains(QStringLiteral("All=1;"))) {
            EXPECT_EQ(alarms.history().size(), records) << c.packet;
        }
        for (qsizetype i = records; i < alarms.history().size(); ++i) {
            if (alarms.history().at(i).Event != AlarmEvent::Activated) {
                EXPECT_EQ(alarms.history().at(i).By, peer) << c.packet;
            }
        }
    }
    // Unshelved while still beyond its limit: an alarm again, waiting for an operator.
    EXPECT_EQ(alarms.line(0).State, AlarmState::ActiveUnacknowledged);
    commands->setAlarms(nullptr);
}

// Alarm packets raised while the peer is down wait in the queue, the oldest
// dropped beyond its bound, and reach the peer in order once it listens again;
// the event log says how many were dropped.
TEST_F(RemoteCommandsTest, AlarmPacketsWaitForThePeerInOrderAndAFullQueueDropsTheOldest)
{
    peerServer.close();
    const int raised = int(AlarmPacketQueue::DefaultEntries) + 44;
    for (int i = 0; i < raised; ++i)
        commands->sendAlarmPacket(0, QStringLiteral("Alarm;N=%1").arg(i));
    ASSERT_TRUE(waitFor([&] { return commands->alarmQueue().dropped() == 44; }));
    QTest::qWait(50);
    EXPECT_EQ(commands->alarmQueue().size(), AlarmPacketQueue::DefaultEntries);

    ASSERT_TRUE(peerServer.listen(QHostAddress::LocalHost, peerPort));
    ASSERT_TRUE(waitFor([&] { return peerServer.hasPendingConnections(); }));
    QTcpSocket *link = peerServer.nextPendingConnection();
    QStringList got;
    ASSERT_TRUE(waitFor([&] {
        while (link->canReadLine())
            got.append(QString::fromUtf8(link->readLine().trimmed()));
        return got.size() >= int(AlarmPacketQueue::DefaultEntries);
    }));
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], QStringLiteral("Alarm;N=%1").arg(i + 44));
    QTest::qWait(50);
    EXPECT_FALSE(link->canReadLine()); // none twice
    EXPECT_TRUE(commands->alarmQueue().isEmpty());
    bool told = false;
    for (int i = 0; i < log->count(); ++i)
        told = told || log->at(i).text.startsWith(QStringLiteral("44 alarm packets were dropped"));
    EXPECT_TRUE(told);
}

} // namespace
