// The control over real loopback sockets, driven as the program drives it, with
// no widget and no QApplication.
#include "Arx.h"
#include "ControlFixture.h"
#include "PacketChecksum.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A part with an equals sign becomes a value event, one without becomes a command event, and the
// order within the packet is kept. Empty parts and blank lines raise nothing, so the doubled
// semicolons around Show leave no trace in the expected list.
TEST_F(ControlTest, RaisesEventsInPacketOrder)
{
    auto c = client();
    const QString s = c->station();
    // One write carries three packets with both kinds of line end. b=x=y checks that a second
    // equals sign stays in the value, and the last packet checks that the destination prefix is
    // cut off while the spaces around names and values are kept.
    c->send("a=1;GetValue;Value=Speed;b=x=y;SetValue;Speed=3\r\n\r\n;;Show;;Value=Status;\n"
            "destination=127.0.0.1:8701:Get Value; Value =  x \n");
    // The first packet gives 8 events (start, six parts, end), the second 4 and the third 4, which
    // makes 16.
    ASSERT_TRUE(waitEvents(16));
    EXPECT_EQ(events, QStringList({QStringLiteral("start:") + s, u"val:a=1"_s, u"cmd:GetValue"_s, u"val:Value=Speed"_s,
                                   u"val:b=x=y"_s, u"cmd:SetValue"_s, u"val:Speed=3"_s, QStringLiteral("end:") + s,
                                   QStringLiteral("start:") + s, u"cmd:Show"_s, u"val:Value=Status"_s,
                                   QStringLiteral("end:") + s, QStringLiteral("start:") + s, u"cmd:Get Value"_s,
                                   u"val: Value =  x "_s, QStringLiteral("end:") + s}))
        << events.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(ControlTest, HandlerAnswersFromInsidePacketEnd)
{
    // Qt calls slots in the order they were connected, so the fixture has already recorded the end
    // event when this answer is built. The source string goes unchanged into the destination
    // prefix, which sends the answer back over the connection the packet came from.
    QObject::connect(control.get(), &TNexoCmdProtocol5X::OnPacketEnd, control.get(), [this](const QString &source) {
        control->SendPacket(QStringLiteral("destination=") + source + QStringLiteral(":Answer;n=")
                            + QString::number(events.size()));
    });
    auto c = client();
    c->send("Q1\nQ2\nQ3\n");
    // Each packet adds start, command and end, so the counts are 3, 6 and 9. Answers held back
    // until the whole input had been handled would all say 9.
    EXPECT_EQ(c->lines(3), (QList<QByteArray>{"Answer;n=3", "Answer;n=6", "Answer;n=9"}));
}

// Faults in the text itself throw to the caller. A well-formed address that matches no station is
// reported through the error event instead, so callers have to watch both ways.
TEST_F(ControlTest, SendPacketRefusesTextsThatCannotBeSent)
{
    // In order: nothing to send, a line end that would split the text into two packets, a
    // destination with an empty station, and a destination with no colon to end the station name.
    for (const char *bad : {"", "Two\nLines", "destination=:Cmd", "destination=nostation"}) {
        bool thrown = false;
        try {
            control->SendPacket(QString::fromLatin1(bad));
        } catch (const NexoError &e) {
            // An exception with an empty message counts as a failure too, because the text is what
            // tells the user why nothing was sent.
            thrown = !e.message().isEmpty();
        }
        EXPECT_TRUE(thrown) << bad;
    }
    control->SendPacket(QStringLiteral("destination=Nowhere:Cmd"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.contains(postrel::ErrUnknownStation); }, WaitMs));
}

// The control acts as the client here: it opens the connection to the configured peer itself and
// then uses it in both directions.
TEST_F(ControlTest, UnaddressedPacketsGoToTheDefaultDestination)
{
    QTcpServer peer;
    // Port 0 lets the system pick a free port, so the test cannot collide with another program.
    // The number is read back for the configuration.
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    const QString station = QStringLiteral("127.0.0.1:%1").arg(peer.serverPort());
    control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"PortParametres\" value=\"%1\"/>\r\n").arg(station)));
    EXPECT_EQ(control->DefaultDestination(), station);
    control->SendPacket(QStringLiteral("ButtonCommand"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.hasPendingConnections(); }, WaitMs));
    // The server owns this socket as its child and deletes it, so the test must not.
    QTcpSocket *s = peer.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->canReadLine(); }, WaitMs));
    // The control adds the line end itself, and the packet goes out without any destination
    // prefix.
    EXPECT_EQ(s->readLine(), QByteArray("ButtonCommand\n"));
    s->write("GetVersion\n");
    ASSERT_TRUE(waitEvents(3));
    // What the peer sends back is raised under the configured HOST:PORT name, so a handler can use
    // that source as a destination again.
    EXPECT_EQ(events,
              QStringList({QStringLiteral("start:") + station, u"cmd:GetVersion"_s, QStringLiteral("end:") + station}));
}

TEST(ControlConfigTest, InitialConfigurationHasEveryProperty)
{
    // The defaults are checked twice, in the written bag and through the getters, so that a
    // property with a right value in one place and a wrong one in the other is noticed.
    TNexoCmdProtocol5X control;
    TArx bag;
    bag.SetArxXml(control.ConfigXML());
    EXPECT_EQ(bag.Name(), QStringLiteral("NexoCmdProtocol5"));
    // The empty path addresses the top level of the bag. Properties inside a section such as
    // EventLog need that section's name as the path.
    const QString root;
    EXPECT_EQ(bag.IntegerPropertyValue(root, QStringLiteral("Mode")), -1);
    EXPECT_EQ(bag.TextPropertyValue(root, QStringLiteral("ListenPort")), QStringLiteral("8701"));
    EXPECT_EQ(bag.IntegerPropertyValue(root, QStringLiteral("Timeout")), 20);
    EXPECT_EQ(bag.TextPropertyValue(root, QStringLiteral("PortParametres")), QStringLiteral("localhost:8700"));
    for (const char *name : {"Checksum", "Logging", "ShowRawData", "ShowIllustration"})
        EXPECT_FALSE(bag.BooleanPropertyValue(root, QString::fromLatin1(name))) << name;
    for (const char *name : {"ShowInMessages", "ShowOutMessages"})
        EXPECT_TRUE(bag.BooleanPropertyValue(root, QString::fromLatin1(name))) << name;
    EXPECT_FALSE(bag.TextPropertyValue(root, QStringLiteral("LogFileName")).isEmpty());
    EXPECT_EQ(bag.TextPropertyValue(root, QStringLiteral("SimulatorStrings")), QString());
    EXPECT_EQ(bag.SectionExists(root, QStringLiteral("EventLog")), 1);
    EXPECT_EQ(control.DefaultDestination(), QStringLiteral("localhost:8700"));
    // 59 is the character code of the semicolon, which separates the parts of a packet.
    EXPECT_EQ(control.Separator(), 59);
    EXPECT_EQ(control.AxBorderStyle(), QStringLiteral("afbNone"));
    EXPECT_EQ(control.Timeout(), 20);
    EXPECT_EQ(control.Mode(), -1);
}

TEST(ControlConfigTest, RoundTripsAndKeepsWhatABagLacks)
{
    TNexoCmdProtocol5X first;
    // The line break in SimulatorStrings is written as character references, because an XML reader
    // turns a literal line break inside an attribute into a space.
    const QString custom = bagWith(QStringLiteral(
        "<NTP_INT name=\"Mode\" value=\"1\"/>\r\n<NTP_TXT name=\"ListenPort\" value=\"0.0.0.0:0\"/>\r\n"
        "<NTP_INT name=\"Timeout\" value=\"7\"/>\r\n<NTP_TXT name=\"PortParametres\" value=\"[::1]:9\"/>\r\n"
        "<NTP_BOOL name=\"Checksum\" value=\"true\"/>\r\n<NTP_TXT name=\"LogFileName\" value=\"p.log\"/>\r\n"
        "<NTP_BOOL name=\"ShowInMessages\" value=\"false\"/>\r\n<NTP_BOOL name=\"ShowRawData\" value=\"true\"/>\r\n"
        "<NTP_BOOL name=\"ShowIllustration\" value=\"true\"/>\r\n"
        "<NTP_TXT name=\"SimulatorStrings\" value=\"GetVersion&#13;&#10;Show;Value=Status\"/>\r\n"
        "<ARX name=\"EventLog\">\r\n<NTP_INT name=\"MaxEntries\" value=\"50\"/>\r\n</ARX>\r\n"));
    first.setConfigXML(custom);
    const QString saved = first.ConfigXML();
    TNexoCmdProtocol5X second;
    second.setConfigXML(saved);
    // Comparing the whole texts also covers properties without a getter. It would still hold if
    // both controls dropped the same property, which is why single values are checked after it.
    EXPECT_EQ(second.ConfigXML(), saved);
    EXPECT_EQ(second.Mode(), 1);
    EXPECT_EQ(second.Timeout(), 7);
    EXPECT_TRUE(second.Checksum());
    EXPECT_EQ(second.DefaultDestination(), QStringLiteral("[::1]:9"));

    // A bag naming only the port changes only the port.
    second.setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n")));
    TArx bag;
    bag.SetArxXml(second.ConfigXML());
    EXPECT_EQ(bag.TextPropertyValue(QString(), QStringLiteral("ListenPort")), QStringLiteral("0"));
    EXPECT_EQ(bag.IntegerPropertyValue(QString(), QStringLiteral("Timeout")), 7);
    // The nested section follows the same rule as the top level: a bag without an EventLog section
    // leaves MaxEntries at 50.
    EXPECT_EQ(bag.IntegerPropertyValue(QStringLiteral("EventLog"), QStringLiteral("MaxEntries")), 50);
}

// A bag is checked as a whole before its ordinary properties are applied. No row holds a readable
// listener, peer, client list or checksum, which a refused bag may still change, so here the
// configuration has to stay identical.
TEST(ControlConfigTest, RejectedTextsChangeNothing)
{
    TNexoCmdProtocol5X control;
    const QString before = control.ConfigXML();
    QSignalSpy changes(&control, &TNexoCmdProtocol5X::OnConfigureChange);
    // The row with Mode "x" also holds a valid Timeout of 9. If properties were applied one by
    // one, that 9 would remain after the refusal and the comparison with the earlier text would
    // fail.
    const QString rows[] = {
        QStringLiteral("not a bag"),
        bagWith(QStringLiteral("<NTP_INT name=\"Mode\" value=\"5\"/>\r\n")),
        bagWith(QStringLiteral("<NTP_INT name=\"Timeout\" value=\"0\"/>\r\n")),
        bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"abc\"/>\r\n")),
        bagWith(QStringLiteral("<NTP_TXT name=\"PortParametres\" value=\"nohost\"/>\r\n")),
        bagWith(QStringLiteral("<NTP_TXT name=\"Mode\" value=\"x\"/>\r\n<NTP_INT name=\"Timeout\" value=\"9\"/>\r\n")),
        bagWith(QStringLiteral("<ARX name=\"EventLog\">\r\n<NTP_INT name=\"MaxEntries\" value=\"0\"/>\r\n</ARX>\r\n")),
        bagWith(QStringLiteral("<ARX name=\"LogFile\">\r\n<NTP_INT name=\"MaxSizeMiB\" value=\"0\"/>\r\n</ARX>\r\n")),
        bagWith(QStringLiteral("<ARX name=\"LogFile\">\r\n<NTP_INT name=\"FilesKept\" value=\"-1\"/>\r\n</ARX>\r\n")),
    };
    for (const QString &text : rows) {
        EXPECT_THROW(control.setConfigXML(text), ArxError) << text.toStdString();
        EXPECT_EQ(control.ConfigXML(), before) << text.toStdString();
    }
    EXPECT_EQ(changes.size(), 0);
    // The single setters refuse with NexoError, while a refused bag raises ArxError, so a caller
    // using both has to catch both.
    EXPECT_THROW(control.setMode(2), NexoError);
    EXPECT_THROW(control.setTimeout(0), NexoError);
    // A line end already closes a packet, so it cannot separate the parts within one as well.
    EXPECT_THROW(control.setSeparator('\n'), NexoError);
    EXPECT_THROW(control.setAxBorderStyle(QStringLiteral("thick")), NexoError);
}

// A refused bag never leaves the panel more open than the bag asked: its listener,
// peer, allowed clients and checksum are taken as far as they can be read, and a list
// that cannot be read lets no client in. The rest keeps its value.
TEST(ControlConfigTest, ARefusedBagStillNarrowsTheListenerToWhatItAsked)
{
    struct Case
    {
        const char *properties; // %1: the listen port
        const char *allowed;    // the allowed clients then
        const char *peer;
        bool checksum;
        // Only the row with an unreadable client list sets this; nullptr skips the checks of the
        // status and the log.
        const char *status; // part of the listen status, or nullptr
    };
    const Case cases[] = {
        {"<NTP_BOOL name=\"Checksum\" value=\"true\"/>\r\n<NTP_TXT name=\"PortParametres\" value=\"127.0.0.1:1\"/>\r\n"
         "<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"127.0.0.2, 127.0.0.300\"/>\r\n</ARX>\r\n",
         "127.0.0.2, 127.0.0.300", "127.0.0.1:1", true, "no client is allowed: \"127.0.0.300\" in the allowed clients"},
        {"<NTP_BOOL name=\"Checksum\" value=\"true\"/>\r\n<NTP_INT name=\"Timeout\" value=\"0\"/>\r\n"
         "<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"127.0.0.2\"/>\r\n</ARX>\r\n",
         "127.0.0.2", "localhost:8700", true, nullptr},
        // Unreadable, the checksum is asked for: that refuses more, never less.
        {"<NTP_TXT name=\"Checksum\" value=\"maybe\"/>\r\n"
         "<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"127.0.0.2\"/>\r\n</ARX>\r\n",
         "127.0.0.2", "localhost:8700", true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.properties);
        quint16 port;
        {
            // The test has to know the port before the control binds it. The probe takes a free
            // one and gives it back at the end of this block; while it still listened, the control
            // could not bind there.
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        TNexoCmdProtocol5X control;
        QList<int> errors;
        QObject::connect(&control, &TNexoCmdProtocol5X::OnError, &control,
                         [&](int id, const QString &) { errors << id; });
        const QString listen = QStringLiteral("127.0.0.1:%1").arg(port);
        // The exception tells the caller that the bag was refused, yet the checks after it find
        // the listener, peer, clients and checksum already changed.
        EXPECT_THROW(control.setConfigXML(
                         bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"%1\"/>\r\n").arg(listen)
                                 + QString::fromLatin1(c.properties).arg(port))),
                     ArxError);
        EXPECT_EQ(control.settings().listenPort, listen);
        EXPECT_EQ(control.settings().allowedClients, QString::fromLatin1(c.allowed));
        EXPECT_EQ(control.DefaultDestination(), QString::fromLatin1(c.peer));
        EXPECT_EQ(control.Checksum(), c.checksum);
        // Timeout is not among the properties taken from a refused bag, so it keeps its default
        // even in the row that asks for 0.
        EXPECT_EQ(control.Timeout(), NexoSettings().timeout);
        // A new control binds only once the event loop runs, and qWaitFor runs it while waiting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return control.listeningPort() == port; }, WaitMs));
        LoopbackClient local(port); // not among the allowed clients of any row
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors.contains(postrel::ErrClientRefused); }, WaitMs));
        EXPECT_TRUE(local.waitDisconnected());
        if (!c.status)
            continue;
        EXPECT_TRUE(control.listenStatus().contains(QString::fromLatin1(c.status)))
            << control.listenStatus().toStdString();
        EXPECT_TRUE(errors.contains(postrel::ErrConfiguration));
        // The whole log is searched because other entries may stand before or after the one that
        // names the bad address.
        bool logged = false;
        for (int i = 0; i < control.eventLog()->count(); ++i)
            logged = logged || control.eventLog()->at(i).text.contains(QStringLiteral("127.0.0.300"));
        EXPECT_TRUE(logged);
    }
}

// The other side of the rule above: a list that cannot be read, set alone, refuses everyone.
TEST(ControlConfigTest, AnUnreadableAllowListAloneRefusesEveryClient)
{
    TNexoCmdProtocol5X control;
    // The control is first brought to listen with no client list, so the refused bag later changes
    // a running listener and names nothing but the clients.
    control.setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.listeningPort() != 0; }, WaitMs));
    QList<int> errors;
    QObject::connect(&control, &TNexoCmdProtocol5X::OnError, &control, [&](int id, const QString &) { errors << id; });
    // A prefix of 40 bits is longer than the 32 bits of an IPv4 address, so the entry cannot be
    // read as a network.
    EXPECT_THROW(control.setConfigXML(bagWith(QStringLiteral("<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" "
                                                             "value=\"10.0.0.0/40\"/>\r\n</ARX>\r\n"))),
                 ArxError);
    // The list is kept as it was written, not emptied. An empty list is the default and would not
    // stand for "nobody".
    EXPECT_EQ(control.settings().allowedClients, QStringLiteral("10.0.0.0/40"));
    LoopbackClient local(control.listeningPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.contains(postrel::ErrClientRefused); }, WaitMs));
    EXPECT_TRUE(local.waitDisconnected());
}

TEST_F(ControlTest, ListenerMovesToANewPort)
{
    // The old port is noted before the change, because listeningPort() gives the new one
    // afterwards.
    const quint16 old = control->listeningPort();
    quint16 fresh;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        fresh = probe.serverPort();
    }
    control->setConfigXML(
        bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"127.0.0.1:%1\"/>\r\n").arg(fresh)));
    // This is checked without waiting: a control that already listens rebinds inside setConfigXML,
    // unlike a new one, which waits for the event loop.
    EXPECT_EQ(control->listeningPort(), fresh);
    LoopbackClient moved(fresh);
    ASSERT_TRUE(moved.waitConnected());
    moved.send("Ping\n");
    ASSERT_TRUE(waitEvents(3));
    // After the move nothing may answer on the old port, so a client that tries it must not stay
    // connected.
    LoopbackClient stale(old);
    EXPECT_TRUE(stale.waitDisconnected());
}

// The constructor must not bind at once, or the default port would be tried before the program had
// a chance to assign its own configuration.
TEST(ControlStartTest, ConfigurationAssignedAfterConstructionIsTheFirstToBind)
{
    QTcpServer squatter; // stands for the default port being taken
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    TNexoCmdProtocol5X control;
    QSignalSpy errors(&control, &TNexoCmdProtocol5X::OnError);
    control.setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n"
                                                "<NTP_INT name=\"Mode\" value=\"0\"/>\r\n")));
    // Neither the constructor nor setConfigXML has bound a port yet. The first bind happens in the
    // wait that follows and uses the assigned configuration.
    EXPECT_EQ(control.listeningPort(), 0); // nothing bound before the event loop runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.listeningPort() != 0; }, WaitMs));
    EXPECT_EQ(errors.size(), 0);
}

TEST_F(ControlTest, PortInUseIsReported)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    control->setConfigXML(
        bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"%1\"/>\r\n").arg(squatter.serverPort())));
    // A running control reports the failed bind before setConfigXML returns, and exactly once. The
    // call itself does not throw, since the bag is valid and only the port is taken.
    EXPECT_EQ(errors, QList<int>{postrel::ErrListen});
    // The former listener is not kept as a fallback: after a failed move the control listens
    // nowhere, and the status text names the port that was asked for.
    EXPECT_EQ(control->listeningPort(), 0);
    EXPECT_TRUE(control->listenStatus().contains(QString::number(squatter.serverPort())))
        << control->listenStatus().toStdString();
}

TEST_F(ControlTest, InjectedPacketsAreRaisedAndLoggedAsFromTheirStation)
{
    // Injected text is split at line ends like received bytes and handled before the call returns,
    // so the events can be compared without waiting. The last packet needs no line end.
    control->injectPacket(QStringLiteral("Simulator"), QStringLiteral("GetVersion\nShow;Value=Status"));
    EXPECT_EQ(events, QStringList({u"start:Simulator"_s, u"cmd:GetVersion"_s, u"end:Simulator"_s, u"start:Simulator"_s,
                                   u"cmd:Show"_s, u"val:Value=Status"_s, u"end:Simulator"_s}));
    EventLog *log = control->eventLog();
    // Entries are counted from the end, because the log may already hold others from the start of
    // the control.
    ASSERT_GE(log->count(), 2);
    EXPECT_EQ(log->at(log->count() - 1).text, u"Show;Value=Status"_s);
    EXPECT_EQ(log->at(log->count() - 1).station, u"Simulator"_s);
}

// The log shows each packet's bytes as they came, whether ASCII, UTF-8, or with
// a checksum part that is no longer in the packet.
TEST_F(ControlTest, LoggedPacketsKeepTheirBytes)
{
    const QString umlaut = u"Show;Value=\u00D6l"_s;
    control->injectPacket(u"Simulator"_s, u"Show;Value=Status\n"_s + umlaut);
    // The checksum is switched on only after the first two packets, which carry none.
    control->setChecksum(true);
    const QString summed = PacketChecksum::append(u"Show;Value=Status"_s, u';');
    control->injectPacket(u"Simulator"_s, summed);
    EventLog *log = control->eventLog();
    ASSERT_GE(log->count(), 3);
    // Entry 1 is the newest, so 3 is the ASCII packet, 2 the one with the umlaut and 1 the one
    // with the checksum.
    const auto entry = [&](int fromEnd) { return log->at(log->count() - fromEnd); };
    EXPECT_EQ(entry(3).rawBytes(), QByteArray("Show;Value=Status"));
    EXPECT_EQ(entry(2).rawBytes(), umlaut.toUtf8());
    // The text is the packet without its checksum part, while the raw bytes still hold the whole
    // line as it was sent.
    EXPECT_EQ(entry(1).text, u"Show;Value=Status"_s);
    EXPECT_EQ(entry(1).rawBytes(), summed.toLatin1());
}

// A packet handler takes the packets it accepts whole, logged as before and
// raising no event; the ones it declines raise the events as usual.
TEST_F(ControlTest, APacketHandlerTakesWhatItAcceptsInPlaceOfTheEvents)
{
    QStringList taken;
    // The handler gets the whole packet together with the separator in force, so it can split the
    // parts itself. Returning true ends the handling, returning false passes the packet on to the
    // events.
    control->setPacketHandler([&](const QString &source, const QString &packet, QChar separator) {
        if (!packet.startsWith(u"GetVersion"_s))
            return false;
        taken << source + u':' + packet + u'/' + separator;
        return true;
    });
    control->injectPacket(u"Simulator"_s, u"GetVersion;a=1\nShow;Value=Status"_s);
    EXPECT_EQ(taken, QStringList({u"Simulator:GetVersion;a=1/;"_s}));
    EXPECT_EQ(events, QStringList({u"start:Simulator"_s, u"cmd:Show"_s, u"val:Value=Status"_s, u"end:Simulator"_s}));
    EventLog *log = control->eventLog();
    ASSERT_GE(log->count(), 2);
    // The accepted packet is the last but one entry: it was logged although it raised no event,
    // and the Show packet came after it.
    EXPECT_EQ(log->at(log->count() - 2).text, u"GetVersion;a=1"_s);

    // An empty function removes the handler, and the same command then raises events again.
    control->setPacketHandler({});
    control->injectPacket(u"Simulator"_s, u"GetVersion"_s);
    EXPECT_EQ(taken.size(), 1);
    // Four events came from the Show packet and three from this GetVersion.
    EXPECT_EQ(events.size(), 7); // start, command and end
}

// An edit from the page is checked like a bag; a refused one names what stays.
TEST_F(ControlTest, EditsAreCheckedAndRaiseConfigureChangeOnce)
{
    struct Case
    {
        // The lambdas capture nothing, so they convert to plain function pointers. Each one edits
        // a copy of the settings, as a page would.
        void (*change)(NexoSettings &);
        const char *error; // empty when the edit is taken
    };
    const Case cases[] = {
        {[](NexoSettings &s) { s.listenPort = u"abc"_s; },
         "\"abc\" is neither a port nor ADDRESS:PORT; the listen port stays 0"},
        {[](NexoSettings &s) { s.portParametres = u"nohost"_s; },
         "\"nohost\" is not HOST:PORT; the peer stays localhost:8700"},
        {[](NexoSettings &s) { s.allowedClients = u"127.0.0.1, 10.0.0"_s; },
         "\"10.0.0\" is no address or network; the allowed clients stay \"\""},
        {[](NexoSettings &s) { s.timeout = 0; }, "Timeout 0 is not between 1 and 3600 seconds"},
        {[](NexoSettings &) {}, ""},
        {[](NexoSettings &s) { s.checksum = true; }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        // Taken anew in each round, because an accepted edit stays in force for the rounds after
        // it.
        const NexoSettings before = control->settings();
        QSignalSpy changes(control.get(), &TNexoCmdProtocol5X::OnConfigureChange);
        QSignalSpy refusals(control.get(), &TNexoCmdProtocol5X::OnError);
        NexoSettings edited = before;
        c.change(edited);
        const bool refused = *c.error != 0;
        EXPECT_EQ(control->editSettings(edited), !refused);
        if (refused) {
            ASSERT_EQ(refusals.size(), 1);
            EXPECT_EQ(refusals[0][0].toInt(), postrel::ErrConfiguration);
            EXPECT_EQ(refusals[0][1].toString(), QString::fromUtf8(c.error));
            EXPECT_EQ(control->settings(), before);
        } else {
            EXPECT_EQ(control->settings(), edited);
        }
        // The condition covers both a refusal and an edit that changes nothing. The empty edit is
        // accepted and returns true, but raises no change event, so only the checksum edit counts
        // 1.
        EXPECT_EQ(changes.size(), refused || edited == before ? 0 : 1);
    }
    EXPECT_TRUE(control->Checksum());
}

// The widths a view shows are kept in the range it can show, and taking them is no edit.
TEST(ControlConfigTest, EventLogColumnWidthsAreKeptInTheShownRange)
{
    // A width outside the range is moved to the nearest limit and does not refuse the bag: 5
    // becomes the minimum and 9000 the maximum.
    TNexoCmdProtocol5X control;
    QSignalSpy changes(&control, &TNexoCmdProtocol5X::OnConfigureChange);
    control.setConfigXML(
        bagWith(QStringLiteral("<ARX name=\"EventLog\">\r\n"
                               "<NTP_INT name=\"TimeColumnWidth\" value=\"5\"/>\r\n"
                               "<NTP_INT name=\"StationColumnWidth\" value=\"9000\"/>\r\n</ARX>\r\n")));
    EXPECT_EQ(control.settings().eventLog.timeColumnWidth, EventLogViewSettings::MinColumnWidth);
    EXPECT_EQ(control.settings().eventLog.stationColumnWidth, EventLogViewSettings::MaxColumnWidth);
    EventLogViewSettings shown = control.settings().eventLog;
    shown.timeColumnWidth = 77;
    // The view hands its layout back this way. The width of 77 reaches the saved configuration,
    // yet no change event is raised for it.
    control.noteEventLogLayout(shown);
    TArx bag;
    bag.SetArxXml(control.ConfigXML());
    EXPECT_EQ(bag.IntegerPropertyValue(QStringLiteral("EventLog"), QStringLiteral("TimeColumnWidth")), 77);
    EXPECT_EQ(changes.size(), 0);
}

// A log file that cannot be written while the panel runs (here a folder stands
// where it was) is told once, in the log and on standard error, which is all a
// panel without a window has; once the path is free again the next entry lands
// in a new file.
TEST_F(ControlTest, ALogFileThatFailsIsToldOnceAlsoOnStandardErrorAndBegunAgainLater)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"events.log"_s);
    control->setConfigXML(bagWith(u"<NTP_BOOL name=\"Logging\" value=\"true\"/>\r\n"
                                  "<NTP_TXT name=\"LogFileName\" value=\"%1\"/>\r\n"_s.arg(path)));
    // A file that cannot be opened reads as empty, so a missing log shows up as a failed
    // comparison.
    const auto readLog = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    control->injectPacket(u"Simulator"_s, u"Show;Value=one"_s);
    // Flushing brings the entry to the file at once. The test depends on it, both to read the file
    // back and to make a write failure appear at a known point.
    control->eventLog()->flush();
    ASSERT_TRUE(readLog().contains("Show;Value=one"));

    // The path is swapped while logging is on. A folder of the same name cannot be opened for
    // writing, so each later entry fails until it is gone.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    testing::internal::CaptureStderr();
    // Two entries fail in a row, and the error list and the captured text must still hold a single
    // report. A busy panel would otherwise repeat it for each packet.
    for (const QString &packet : {u"Show;Value=two"_s, u"Show;Value=three"_s}) {
        control->injectPacket(u"Simulator"_s, packet);
        control->eventLog()->flush();
    }
    const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(errors, QList<int>{postrel::ErrLogFile});
    EXPECT_EQ(told.count(path), 1) << told.toStdString();

    ASSERT_TRUE(QDir().rmdir(path));
    control->injectPacket(u"Simulator"_s, u"Show;Value=four"_s);
    control->eventLog()->flush();
    const QByteArray again = readLog();
    EXPECT_TRUE(again.contains("Show;Value=four")) << again.toStdString();
    // The first entry went away with the removed file, so its absence shows that a new file was
    // begun.
    EXPECT_FALSE(again.contains("Show;Value=one")) << again.toStdString();
    EXPECT_EQ(errors, QList<int>{postrel::ErrLogFile});
}

} // namespace
