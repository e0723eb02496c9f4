/*
 * Checks the text rules of the protocol as tables of inputs and expected results: finding a
 * command by name, recognising answers, building a response packet and converting decimal
 * separators. Command and response names ignore letter case, while station names and the
 * unknown-command answer are compared exactly. Some tests replace the process-wide default locale,
 * and they put the old one back at the end so that later tests start from the same state.
 */
#include "CommandTable.h"
#include "DecimalSeparator.h"
#include "ProtocolWords.h"
#include "QtPrinters.h"
#include "ResponsePacket.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

TEST(LookupCommand, MatchesWholeNamesIgnoringCase)
{
    struct Case
    {
        const char *name;
        CommandIndex expected;
    };
    // Blanks are not trimmed and prefixes do not match: "GetValue " and "Get" are both Unknown,
    // although "getvalue" is found.
    const Case cases[] = {
        {"GetValue", CommandIndex::GetValue},
        {"getvalue", CommandIndex::GetValue},
        {"SETVALUE", CommandIndex::SetValue},
        {"GetTagColor", CommandIndex::GetTagColor},
        {"setTagColor", CommandIndex::SetTagColor},
        {"getversion", CommandIndex::GetVersion},
        {"Show", CommandIndex::Show},
        {"ackALARM", CommandIndex::AckAlarm},
        {"shelvealarm", CommandIndex::ShelveAlarm},
        {"UNSHELVEALARM", CommandIndex::UnshelveAlarm},
        {" GetValue", CommandIndex::Unknown},
        {"GetValue ", CommandIndex::Unknown},
        {"GetValueX", CommandIndex::Unknown},
        {"Get", CommandIndex::Unknown},
        {"", CommandIndex::Unknown},
        {"Unknown command", CommandIndex::Unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LookupCommand(QString::fromLatin1(c.name)), c.expected) << c.name;
    // The enum values serve as table positions, so the first command must be 0 and a failed lookup
    // must give CommandCount, which indexes no entry.
    EXPECT_EQ(int(LookupCommand(QStringLiteral("getvalue"))), 0);
    // Unknown is one past the table.
    EXPECT_EQ(int(LookupCommand(QStringLiteral(" GetValue"))), int(CommandCount));
}

TEST(LookupCommand, ProtocolWordsIgnoreTheLocale)
{
    // Turkish lower-cases "I" to a dotless one: the protocol must not care.
    const QLocale before;
    // The default locale applies to the whole process, so it is restored at the end of the test.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    struct Case
    {
        const char *name;
        CommandIndex expected;
    };
    const Case cases[] = {
        {"GETVERSION", CommandIndex::GetVersion},   {"getversion", CommandIndex::GetVersion},
        {"SETTAGCOLOR", CommandIndex::SetTagColor}, {"GETVALUE", CommandIndex::GetValue},
        {"getvers\u0131on", CommandIndex::Unknown}, // a dotless i is not an i
        {"GETVERS\u0130ON", CommandIndex::Unknown}, // nor is a dotted capital I
    };
    for (const Case &c : cases)
        EXPECT_EQ(LookupCommand(QString::fromUtf8(c.name)), c.expected) << c.name;
    EXPECT_TRUE(ProtocolWords::sameWord(u"VALUE", ProtocolWords::Value));
    EXPECT_TRUE(ProtocolWords::sameWord(u"hIDE", ProtocolWords::Hide));
    // A shorter text is not the same word, even if it is a prefix of it.
    EXPECT_FALSE(ProtocolWords::sameWord(u"Valu", ProtocolWords::Value));
    QLocale::setDefault(before);
}

TEST(IsAnswerName, ResponseNamesAndTheUnknownCommandAnswer)
{
    struct Case
    {
        const char *name;
        bool answer;
    };
    // Response names match in any letter case, but "unknown command" with a small u is no answer.
    // A bare "Response" is none either, as it names no command.
    const Case cases[] = {
        {"GetValueResponse", true},    {"SETVALUERESPONSE", true},   {"GetTagColorResponse", true},
        {"SetTagColorResponse", true}, {"GetVersionResponse", true}, {"ShowResponse", true},
        {"Unknown command", true},     {"unknown command", false},   {"Unknown command ", false},
        {"GetValue", false},           {"Response", false},          {"", false},
        {"ShowResponse ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsAnswerName(QString::fromLatin1(c.name)), c.answer) << c.name;
}

TEST(LookupCommand, TableIsInIndexOrderWithItsResponseNames)
{
    // Counts along with the table: entry n must carry index n, so an entry added out of order
    // fails here. EXPECT_EQ evaluates its arguments once, which makes the increment inside it
    // sound.
    int i = 0;
    for (const CommandEntry &c : CommandTable()) {
        EXPECT_EQ(int(c.Index), i++);
        EXPECT_EQ(LookupCommand(c.Name.toString()), c.Index);
        EXPECT_EQ(c.ResponseName.toString(), c.Name.toString() + QLatin1String("Response"));
        EXPECT_EQ(ResponseNameOf(c.Index), c.ResponseName);
    }
    // Unknown has no table entry, so its response name must come back empty rather than be read
    // from beyond the table.
    EXPECT_TRUE(ResponseNameOf(CommandIndex::Unknown).isEmpty());
}

TEST(ResponsePacket, AddressesOnlyOtherStations)
{
    struct Case
    {
        const char *destination;
        const char *defaultDestination;
        QStringView name;
        const char *parameters;
        const char *expected;
    };
    // The prefix "destination=X:" is left out only when both stations are equal character for
    // character. So "a" or "A " against "A" is addressed, an empty destination against "A" gives
    // "destination=:", and two empty ones give no prefix. A semicolon follows the name only if
    // there are parameters.
    const Case cases[] = {
        {"A", "A", ProtocolWords::GetValueResponse, "", "GetValueResponse"},
        {"A", "A", ProtocolWords::GetValueResponse, "Speed=  3.14;", "GetValueResponse;Speed=  3.14;"},
        {"A", "A", ProtocolWords::UnknownCommand, "", "Unknown command"},
        {"B", "A", ProtocolWords::ShowResponse, "Status=Visible", "destination=B:ShowResponse;Status=Visible"},
        {"a", "A", ProtocolWords::UnknownCommand, "", "destination=a:Unknown command"},
        {"", "A", ProtocolWords::GetVersionResponse, "Version=1", "destination=:GetVersionResponse;Version=1"},
        {"", "", ProtocolWords::SetValueResponse, "x=OK;", "SetValueResponse;x=OK;"},
        {"A ", "A", ProtocolWords::SetValueResponse, "", "destination=A :SetValueResponse"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ResponsePacket(QString::fromLatin1(c.destination), QString::fromLatin1(c.defaultDestination),
                                 c.name.toString(), QString::fromLatin1(c.parameters)),
                  QString::fromLatin1(c.expected));
    }
}

TEST(DecimalSeparator, ConvertsBetweenWireAndLocale)
{
    // One text is run through both conversions separately: fromWire and toWire are each the result
    // for text itself, not the two halves of a round trip.
    struct Case
    {
        QLocale locale;
        const char *text;
        const char *fromWire;
        const char *toWire;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    // Swiss German groups with an apostrophe and has a decimal point, so neither conversion has
    // anything to change in its case.
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    // Only a text that reads as a number has its separators turned on the way in;
    // the way out is for the text of a number as a line shows it.
    const Case cases[] = {
        {english, "3.5", "3.5", "3.5"},
        {english, "3,5", "3.5", "3,5"},
        {english, "1,234.5", "1,234.5", "1,234.5"},
        {german, "3.5", "3,5", "3.5"},
        {german, "3,5", "3,5", "3.5"},
        {german, "  3,50", "  3,50", "  3.50"},
        {german, " -1.5E+3\t", " -1,5E+3\t", " -1.5E+3\t"},
        {german, "+.5", "+,5", "+.5"},
        {german, "7.", "7,", "7."},
        {german, "1,234.5", "1,234.5", "1.234.5"},
        {german, "OK", "OK", "OK"},
        {german, "FW v1.2.3, IP 10.0.0.5", "FW v1.2.3, IP 10.0.0.5", "FW v1.2.3. IP 10.0.0.5"},
        {english, "FW v1.2.3, IP 10.0.0.5", "FW v1.2.3, IP 10.0.0.5", "FW v1.2.3, IP 10.0.0.5"},
        {german, "1.5e", "1.5e", "1.5e"},
        {german, ".", ".", "."},
        {german, "1.5 bar", "1.5 bar", "1.5 bar"},
        // Group separators that are points would read as decimal points: left out.
        {german, "1.234.567,89", "1.234.567,89", "1234567.89"},
        {german, " -1.234,50 bar", " -1.234,50 bar", " -1234.50 bar"},
        {german, "1.234", "1,234", "1234"},
        {german, "Stand 1.2", "Stand 1.2", "Stand 1.2"},
        {german, "1.2345", "1,2345", "1.2345"},
        {italian, "12.345.678,9", "12.345.678,9", "12345678.9"},
        {english, "1,234,567.89", "1,234,567.89", "1,234,567.89"},
        {swiss, "1’234’567.89", "1’234’567.89", "1’234’567.89"},
    };
    // Holds the default locale from before the loop, as each case sets its own.
    const QLocale saved;
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        // The Swiss group sign lies outside Latin-1, so the texts are read as UTF-8.
        const QString text = QString::fromUtf8(c.text);
        // Under German the wire text "1.234" is a number with a decimal point and becomes "1,234".
        // On the way out the same text is a grouped number, so the point is dropped and "1234" is
        // sent. "1.2345" cannot be grouped that way and keeps its point.
        EXPECT_EQ(DecimalFromWire(text), QString::fromUtf8(c.fromWire)) << c.text;
        EXPECT_EQ(DecimalToWire(text), QString::fromUtf8(c.toWire)) << c.text;
    }
    QLocale::setDefault(saved);
}

} // namespace
