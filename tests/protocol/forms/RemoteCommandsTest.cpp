// Remote commands on the real forms: the protocol control's events through the
// dialog's collector to the executor, acting on real value lines, with what the
// control sends read back from its event log.
#include "FormsFixture.h"

#include "EventLog.h"
#include "GridText.h"
#include "PanelConfig.h"
#include "TFrameAbout.h"
#include "TNexoCmdProtocol5X.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TTabulon2.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A station name other than the default destination, for cases that need a second sender.
const QString Sim = QStringLiteral("Simulator");

// Three lines: Speed and Temperature formatted "%6.2f" by default, Mode "%s".
QByteArray panelConfiguration(const QString &peer)
{
    // Only Mode is given a format; the other two lines go without an entry and so show the default
    // one.
    return PanelConfig()
        .lines(3)
        .confirmClose(false)
        .mode(0)
        .listenPort(0)
        .peer(peer)
        .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
        .caption(QStringLiteral("Temperature"), QStringLiteral("C"))
        .caption(QStringLiteral("Mode"), QString())
        .format(QStringLiteral("Mode"), QStringLiteral("%s"))
        .toArx();
}

// Starts the panel from a configuration file whose default destination is a server owned by the
// test. Packets are injected as if received, and the answers are read from the control's event
// log, so most tests need no socket traffic. receive() feeds one packet in, sent() takes what went
// out, and ask() joins the two.
class RemoteCommands : public FormsFixture
{
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        // Saved ahead of the first assertion, because gtest calls TearDown() even after a fatal
        // failure in SetUp().
        FSavedLocale = QLocale();
        // Values are shown with the locale's decimal sign; the cases that need a comma set German themselves.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(FDir.isValid());
        // Port 0 lets the system choose a free port, so the file can only be written once the
        // server listens.
        ASSERT_TRUE(peerServer.listen(QHostAddress::LocalHost, 0));
        peerPort = peerServer.serverPort();
        peer = QStringLiteral("127.0.0.1:%1").arg(peerPort);
        const QString file = FDir.filePath(QStringLiteral("panel.arx"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(panelConfiguration(peer));
        // Closed before the panel is created, so that the whole text is on disk when the panel
        // reads it.
        f.close();

        create(QStringList{file});
        // The start-up load, at once rather than after the start timer.
        frmMain->StartTimer->stop();
        frmMain->StartTimerTimer();
        frmMain->show();
        d = frmConfiguration;
        // The expected answers depend on this: a wrong default destination would make each answer
        // to the peer an addressed one.
        ASSERT_EQ(d->NexoCmdProtocol5X->DefaultDestination(), peer);
        log = d->NexoCmdProtocol5X->findChild<EventLog *>();
        ASSERT_NE(log, nullptr);
        // Drops what was logged during start-up, so that a test sees only its own traffic.
        log->clear();
    }

    void TearDown() override
    {
        QLocale::setDefault(FSavedLocale);
        FormsFixture::TearDown();
    }

    // A packet as the station sent it, through the control's own receive path.
    void receive(const QString &text, const QString &station = {})
    {
        // An empty station stands for the peer, so a packet from a station without a name cannot
        // be injected this way.
        d->NexoCmdProtocol5X->injectPacket(station.isEmpty() ? peer : station, text);
    }

    // Every packet sent since the last call, "station: text", the peer named "peer".
    QStringList sent()
    {
        QStringList out;
        for (int i = 0; i < log->count(); ++i) {
            const EventLogEntry &e = log->at(i);
            // Received packets are in the log too and are passed over, but the clear below removes
            // them as well. For a long packet the text is only its beginning, so this suits short
            // answers.
            if (e.direction == EventLogEntry::Direction::Out)
                out.append((e.station == peer ? QStringLiteral("peer") : e.station) + QStringLiteral(": ") + e.text);
        }
        log->clear();
        return out;
    }

    // The answers to one packet from the peer.
    QStringList ask(const QString &text)
    {
        // Discards earlier packets, so the result belongs to this packet alone. There is no wait
        // after receive(): an answer must be in the log by the time it returns.
        sent();
        receive(text);
        return sent();
    }

    // Lines are counted in the order of the captions in the file: 0 is Speed, 1 is Temperature and
    // 2 is Mode.
    TNumira *line(int index) const { return frmMain->LinePanels().at(index)->NX; }

    // Polls the event loop; generous, since only a failure waits that long.
    template<class Pred>
    static bool waitFor(Pred pred, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            // Looked at only after the condition has failed once more, so a condition that is
            // already true succeeds at once, whatever the limit.
            if (t.elapsed() > timeoutMs)
                return false;
            // qWait() processes events while it waits; a plain sleep would keep the sockets from
            // making progress.
            QTest::qWait(10);
        }
        return true;
    }

    // Receives the unaddressed answers on a real connection.
    QTcpServer peerServer; // the default destination
    quint16 peerPort = 0;
    QString peer; // its station name
    TfrmConfiguration *d = nullptr;
    // Belongs to the control, found among its children; not to be deleted here.
    EventLog *log = nullptr;

private:
    QTemporaryDir FDir;
    QLocale FSavedLocale;
};

// Builds a list of one expected packet to compare with sent() or ask().
QStringList one(const char *text)
{
    return {QString::fromUtf8(text)};
}

// ---- Packet assembly -------------------------------------------------------

enum class Ev { Start, Cmd, Val, End, Close };

struct Event
{
    // Decides what the texts mean: for Start and End, a is the station; for Cmd it is the command
    // name; for Val, a and b are name and value. Close uses neither.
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

class PacketAssembly : public RemoteCommands, public ::testing::WithParamInterface<AssemblyCase>
{
};

TEST_P(PacketAssembly, EventsBecomeCommandsWithTheirOwnParameters)
{
    // Without this option unknown commands are dropped silently, and the cases for misspelled
    // names would have no answer to compare.
    d->SendUnknownCmdCheckBox->setChecked(true);
    d->show();
    // The peer's port is known only at run time, after the case tables have been built, so the
    // tables say "peer" and the real name is put in here.
    const auto station = [this](const char *s) { return qstrcmp(s, "peer") == 0 ? peer : QString::fromUtf8(s); };
    TNexoCmdProtocol5X *control = d->NexoCmdProtocol5X;
    // The signals are emitted directly, without a packet text being parsed, so a case can use any
    // order of events, such as two ends in a row or an end from another station than the start.
    for (const Event &e : GetParam().events) {
        switch (e.kind) {
        case Ev::Start:
            Q_EMIT control->OnPacketStart(station(e.a));
            break;
        case Ev::Cmd:
            Q_EMIT control->OnCommand(QString::fromUtf8(e.a));
            break;
        case Ev::Val:
            Q_EMIT control->OnValue(QString::fromUtf8(e.a), QString::fromUtf8(e.b));
            break;
        case Ev::End:
            Q_EMIT control->OnPacketEnd(station(e.a));
            break;
        case Ev::Close:
            // Closes the dialog in the middle of a packet, to show what happens to a command that
            // is still being collected.
            d->close();
            break;
        }
    }
    QStringList expected;
    for (const char *s : GetParam().expected)
        expected.append(QString::fromUtf8(s));
    EXPECT_EQ(sent(), expected);
    // Whatever the sequence was, its last packet end must leave no command behind.
    EXPECT_FALSE(d->FCollector.CommandPending());
    EXPECT_TRUE(shown.isEmpty());
}

// Names such as A, B and Nowhere match no caption, so each "=Error" shows which values reached the
// command. In the closing case A is dropped and B arrives afterwards, which leaves "Nowhere"-style
// answers for B only: "GetValueResponse;B=Error;".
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
        AssemblyCase{"ClosingTheDialogDropsTheValuesSoFarButNotTheCommand",
                     {{Ev::Start, "peer"},
                      {Ev::Cmd, "GetValue"},
                      {Ev::Val, "Value", "A"},
                      {Ev::Close},
                      {Ev::Val, "Value", "B"},
                      {Ev::End, "peer"}},
                     {"peer: GetValueResponse;B=Error;"}},
        AssemblyCase{"OtherStationsGetAddressedAnswers",
                     {{Ev::Start, "Simulator"}, {Ev::Cmd, "Show"}, {Ev::Val, "Value", "Status"}, {Ev::End, "Simulator"}},
                     {"Simulator: ShowResponse;Status=Visible"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RemoteCommands, ADefaultDestinationDifferingInLetterCaseGetsAnAddressedAnswer)
{
    // With PortParametres "Localhost:N", a source "localhost:N" is another station.
    const QString configured = QStringLiteral("Localhost:%1").arg(peerPort);
    d->NexoCmdProtocol5X->setConfigXML(
        QStringLiteral("<ARX name=\"NexoCmdProtocol5\"><NTP_TXT name=\"PortParametres\" value=\"%1\"/></ARX>")
            .arg(configured));
    ASSERT_EQ(d->NexoCmdProtocol5X->DefaultDestination(), configured);
    // Removes anything logged while the new settings were applied.
    log->clear();

    receive(QStringLiteral("Show;Value=Status"), QStringLiteral("localhost:%1").arg(peerPort));
    receive(QStringLiteral("Show;Value=Status"), configured);
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("localhost:%1: ShowResponse;Status=Visible").arg(peerPort),
                                   QStringLiteral("Localhost:%1: ShowResponse;Status=Visible").arg(peerPort)}));
}

TEST_F(RemoteCommands, AnUnaddressedAnswerReachesThePeerAsOneLine)
{
    receive(QStringLiteral("Show;Value=Status"));
    // The connection is made through the event loop, so the test has to poll rather than look
    // once.
    ASSERT_TRUE(waitFor([this] { return peerServer.hasPendingConnections(); }));
    // The socket is a child of the server and goes with it, so the test does not delete it.
    QTcpSocket *socket = peerServer.nextPendingConnection();
    // True only when a complete line has arrived; reading earlier could return a part of it.
    ASSERT_TRUE(waitFor([socket] { return socket->canReadLine(); }));
    // The line carries no "destination=" prefix and ends in a single newline.
    EXPECT_EQ(socket->readLine(), QByteArray("ShowResponse;Status=Visible\n"));
}

// ---- Commands ---------------------------------------------------------------

TEST_F(RemoteCommands, GetValueAnswersEachRequestUnderTheCaptionAsSpelled)
{
    // "%6.2f" pads 12.5 to six characters, " 12.50", and the answer keeps that blank. Mode is set
    // to an empty text, which GetValue answers with Error, while Temperature was never set and
    // answers "-". Name=Speed fails because only parameters called Value ask for a line.
    ASSERT_EQ(ask(QStringLiteral("SetValue;Speed=12.5;Mode=")), QStringList());
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=SPEED;value=temperature;Name=Speed;Value=Mode;Value=Nowhere")),
              one("peer: GetValueResponse;SPEED= 12.50;temperature=-;Name=Error;Mode=Error;Nowhere=Error;"));
    EXPECT_EQ(ask(QStringLiteral("GetValue")), one("peer: GetValueResponse"));
}

// A received packet of one command goes to the collector whole; one with several
// commands, or with values before its command, takes the control's events. Both
// are answered as the events would have them, and leave the collector alike.
TEST_F(RemoteCommands, PacketsOfOneOrSeveralCommandsAreAnsweredAlike)
{
    d->SendUnknownCmdCheckBox->setChecked(true);
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=1.5;Nowhere=2")), one("peer: SetValueResponse;Nowhere=Error;"));
    // The leading value comes before any command and is dropped; if it were kept, Speed would
    // appear twice in the answer.
    EXPECT_EQ(ask(QStringLiteral("Value=Speed;GetValue;Value=Speed")), one("peer: GetValueResponse;Speed=  1.50;"));
    // Three commands in one packet give three separate answers, in order.
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=Speed;GetTagColor;Value=X;Bogus")),
              QStringList({QStringLiteral("peer: GetValueResponse;Speed=  1.50;"),
                           QStringLiteral("peer: GetTagColorResponse;X=Error;"),
                           QStringLiteral("peer: Unknown command")}));
    EXPECT_EQ(ask(QStringLiteral("getvalue;Value=Speed")), one("peer: GetValueResponse;Speed=  1.50;"));
    EXPECT_FALSE(d->FCollector.CommandPending());
    EXPECT_TRUE(d->FCollector.ValueList().isEmpty());
    // The name is kept as the station spelled it, not in the table's spelling.
    EXPECT_EQ(d->FCollector.CurrentCommand(), QStringLiteral("getvalue"));
    EXPECT_EQ(d->FCollector.PacketSource(), peer);
}

// Odd packets read in place answer and act as the control's events have them:
// each is received twice, by the form's packet handler and with the handler
// off, and both times gives the same answers, lines and collector state.
TEST_F(RemoteCommands, OddPacketsReadInPlaceAnswerAsTheirEventsDo)
{
    d->SendUnknownCmdCheckBox->setChecked(true);
    d->SendSetValueOKCheckBox->setChecked(true);
    TNexoCmdProtocol5X *control = d->NexoCmdProtocol5X;
    // What a packet can leave behind: the text of the three lines, and the collector's last
    // command and source.
    const auto state = [this] {
        QStringList s;
        for (int i = 0; i < 3; ++i)
            s << d->FPanel->line(i).Text;
        return s << d->FCollector.CurrentCommand() << d->FCollector.PacketSource();
    };
    // No expected answers are written down here, as the test only demands that both ways agree.
    // The texts cover empty names and values, doubled separators, a number beyond the range of a
    // double, an addressed packet and commands in unusual places.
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
        // The lines are not reset between packets, so each one works on the values left by those
        // before it.
        const QStringList inPlace = ask(packet);
        const QStringList afterInPlace = state();
        // An empty handler turns reading in place off, and the same packet then goes through the
        // control's events.
        control->setPacketHandler({});
        EXPECT_EQ(ask(packet), inPlace);
        EXPECT_EQ(state(), afterInPlace);
        // Put back so that the next packet is read in place first again.
        control->setPacketHandler([this](const QString &source, const QString &text, QChar separator) {
            return d->NexoCmdProtocol2XPacket(source, text, separator);
        });
    }
}

// received is the text on the wire, shown is what the line displays under the language, and
// answered is what GetValue sends back, with a decimal point again.
struct SetValueCase
{
    const char *name;
    QLocale::Language language;
    const char *format; // of the Speed line
    const char *received;
    const char *shown;
    const char *answered;
};

class SetValue : public RemoteCommands, public ::testing::WithParamInterface<SetValueCase>
{
};

TEST_P(SetValue, ShowsTheValueThroughTheLinesFormatAndAnswersItWithAPoint)
{
    const SetValueCase &c = GetParam();
    // Set before the value arrives, since both the conversion from the wire and the display depend
    // on it. TearDown() restores the earlier locale.
    QLocale::setDefault(QLocale(c.language));
    d->SendSetValueOKCheckBox->setChecked(true);
    // Changes the format of the Speed line directly, without going through the dialog's grid.
    line(0)->setFormatString(QString::fromUtf8(c.format));

    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=") + QString::fromUtf8(c.received)),
              one("peer: SetValueResponse;Speed=OK;"));
    // The display and the answer are checked separately: German shows "  3,50" where the answer
    // has "  3.50".
    EXPECT_EQ(line(0)->strValue(), QString::fromUtf8(c.shown));
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=Speed")),
              QStringList(QStringLiteral("peer: GetValueResponse;Speed=%1;").arg(QString::fromUtf8(c.answered))));
}

// A single comma or point counts as the decimal sign in either language, so "3,5" is 3.5 under
// English too. "1,234.5" holds both, is no number and stays as sent. A format that fits neither
// number nor text is ignored: "%p" shows "3.5". A width is only a minimum, so "-150.00" takes
// seven characters under "%6.2f".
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

// A line renamed and renamed back shows its value again and answers it as
// before: a number with a point, groups left out, a text as it was sent.
TEST_F(RemoteCommands, ALineRenamedBackAnswersItsValueAsBefore)
{
    QLocale::setDefault(QLocale(QLocale::German));
    // This format groups the digits, so the test can tell whether the group points are left out of
    // the answer.
    d->FormatStringsTabulon->SetValueOf(QStringLiteral("Speed"), QStringLiteral("%.1n"));
    // Emitted by hand so that the dialog takes up the new format before the value arrives.
    Q_EMIT d->FormatStringsTabulon->OnItemChange();
    receive(QStringLiteral("SetValue;Speed=1234567.5;Mode=FW v1.2.3, IP 10.0.0.5"));
    EXPECT_EQ(line(0)->strValue(), QStringLiteral("1.234.567,5"));
    const QString getValue = QStringLiteral("GetValue;Value=Speed;Value=Mode");
    // The groups are gone and the comma is a point again, while Mode's text keeps all its points
    // and its comma.
    const QStringList answer{QStringLiteral("peer: GetValueResponse;Speed=1234567.5;Mode=FW v1.2.3, IP 10.0.0.5;")};
    EXPECT_EQ(ask(getValue), answer);

    // Replaces the whole caption grid, so the unchanged middle line has to be given as well; only
    // the first and third lines are renamed.
    const auto captions = [this](const QString &first, const QString &third) {
        d->CaptionsTabulon->setConfigXML(gridText({{first, QStringLiteral("km/h")},
                                                   {QStringLiteral("Temperature"), QStringLiteral("C")},
                                                   {third, QString()}}));
        Q_EMIT d->CaptionsTabulon->OnItemChange();
    };
    captions(QStringLiteral("Rate"), QStringLiteral("Other"));
    // Under its new caption the line has no value and shows the dash.
    EXPECT_EQ(line(0)->strValue(), QStringLiteral("-"));
    captions(QStringLiteral("Speed"), QStringLiteral("Mode"));
    // The old value comes back with the old caption, formatted as before, without being sent
    // again.
    EXPECT_EQ(line(0)->strValue(), QStringLiteral("1.234.567,5"));
    EXPECT_EQ(line(2)->strValue(), QStringLiteral("FW v1.2.3, IP 10.0.0.5"));
    EXPECT_EQ(ask(getValue), answer);
}

TEST_F(RemoteCommands, SetValueReportsSuccessesOnlyWhenAskedAndErrorsAlways)
{
    d->SendSetValueOKCheckBox->setChecked(false);
    // Both parameters succeed, so nothing is sent; the checks below prove that the values were
    // taken nevertheless.
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=1;temperature=2")), QStringList());
    EXPECT_EQ(line(0)->strValue(), QStringLiteral("  1.00"));
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("  2.00"));
    // Speed succeeds silently and only the failure is listed, so a sender cannot conclude from an
    // answer that the other values failed too.
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=3;Nowhere=4")), one("peer: SetValueResponse;Nowhere=Error;"));

    d->SendSetValueOKCheckBox->setChecked(true);
    // Each parameter gets its own entry in the order received, even a repeated one. The later
    // Speed wins, so the line ends at 6.00.
    EXPECT_EQ(ask(QStringLiteral("SetValue;Nowhere=4;Speed=5;Speed=6")),
              one("peer: SetValueResponse;Nowhere=Error;Speed=OK;Speed=OK;"));
    EXPECT_EQ(line(0)->strValue(), QStringLiteral("  6.00"));
    // Without parameters there is nothing to report, so no answer goes out even with the option
    // on.
    EXPECT_EQ(ask(QStringLiteral("SetValue")), QStringList());
}

// Each pair holds the colour text as sent and the text GetTagColor is to answer with.
class SetTagColor : public RemoteCommands, public ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(SetTagColor, ReadsNamesAndNumbersAndGetTagColorAnswersTheName)
{
    const auto [colour, answer] = GetParam();
    d->SendSetValueOKCheckBox->setChecked(true);
    EXPECT_EQ(ask(QStringLiteral("SetTagColor;Temperature=") + QString::fromUtf8(colour)),
              one("peer: SetTagColorResponse;Temperature=OK;"));
    // Asks with a small t: the line is found all the same, and the answer repeats the caption as
    // the request spelled it.
    EXPECT_EQ(ask(QStringLiteral("GetTagColor;Value=temperature")),
              QStringList(QStringLiteral("peer: GetTagColorResponse;temperature=%1;").arg(QString::fromUtf8(answer))));
}

// Red lies in the lowest byte, so "$0000FF", "0xff" and "255" are all Red. A number that has a
// name is answered by that name, others as "$" and eight hex digits: -1 has all 32 bits set and
// gives "$FFFFFFFF".
INSTANTIATE_TEST_SUITE_P(Commands, SetTagColor,
                         ::testing::Values(std::pair{"Red", "Red"}, std::pair{"red", "Red"}, std::pair{"clRed", "Red"},
                                           std::pair{"$0000FF", "Red"}, std::pair{"255", "Red"},
                                           std::pair{"0xff", "Red"}, std::pair{"  +255", "Red"},
                                           std::pair{"btnface", "BtnFace"}, std::pair{"None", "None"},
                                           std::pair{"$00123456", "$00123456"}, std::pair{"-1", "$FFFFFFFF"}));

TEST_F(RemoteCommands, SetTagColorErrorsLeaveTheLineAsItWas)
{
    d->SendSetValueOKCheckBox->setChecked(false);
    // Gives the line a known colour first, so that a failed attempt which changed it would show.
    ASSERT_EQ(ask(QStringLiteral("SetTagColor;Speed=Lime")), QStringList());
    // All six entries fail and all are reported although the success option is off. A trailing
    // blank spoils a name, as in "Red ", and "clcl" shows that the prefix does not turn just
    // anything into a colour.
    EXPECT_EQ(ask(QStringLiteral("SetTagColor;Speed=Crimson;Speed=12abc;Speed=;Speed=clcl;Nowhere=Red;Speed=Red ")),
              one("peer: SetTagColorResponse;Speed=Error;Speed=Error;Speed=Error;Speed=Error;Nowhere=Error;"
                  "Speed=Error;"));
    // Speed is still Lime after the failures. Colour=Speed is an error because the parameter must
    // be called Value.
    EXPECT_EQ(ask(QStringLiteral("GetTagColor;Value=Speed;Colour=Speed;Value=Nowhere")),
              one("peer: GetTagColorResponse;Speed=Lime;Colour=Error;Nowhere=Error;"));
}

TEST_F(RemoteCommands, GetVersionAnswersTheAboutPagesVersionLineWhateverTheParameters)
{
    // Taken from the label at run time, so the test holds for whatever version the page shows.
    // Unlike the value answers, this one ends without a semicolon.
    const QString expected = QStringLiteral("peer: GetVersionResponse;Version=") + d->FrameAbout->LabelVersion->text();
    EXPECT_EQ(ask(QStringLiteral("GetVersion")), QStringList(expected));
    EXPECT_EQ(ask(QStringLiteral("getversion;Value=x;y=z")), QStringList(expected));
}

struct ShowCase
{
    const char *name;
    bool visibleBefore;
    const char *packet;
    // A null pointer expects silence, which is different from an answer with an empty text.
    const char *answer; // nullptr: nothing sent
    bool visibleAfter;
};

class Show : public RemoteCommands, public ::testing::WithParamInterface<ShowCase>
{
};

TEST_P(Show, HidesShowsOrTellsByTheLastArgument)
{
    const ShowCase &c = GetParam();
    // Sets the starting state directly, so the packet is the only thing that can change it
    // afterwards.
    frmMain->setVisible(c.visibleBefore);
    EXPECT_EQ(ask(QString::fromUtf8(c.packet)),
              c.answer ? QStringList(QStringLiteral("peer: ") + QString::fromUtf8(c.answer)) : QStringList());
    // Checked for the silent cases too: a request that gets no answer must also leave the window
    // as it was.
    EXPECT_EQ(frmMain->isVisible(), c.visibleAfter);
}

// Only the last parameter decides. "Value=Hide;Value=Status" reports Visible and hides nothing,
// and "Value=Status;Name=Hide" is silent because its last parameter is not called Value. The
// status in an answer is the one after the command has acted, so Hide answers Hidden.
INSTANTIATE_TEST_SUITE_P(
    Commands, Show,
    ::testing::Values(ShowCase{"Hide", true, "Show;Value=Hide", "ShowResponse;Status=Hidden", false},
                      ShowCase{"NormalInAnyCase", false, "show;VALUE=nORMAL", "ShowResponse;Status=Visible", true},
                      ShowCase{"NormalWhenVisible", true, "Show;Value=Normal", "ShowResponse;Status=Visible", true},
                      ShowCase{"StatusVisible", true, "Show;Value=Status", "ShowResponse;Status=Visible", true},
                      ShowCase{"StatusHidden", false, "Show;Value=Status", "ShowResponse;Status=Hidden", false},
                      ShowCase{"TheLastArgumentCounts", true, "Show;Value=Hide;Value=Status",
                               "ShowResponse;Status=Visible", true},
                      ShowCase{"AnotherParameterNameIsSilent", true, "Show;Value=Status;Name=Hide", nullptr, true},
                      ShowCase{"NoArgumentIsSilent", true, "Show", nullptr, true},
                      ShowCase{"AnUnknownArgumentIsSilent", true, "Show;Value=Minimize", nullptr, true},
                      ShowCase{"BlanksMakeAnArgumentUnknown", true, "Show;Value=Hide ", nullptr, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RemoteCommands, ShowNormalLeavesAMinimisedWindowMinimised)
{
    // Minimised first and hidden afterwards, so the window keeps the minimised state while it is
    // out of sight.
    frmMain->setWindowState(Qt::WindowMinimized);
    frmMain->hide();
    EXPECT_EQ(ask(QStringLiteral("Show;Value=Normal")), one("peer: ShowResponse;Status=Visible"));
    // Qt counts a minimised window as visible, which is why the answer says Visible although the
    // window stays minimised.
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_TRUE(frmMain->windowState() & Qt::WindowMinimized);
}

TEST_F(RemoteCommands, UnknownCommandsAreAnsweredOnlyWithTheOptionOn)
{
    // Set explicitly both ways, so the test does not depend on the default of the option.
    d->SendUnknownCmdCheckBox->setChecked(false);
    EXPECT_EQ(ask(QStringLiteral("Reset;Value=1")), QStringList());
    d->SendUnknownCmdCheckBox->setChecked(true);
    EXPECT_EQ(ask(QStringLiteral("Reset;Value=1")), one("peer: Unknown command"));
    EXPECT_EQ(ask(QStringLiteral("Reset")), one("peer: Unknown command"));
}

TEST_F(RemoteCommands, LongAnswersAreSentWholeAndOnesBeyondTheQueueAreDropped)
{
    // 40,000 characters twice: longer than a received packet may be, sent all the same.
    const QString big(40000, QLatin1Char('x'));
    ASSERT_EQ(ask(QStringLiteral("SetValue;Mode=") + big), QStringList());
    // Mode's "%s" format passes the text on unchanged, so the line holds all 40,000 characters.
    ASSERT_EQ(line(2)->strValue(), big);
    sent();
    receive(QStringLiteral("GetValue;Value=Mode;Value=Mode;Show;Value=Status"));
    // The expected answer in full: 22 characters up to the first value, two values of 40,000 with
    // ";Mode=" between them, and a closing semicolon, 80,029 in total.
    const QString answer = QStringLiteral("GetValueResponse;Mode=") + big + QStringLiteral(";Mode=") + big + u';';
    // Collected here rather than with sent(), because the length is needed as well: the kept text
    // alone could not show that the answer went out whole.
    QStringList out;
    for (int i = 0; i < log->count(); ++i) {
        const EventLogEntry &e = log->at(i);
        if (e.direction == EventLogEntry::Direction::Out) // the log keeps the first few KiB and the length
            out.append(e.text + u'/' + QString::number(e.textLength < 0 ? e.text.size() : e.textLength));
    }
    EXPECT_EQ(out, QStringList({answer.left(EventLog::MaxEntryTextChars) + u'/' + QString::number(answer.size()),
                                QStringLiteral("ShowResponse;Status=Visible/27")}));

    // Thirty times: more than a connection may queue; dropped, and serving goes on.
    EXPECT_EQ(ask(QStringLiteral("GetValue") + QStringLiteral(";Value=Mode").repeated(30)
                  + QStringLiteral(";Show;Value=Status")),
              one("peer: ShowResponse;Status=Visible"));
    // The dropped answer, about 1.2 million characters, must still count as a finished command;
    // the Show behind it in the same packet was answered normally.
    EXPECT_FALSE(d->FCollector.CommandPending());
    EXPECT_TRUE(shown.isEmpty());
}

// The listener opens once the file's protocol settings are applied: a panel
// configured for a port of its own never listens on the default one, nor tries
// to, even for a moment.
TEST_F(FormsFixture, TheFirstPortThePanelListensOnIsTheOneItsFileNames)
{
    // Uses the plain fixture, as the configuration has to be written before any panel is created.
    quint16 port;
    {
        QTcpServer probe;
        // Lets the system pick a free port. The probe closes at the end of the block, because the
        // panel could not open the port while the probe held it.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    ASSERT_TRUE(PanelConfig().confirmClose(false).mode(0).listenPort(port).writeTo(panelFile()));
    create();
    TNexoCmdProtocol5X *control = frmConfiguration->NexoCmdProtocol5X;
    QStringList statuses;
    // Records each status as it is announced, so a port that was tried only briefly still shows up
    // in the list.
    QObject::connect(control, &TNexoCmdProtocol5X::statusChanged, control,
                     [&] { statuses.append(control->listenStatus()); });
    // Listening starts from the event loop, so the test waits for the port and prints the last
    // status if it never opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->listeningPort() == port; }, 20000))
        << control->listenStatus().toStdString();
    const QString seen = statuses.join(u'\n');
    EXPECT_FALSE(seen.contains(QStringLiteral(":8701"))) << seen.toStdString();
    // Also proves that statuses were recorded at all; with an empty list the check above would
    // pass without meaning anything.
    EXPECT_TRUE(seen.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << seen.toStdString();
}

} // namespace
