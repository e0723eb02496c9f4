// Framing, splitting, checksum and addresses: everything that needs no socket.
#include "Cp1252.h"
#include "PacketChecksum.h"
#include "PacketFramer.h"
#include "PacketSplitter.h"
#include "StationAddress.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using Kind = PacketFrame::Kind;

using Encoding = PacketFrame::Encoding;

// What one frame must look like. The encoding defaults to UTF-8, so a row names it only where the
// Windows-1252 fallback is expected; frames that are no Packet are expected with an empty text.
struct Expected
{
    Kind kind;
    QString text;
    Encoding encoding = Encoding::Utf8;
};

// An aggregate filled by position: a row that sets its own limit has to write partialLeft first,
// which is why the rows with a limit of 8 spell out false or true before it.
struct FramerCase
{
    const char *name;
    // A row with a NUL inside needs the QByteArray constructor that takes a length, because a
    // plain literal would end at the NUL.
    QByteArray input;
    std::vector<Expected> frames;
    // Whether bytes of an unfinished line remain once every frame has been taken.
    bool partialLeft = false;
    qsizetype max = postrel::MaxPacketBytes;
};

// Every row runs with several chunk sizes: framing must not depend on how TCP cut the stream.
class FramerTest : public ::testing::TestWithParam<FramerCase>
{
};

TEST_P(FramerTest, FramesAreIndependentOfChunking)
{
    const FramerCase &c = GetParam();
    // One byte at a time cuts inside CR LF and inside multi-byte UTF-8 sequences; 2 and 7 put the
    // cuts elsewhere; size + 1 hands over the whole stream in a single append.
    for (qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(7), c.input.size() + 1}) {
        PacketFramer framer(c.max);
        std::vector<PacketFrame> got;
        for (qsizetype i = 0; i < c.input.size(); i += chunk) {
            // The last chunk is usually shorter, and sliced() must not reach past the end: 10
            // bytes in chunks of 7 give 7 and then 3.
            framer.append(QByteArrayView(c.input).sliced(i, qMin(chunk, c.input.size() - i)));
            // Drained after every append, as a reader of a socket would do. The frames collected
            // here are compared only after the whole stream is in, so a text that later input
            // overwrote would show up as a mismatch.
            while (auto f = framer.next())
                got.push_back(*f);
        }
        // Fatal, because the loop below indexes c.frames with the positions of got.
        ASSERT_EQ(got.size(), c.frames.size()) << c.name << " chunk " << chunk;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(int(got[i].kind), int(c.frames[i].kind)) << c.name << " frame " << i << " chunk " << chunk;
            EXPECT_EQ(got[i].text, c.frames[i].text) << c.name << " frame " << i << " chunk " << chunk;
            EXPECT_EQ(int(got[i].encoding), int(c.frames[i].encoding)) << c.name << " frame " << i;
        }
        // Asked only after next() has run dry, so a complete line can't be mistaken for a partial
        // one.
        EXPECT_EQ(framer.hasPartial(), c.partialLeft) << c.name << " chunk " << chunk;
    }
}

// U+1F600: four bytes in UTF-8 and a surrogate pair in UTF-16, so it catches a decoder that takes
// one sequence for one QChar.
const QString Smiley = QString::fromUtf8("\xF0\x9F\x98\x80");

// The limit counts a line without its line end: with a limit of 8, "12345678" passes with LF or CR
// LF, and nine digits are TooLong. An overlong line gives one TooLong frame however long it is,
// and the line after it is read normally. Without any LF the TooLong frame comes all the same, and
// the rest still counts as partial. A NUL likewise costs only its own line. One invalid UTF-8
// sequence turns the whole line to Windows-1252, but not the next line.
INSTANTIATE_TEST_SUITE_P(
    Rows, FramerTest,
    ::testing::Values(
        FramerCase{"two lines", "a\nb\n", {{Kind::Packet, u"a"_s}, {Kind::Packet, u"b"_s}}},
        FramerCase{"CR LF", "Get;x=1\r\nSet\r\n", {{Kind::Packet, u"Get;x=1"_s}, {Kind::Packet, u"Set"_s}}},
        FramerCase{"empty lines", "\n\r\n\n\r\nx\n\n", {{Kind::Packet, u"x"_s}}},
        FramerCase{"inner CR kept", "a\rb\n", {{Kind::Packet, u"a\rb"_s}}},
        FramerCase{"unfinished line", "done\nhalf", {{Kind::Packet, u"done"_s}}, true},
        FramerCase{"UTF-8",
                   QByteArray("\xC3\xA9t\xC3\xA9=") + Smiley.toUtf8() + "\n",
                   {{Kind::Packet, QString::fromUtf8("\xC3\xA9t\xC3\xA9=") + Smiley}}},
        // Not UTF-8: Windows-1252, one character per byte.
        FramerCase{"Latin-1 then good",
                   "SetValue;\xD6ltemp=5\nok\n",
                   {{Kind::Packet, u"SetValue;\u00D6ltemp=5"_s, Encoding::Cp1252}, {Kind::Packet, u"ok"_s}}},
        FramerCase{"1252 quotes and euro",
                   "\x93x\x94=\x80\n",
                   {{Kind::Packet, u"\u201Cx\u201D=\u20AC"_s, Encoding::Cp1252}}},
        FramerCase{"truncated sequence", "a\xC3\n", {{Kind::Packet, u"a\u00C3"_s, Encoding::Cp1252}}},
        FramerCase{"overlong slash", "\xC0\xAF\n", {{Kind::Packet, u"\u00C0\u00AF"_s, Encoding::Cp1252}}},
        FramerCase{"surrogate", "\xED\xA0\x80\n", {{Kind::Packet, u"\u00ED\u00A0\u20AC"_s, Encoding::Cp1252}}},
        FramerCase{"above U+10FFFF",
                   "\xF4\x90\x80\x80\n",
                   {{Kind::Packet, u"\u00F4\u0090\u20AC\u20AC"_s, Encoding::Cp1252}}},
        FramerCase{"NUL", QByteArray("a\0b\nc\n", 6), {{Kind::NulByte, u""_s}, {Kind::Packet, u"c"_s}}},
        // Each text kept while the next ones are read: short, longer than the
        // room of the one before, longer than any room kept, and short again.
        FramerCase{"texts of many lengths kept",
                   "a\n" + QByteArray(100, 'b') + "\n" + QByteArray(300, 'c') + "\nd\n" + QByteArray(70, 'e') + "\n",
                   {{Kind::Packet, u"a"_s},
                    {Kind::Packet, QString(100, u'b')},
                    {Kind::Packet, QString(300, u'c')},
                    {Kind::Packet, u"d"_s},
                    {Kind::Packet, QString(70, u'e')}}},
        FramerCase{"at the limit", "12345678\n", {{Kind::Packet, u"12345678"_s}}, false, 8},
        FramerCase{"at the limit with CR", "12345678\r\n", {{Kind::Packet, u"12345678"_s}}, false, 8},
        FramerCase{"over the limit", "123456789\nok\n", {{Kind::TooLong, u""_s}, {Kind::Packet, u"ok"_s}}, false, 8},
        FramerCase{"over the limit, long",
                   "1234567890123456789012345\r\nok\n",
                   {{Kind::TooLong, u""_s}, {Kind::Packet, u"ok"_s}},
                   false,
                   8},
        FramerCase{"overlong and unfinished", "1234567890123", {{Kind::TooLong, u""_s}}, true, 8}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "CR LF"
        // becomes "CR_LF". Row names must still differ after this replacement, or the registration
        // fails.
        std::string n = info.param.name;
        // The cast below is needed because isalnum() is undefined for negative values, which a
        // plain char may hold.
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// The ASCII check reads whole words: an 8-bit byte at any place of a line of
// any length must still be seen, and the line read as Windows-1252.
TEST(FramerTest, AnEightBitByteAnywhereIsSeen)
{
    // Lengths 1 to 20 cover, for words of eight bytes, lines shorter than a word, lines of whole
    // words and lines with a remainder of every size.
    for (int length = 1; length <= 20; ++length) {
        // One framer serves all lines of a length, so the lines with an 8-bit byte also follow
        // earlier input instead of each starting in a fresh framer.
        PacketFramer framer;
        const QByteArray plain(length, 'a');
        framer.append(plain + '\n');
        const auto ascii = framer.next();
        ASSERT_TRUE(ascii);
        EXPECT_TRUE(ascii->ascii);
        EXPECT_EQ(ascii->text, QString::fromLatin1(plain));
        for (int at = 0; at < length; ++at) {
            QByteArray line = plain;
            // In UTF-8, 0xD6 opens a two-byte sequence and needs a continuation byte. Here an 'a'
            // or the line end follows, so the line is invalid at every position and must fall
            // back.
            line[at] = '\xD6';
            framer.append(line + '\n');
            const auto frame = framer.next();
            ASSERT_TRUE(frame);
            EXPECT_FALSE(frame->ascii) << length << " " << at;
            EXPECT_EQ(int(frame->encoding), int(Encoding::Cp1252)) << length << " " << at;
            // The expected text comes from the decoder itself; this checks that the framer passes
            // on the right bytes, while the rows above pin down the characters.
            EXPECT_EQ(frame->text, Cp1252::decode(line)) << length << " " << at;
        }
    }
}

// Whether next() may still give a frame: the connection takes a full share of
// packets for a backlog only when it does.
TEST(FramerTest, TellsWhetherAFrameWaits)
{
    struct Row
    {
        const char *input;
        int taken; // frames taken before asking
        bool waits;
    };
    // An unfinished line is no waiting frame, with one exception: the last row has twelve bytes
    // and no LF, but is already over the limit of 8, so its TooLong frame waits.
    for (const Row &r :
         {Row{"", 0, false}, Row{"half", 0, false}, Row{"a\n", 0, true}, Row{"a\n", 1, false}, Row{"a\nb\n", 1, true},
          Row{"a\nhalf", 1, false}, Row{"a\r\n", 1, false}, Row{"123456789012", 0, true}}) {
        PacketFramer framer(8);
        framer.append(r.input);
        for (int i = 0; i < r.taken; ++i)
            ASSERT_TRUE(framer.next()) << r.input;
        EXPECT_EQ(framer.hasFrame(), r.waits) << r.input << " after " << r.taken;
        // A true answer must be kept: next() has to deliver a frame right away.
        if (r.waits) {
            EXPECT_TRUE(framer.next()) << r.input;
        }
    }
}

// hasPartial() alone can't tell whether a partial line is still the same one. lineEnds() stays put
// while a line grows and changes once an LF has come in, so comparing two readings answers that.
TEST(FramerTest, LineEndsTellANewPartialFromAnOldOne)
{
    PacketFramer framer;
    framer.append("ab");
    const auto before = framer.lineEnds();
    framer.append("c");
    EXPECT_EQ(framer.lineEnds(), before);
    framer.append("\nde");
    // Takes "abc" and leaves "de", so that the partial seen below is the new line.
    while (framer.next()) {
    }
    EXPECT_NE(framer.lineEnds(), before);
    EXPECT_TRUE(framer.hasPartial());
}

struct SplitCase
{
    const char *packet;
    QChar separator;
    // nullopt means that no destination was recognised; a text that merely looks like one then has
    // to turn up among the parts.
    std::optional<QString> destination;
    // "C:name" for a command, "V:name=value" for a parameter
    QStringList parts;
};

class SplitterTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitterTest, Splits)
{
    const SplitCase &c = GetParam();
    const SplitPacket split = PacketSplitter::split(QString::fromUtf8(c.packet), c.separator);
    EXPECT_EQ(split.destination, c.destination) << c.packet;
    QStringList parts;
    // Flattened to strings, so that one comparison covers the kind, the content and the order of
    // the parts, and a failure prints them readably.
    for (const PacketPart &p : split.parts)
        parts.append(p.isCommand ? QStringLiteral("C:") + p.name : QStringLiteral("V:") + p.name + u'=' + p.value);
    EXPECT_EQ(parts, c.parts) << c.packet;
}

// Empty parts vanish, while blanks are kept as they are. A destination ends at the colon before
// the first part: "destination=h:1:Time=12:30" gives "h:1" and leaves the colon in 12:30 alone. A
// plain name such as Simulator needs no port. With no colon before the separator, or with a
// capital D, the text is an ordinary parameter.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitterTest,
    ::testing::Values(
        SplitCase{"SetValue;Speed=12.5", u';', std::nullopt, {u"C:SetValue"_s, u"V:Speed=12.5"_s}},
        SplitCase{"a=1;GetValue;Value=x;Show;b=2",
                  u';',
                  std::nullopt,
                  {u"V:a=1"_s, u"C:GetValue"_s, u"V:Value=x"_s, u"C:Show"_s, u"V:b=2"_s}},
        SplitCase{";;Get;;x=1;", u';', std::nullopt, {u"C:Get"_s, u"V:x=1"_s}},
        SplitCase{" Get ; x = 1 ", u';', std::nullopt, {u"C: Get "_s, u"V: x = 1 "_s}},
        SplitCase{"x==1;=v;k=", u';', std::nullopt, {u"V:x==1"_s, u"V:=v"_s, u"V:k="_s}},
        SplitCase{"destination=127.0.0.1:8700:SetValue;A=1", u';', u"127.0.0.1:8700"_s, {u"C:SetValue"_s, u"V:A=1"_s}},
        SplitCase{"destination=[::1]:8700:Get", u';', u"[::1]:8700"_s, {u"C:Get"_s}},
        SplitCase{"destination=h:1:Time=12:30", u';', u"h:1"_s, {u"V:Time=12:30"_s}},
        SplitCase{"destination=Simulator:Get;a=b:c", u';', u"Simulator"_s, {u"C:Get"_s, u"V:a=b:c"_s}},
        SplitCase{"destination=nocolon;Get", u';', std::nullopt, {u"V:destination=nocolon"_s, u"C:Get"_s}},
        SplitCase{"Destination=h:1:Get", u';', std::nullopt, {u"V:Destination=h:1:Get"_s}},
        SplitCase{"Get,a=1;b", u',', std::nullopt, {u"C:Get"_s, u"V:a=1;b"_s}}, SplitCase{"", u';', std::nullopt, {}}));

// Only the low byte of the sum is sent, as two hex digits: 0x406 becomes 06. The second half has a
// letter outside ASCII, and verify() must give back the text without its checksum part.
TEST(ChecksumTest, AppendsTheByteSumAndVerifiesIt)
{
    // G+e+t+V+e+r+s+i+o+n = 1030 = 0x406
    EXPECT_EQ(PacketChecksum::append(QStringLiteral("GetVersion"), u';'), QStringLiteral("GetVersion;Checksum=06"));
    const QString text = QString::fromUtf8("SetValue;T\xC3\xA9mp=1");
    const QString sent = PacketChecksum::append(text, u';');
    EXPECT_EQ(PacketChecksum::verify(sent, u';'), std::optional<QStringView>(text));
}

TEST(ChecksumTest, RejectsAnythingButTheExactPart)
{
    // The value must be exactly two hex digits, so 6, 006 and +6 fail although they equal 06 as
    // numbers. Hex letters may have either case, but the key may not. "Hello" sums to 500 = 0x1F4,
    // hence F4.
    struct Row
    {
        const char *packet;
        bool valid;
    } rows[] = {
        {"GetVersion;Checksum=06", true},  {"GetVersion;Checksum=07", false},  {"GetVersion", false},
        {"GetVersion;Checksum=6", false},  {"GetVersion;Checksum=006", false}, {"GetVersion;Checksum=+6", false},
        {"GetVersion;checksum=06", false}, {"GetVersion;Checksum=0G", false},  {"A;Checksum=41", true},
        {"Hello;Checksum=f4", true},       {"Hello;Checksum=F4", true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PacketChecksum::verify(QString::fromLatin1(r.packet), u';').has_value(), r.valid) << r.packet;
}

TEST(StationAddressTest, ParsesHostPort)
{
    // Ports run from 1 to 65535. An IPv6 host needs its brackets, because in "::1:5" nothing tells
    // the port from the address; the brackets are not part of the host returned.
    struct Row
    {
        const char *text;
        const char *host; // nullptr: rejected
        quint16 port;
    } rows[] = {
        {"localhost:8700", "localhost", 8700},
        {"[::1]:5", "::1", 5},
        {"10.0.0.1:65535", "10.0.0.1", 65535},
        {"::1:5", nullptr, 0},
        {"h:0", nullptr, 0},
        {"h:65536", nullptr, 0},
        {"h:", nullptr, 0},
        {":5", nullptr, 0},
        {"h:5x", nullptr, 0},
        {"[]:5", nullptr, 0},
        {" h:5", nullptr, 0},
        {"h", nullptr, 0},
    };
    for (const Row &r : rows) {
        const auto a = StationAddress::parse(QString::fromLatin1(r.text));
        ASSERT_EQ(a.has_value(), r.host != nullptr) << r.text;
        if (a) {
            EXPECT_EQ(a->host, QString::fromLatin1(r.host));
            EXPECT_EQ(a->port, r.port);
        }
    }
}

TEST(StationAddressTest, NamesRemoteEnds)
{
    EXPECT_EQ(StationAddress::nameOf(QHostAddress(QStringLiteral("127.0.0.1")), 5000),
              QStringLiteral("127.0.0.1:5000"));
    EXPECT_EQ(StationAddress::nameOf(QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 5000),
              QStringLiteral("127.0.0.1:5000"));
    EXPECT_EQ(StationAddress::nameOf(QHostAddress(QStringLiteral("::1")), 5000), QStringLiteral("[::1]:5000"));
}

TEST(StationAddressTest, ParsesListenPorts)
{
    // A bare port means the IPv4 loopback address, so listening on all addresses has to be asked
    // for. Port 0 is accepted here, unlike in a station's address. Of the names only localhost is
    // read; host.example is refused.
    struct Row
    {
        const char *text;
        const char *address; // nullptr: rejected
        quint16 port;
    } rows[] = {
        {"8701", "127.0.0.1", 8701}, {"0", "127.0.0.1", 0},           {"0.0.0.0:8701", "0.0.0.0", 8701},
        {"[::]:0", "::", 0},         {"localhost:9", "127.0.0.1", 9}, {"abc", nullptr, 0},
        {"70000", nullptr, 0},       {"1.2.3.4.5:5", nullptr, 0},     {"", nullptr, 0},
        {"-1", nullptr, 0},          {"host.example:5", nullptr, 0},
    };
    for (const Row &r : rows) {
        const auto a = ListenAddress::parse(QString::fromLatin1(r.text));
        ASSERT_EQ(a.has_value(), r.address != nullptr) << r.text;
        if (a) {
            EXPECT_EQ(a->address, QHostAddress(QString::fromLatin1(r.address))) << r.text;
            EXPECT_EQ(a->port, r.port) << r.text;
        }
    }
}

TEST(ClientAllowListTest, ReadsAddressesAndNetworks)
{
    struct Case
    {
        const char *list;
        const char *client;
        bool allowed;
    };
    const Case cases[] = {
        {"", "192.0.2.1", true},
        {"192.168.10.0/24, 10.0.0.5", "192.168.10.77", true},
        {"192.168.10.0/24, 10.0.0.5", "192.168.11.1", false},
        {"192.168.10.0/24, 10.0.0.5", "10.0.0.5", true},
        {"192.168.10.0/24; 10.0.0.5", "10.0.0.6", false},
        {"127.0.0.1", "::ffff:127.0.0.1", true}, // IPv4 through an IPv6 listener
        {"127.0.0.1", "127.0.0.2", false},
        {"::1 fd00::/8", "fd12::1", true},
        {"::1", "127.0.0.1", false},
    };
    for (const Case &c : cases) {
        const auto list = ClientAllowList::parse(QString::fromLatin1(c.list));
        ASSERT_TRUE(list) << c.list;
        EXPECT_EQ(list->allows(QHostAddress(QString::fromLatin1(c.client))), c.allowed) << c.list << " / " << c.client;
    }
    for (const char *bad : {"10.0.0", "host.example", "10.0.0.0/33", "10.0.0.1/", "::1/200", "1.2.3.4,x"}) {
        QString entry;
        EXPECT_FALSE(ClientAllowList::parse(QString::fromLatin1(bad), &entry)) << bad;
        EXPECT_FALSE(entry.isEmpty()) << bad;
    }
}

// One reader for plain entries and networks: dotted decimal only, so that no
// entry means one address to this program and another to the next.
TEST(ClientAllowListTest, EntriesAreDottedDecimalWithoutLeadingZeros)
{
    struct Case
    {
        const char *entry;
        const char *refusal; // a part of the reason, or nullptr for an entry that is read
        const char *allowed; // a client the entry lets in
        const char *refused; // and one it keeps out
    };
    const Case cases[] = {
        {"127.0.0.10", nullptr, "127.0.0.10", "127.0.0.8"},
        {"127.0.0.10/32", nullptr, "127.0.0.10", "127.0.0.8"},
        {"0.0.0.0", nullptr, "0.0.0.0", "0.0.0.1"},
        {"255.255.255.255", nullptr, "255.255.255.255", "255.255.255.254"},
        {"192.168.1.0/24", nullptr, "192.168.1.200", "192.168.2.1"},
        {"10.0.0.0/255.0.0.0", nullptr, "10.9.9.9", "11.0.0.1"},
        {"10.1.2.3/0", nullptr, "203.0.113.9", "::1"},
        {"::ffff:127.0.0.2", nullptr, "127.0.0.2", "127.0.0.3"},
        {"::ffff:10.0.0.0/104", nullptr, "::ffff:10.1.2.3", "11.0.0.1"},
        {"::ffff:7f00:2", nullptr, "127.0.0.2", "::1"},
        {"fd00::/8", nullptr, "fd12::1", "fe80::1"},
        {"127.0.0.010", "\"010\" has a leading zero", nullptr, nullptr},
        {"192.168.001.010", "\"001\" has a leading zero", nullptr, nullptr},
        {"127.0.0.010/32", "\"010\" has a leading zero", nullptr, nullptr},
        {"10.0.0.0/255.0.0.00", "\"00\" has a leading zero", nullptr, nullptr},
        {"10.0.0.0/08", "\"08\" has a leading zero", nullptr, nullptr},
        {"::ffff:127.0.0.010", "\"010\" has a leading zero", nullptr, nullptr},
        {"127.0.0.300", "\"300\" is above 255", nullptr, nullptr},
        {"127.0.0.256/24", "\"256\" is above 255", nullptr, nullptr},
        {"0x7f.0.0.1", "\"0x7f\" is no decimal number", nullptr, nullptr},
        {"127.0.0.+1", "\"+1\" is no decimal number", nullptr, nullptr},
        {"127.0..1", "an empty part", nullptr, nullptr},
        {"127.1", "four parts", nullptr, nullptr},
        {"1.2.3.4.5", "four parts", nullptr, nullptr},
        {"10.0.0.0/33", "\"33\" is above 32", nullptr, nullptr},
        {"::1/129", "\"129\" is above 128", nullptr, nullptr},
        {"10.0.0.0/255.0.255.0", "not a run of ones", nullptr, nullptr},
        {"fd00::/ff00::", "no decimal number", nullptr, nullptr},
        {"10.0.0.0/", "no prefix length", nullptr, nullptr},
        {"host.example", "no IPv4 or IPv6 address", nullptr, nullptr},
        {"fd00::g", "no IPv4 or IPv6 address", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.entry);
        QString entry, why;
        const auto list = ClientAllowList::parse(text, &entry, &why);
        // Rows without a refusal must name both clients; in the others these are null, and the
        // continue keeps the two kinds apart.
        if (!c.refusal) {
            ASSERT_TRUE(list) << c.entry << ": " << why.toStdString();
            EXPECT_TRUE(list->allows(QHostAddress(QString::fromLatin1(c.allowed)))) << c.entry << " / " << c.allowed;
            EXPECT_FALSE(list->allows(QHostAddress(QString::fromLatin1(c.refused)))) << c.entry << " / " << c.refused;
            continue;
        }
        EXPECT_FALSE(list) << c.entry;
        // Each row holds a single entry, so the one reported must be the whole text, prefix
        // included.
        EXPECT_EQ(entry, text);
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.refusal))) << c.entry << ": " << why.toStdString();
    }
}

// A list that names every address of a family leaves a listener as open as an empty one.
TEST(ClientAllowListTest, KnowsWhenItLetsEveryAddressIn)
{
    struct Case
    {
        const char *list;
        bool open;
    };
    const Case cases[] = {
        {"", true},          {"0.0.0.0/0", true},    {"::/0", true},  {"10.0.0.5, 0.0.0.0/0", true},
        {"10.0.0.5", false}, {"128.0.0.0/1", false}, {"::/1", false}, {"::ffff:0.0.0.0/96", true},
    };
    for (const Case &c : cases) {
        const auto list = ClientAllowList::parse(QString::fromLatin1(c.list));
        ASSERT_TRUE(list) << c.list;
        EXPECT_EQ(list->isOpen(), c.open) << c.list;
    }
}

// Inputs the fuzzer flagged, replayed the way the harness feeds them: the first
// byte picks chunk size, separator and limit, the rest is the stream.
TEST(FuzzFindingsTest, FrameAndSplitWithinTheirInvariants)
{
    const QDir dir(QStringLiteral(FUZZ_FINDINGS_DIR));
    const QStringList files = dir.entryList(QDir::Files);
    // An empty or wrong directory must fail here; otherwise the loop would run zero times and the
    // test would pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray input = file.readAll();
        // Fatal, because input[0] is read next.
        ASSERT_FALSE(input.isEmpty());
        const auto control = static_cast<unsigned char>(input[0]);
        // The low four bits give chunks of 1 to 106 bytes, bit 0x10 the separator and bit 0x20 the
        // small limit. A first byte of 0x13 means chunks of 1 + 3 * 7 = 22 bytes, a comma and the
        // full limit. These lines have to match the harness, or a stored input no longer replays
        // what it was kept for.
        const qsizetype chunk = 1 + (control & 0x0F) * 7;
        const QChar separator = (control & 0x10) ? QChar(u',') : QChar(u';');
        const qsizetype max = (control & 0x20) ? 32 : postrel::MaxPacketBytes;
        // A view into input, which therefore has to outlive the loop below.
        const QByteArrayView stream = QByteArrayView(input).sliced(1);
        PacketFramer framer(max);
        for (qsizetype i = 0; i < stream.size(); i += chunk) {
            framer.append(stream.sliced(i, qMin(chunk, stream.size() - i)));
            while (auto frame = framer.next()) {
                const QByteArray bytes = frame->bytes();
                // Holds for frames of every kind; the checks after the kind test need a decoded
                // text.
                EXPECT_FALSE(bytes.contains('\n')) << name.toStdString();
                if (frame->kind != PacketFrame::Kind::Packet)
                    continue;
                const bool cp1252 = frame->encoding == PacketFrame::Encoding::Cp1252;
                // Decoding loses nothing: encoding the text again the way it was read must give
                // the bytes received.
                EXPECT_EQ(cp1252 ? Cp1252::encodeLossy(frame->text) : frame->text.toUtf8(), bytes) << name.toStdString();
                // The raw bytes are held only for a line that is not pure ASCII.
                EXPECT_EQ(frame->ascii, frame->raw.isEmpty()) << name.toStdString();
                // The loop binds to a member of the temporary that split() returns, which keeps
                // that temporary alive until the loop ends.
                for (const PacketPart &part : PacketSplitter::split(frame->text, separator).parts)
                    EXPECT_FALSE(part.name.contains(separator) || part.name.contains(u'=')) << name.toStdString();
                // Whatever the text holds, even separators or a checksum part of its own, what
                // append() makes of it must verify.
                EXPECT_TRUE(PacketChecksum::verify(PacketChecksum::append(frame->text, separator), separator));
            }
        }
    }
}

} // namespace
