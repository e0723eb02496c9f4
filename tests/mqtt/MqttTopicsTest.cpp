/*
 * Checks how captions and button numbers become MQTT topics and are read back, and how changed
 * lines are queued. A topic is the prefix, a word for the kind and, for most kinds, one more
 * level; captions are escaped so that they fill exactly that one level. Parsing accepts only the
 * kinds meant to come in, and gives nothing for other topics. The coalescer is tested apart from
 * the topics: it holds each pending line once until it is taken or cleared.
 */
#include "MqttTopics.h"
#include "QtPrinters.h"
#include "ValueCoalescer.h"

#include <gtest/gtest.h>

using namespace MqttTopics;

TEST(MqttTopics, CaptionsEscapeToOneLevelAndBack)
{
    struct Case
    {
        QString caption;
        QString level;
    };
    // The percent sign is escaped as well, or else the caption "%2F" would come back as a slash.
    // Blanks and letters outside ASCII pass unchanged.
    const Case cases[] = {
        {QStringLiteral("Speed"), QStringLiteral("Speed")},
        {QStringLiteral("in/out"), QStringLiteral("in%2Fout")},
        {QStringLiteral("50%"), QStringLiteral("50%25")},
        {QStringLiteral("+#/%"), QStringLiteral("%2B%23%2F%25")},
        {QStringLiteral("%2F"), QStringLiteral("%252F")},
        {QStringLiteral("Öl temp °C"), QStringLiteral("Öl temp °C")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(escapeCaption(c.caption), c.level) << c.caption.toStdString();
        EXPECT_EQ(unescapeCaption(c.level), c.caption) << c.level.toStdString();
    }
    // Reading takes lower-case hexadecimal digits too, although escaping writes upper-case ones.
    EXPECT_EQ(unescapeCaption(u"in%2fout"), QStringLiteral("in/out"));
}

TEST(MqttTopics, MalformedEscapesAreRefused)
{
    // A bare or cut-off escape and wrong digits are refused. So is %41, which is sound hexadecimal
    // for 'A', but escaping leaves letters alone and does not produce it.
    for (const char16_t *level : {u"%", u"a%2", u"%ZZ", u"%41", u"%%"})
        EXPECT_EQ(unescapeCaption(QStringView(level)), std::nullopt) << QString::fromUtf16(level).toStdString();
}

TEST(MqttTopics, IncomingTopicsAreReadUnderThePrefixOnly)
{
    const QString prefix = QStringLiteral("orvane/stand3/");
    struct Case
    {
        QString topic;
        std::optional<Kind> kind;
        QString caption;
    };
    // Refused are another panel's prefix, the outgoing kinds value, status and alarm, a caption
    // spread over two levels, and a broken escape. An empty level after "set/" is still a caption,
    // the empty one, whereas "ackall" must end right after its word.
    const Case cases[] = {
        {QStringLiteral("orvane/stand3/set/Speed"), Kind::Set, QStringLiteral("Speed")},
        {QStringLiteral("orvane/stand3/tagcolor/in%2Fout"), Kind::TagColor, QStringLiteral("in/out")},
        {QStringLiteral("orvane/stand3/set/"), Kind::Set, QString()},
        {QStringLiteral("orvane/stand3/value/Speed"), std::nullopt, {}},
        {QStringLiteral("orvane/stand4/set/Speed"), std::nullopt, {}},
        {QStringLiteral("orvane/stand3/set/a/b"), std::nullopt, {}},
        {QStringLiteral("orvane/stand3/set/%ZZ"), std::nullopt, {}},
        {QStringLiteral("orvane/stand3/status"), std::nullopt, {}},
        {QStringLiteral("orvane/stand3/ack/in%2Fout"), Kind::Ack, QStringLiteral("in/out")},
        {QStringLiteral("orvane/stand3/ackall"), Kind::AckAll, QString()},
        {QStringLiteral("orvane/stand3/shelve/in%2Fout"), Kind::Shelve, QStringLiteral("in/out")},
        {QStringLiteral("orvane/stand3/ackallx"), std::nullopt, {}},
        {QStringLiteral("orvane/stand3/ackall/x"), std::nullopt, {}},
        {QStringLiteral("orvane/stand3/alarm/Speed"), std::nullopt, {}},
    };
    for (const Case &c : cases) {
        const std::optional<Incoming> in = parseIncoming(prefix, c.topic);
        // Comparing presence first keeps the loop from reading an empty optional: past this line
        // both sides have a value or neither has.
        ASSERT_EQ(in.has_value(), c.kind.has_value()) << c.topic.toStdString();
        if (in) {
            EXPECT_EQ(in->kind, *c.kind) << c.topic.toStdString();
            EXPECT_EQ(in->caption, c.caption) << c.topic.toStdString();
        }
    }
    // captionTopic escapes its caption, here the slash to %2F.
    EXPECT_EQ(captionTopic(prefix, Kind::Value, u"in/out"), QStringLiteral("orvane/stand3/value/in%2Fout"));
    EXPECT_EQ(topic(prefix, Kind::Button, QStringLiteral("2")), QStringLiteral("orvane/stand3/button/2"));
    EXPECT_EQ(topic(prefix, Kind::Status), QStringLiteral("orvane/stand3/status"));
    // The '+' wildcard matches exactly one level, which is enough because an escaped caption never
    // spans more.
    EXPECT_EQ(subscription(prefix, Kind::Set), QStringLiteral("orvane/stand3/set/+"));
}

TEST(MqttTopics, APressTopicNamesAButtonFromOneAndAnythingElseNone)
{
    const QString prefix = QStringLiteral("orvane/stand3/");
    struct Case
    {
        QString level;
        std::optional<int> button; // nothing: the topic is no press at all; 0: names no button
    };
    // The level must be plain decimal digits with a value from 1. QString::toInt would accept "+1"
    // and " 1" as 1, so those two rows guard against a looser reading. The twenty-digit number
    // does not fit an int and gives 0 instead of a wrapped value. A second level, or the outgoing
    // kind "button", makes it no press at all.
    const Case cases[] = {
        {QStringLiteral("press/1"), 1},
        {QStringLiteral("press/12"), 12},
        {QStringLiteral("press/0"), 0},
        {QStringLiteral("press/-1"), 0},
        {QStringLiteral("press/+1"), 0},
        {QStringLiteral("press/1x"), 0},
        {QStringLiteral("press/ 1"), 0},
        {QStringLiteral("press/Start"), 0},
        {QStringLiteral("press/99999999999999999999"), 0},
        {QStringLiteral("press/"), 0},
        {QStringLiteral("press/1/2"), std::nullopt},
        {QStringLiteral("button/1"), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<Incoming> in = parseIncoming(prefix, prefix + c.level);
        ASSERT_EQ(in.has_value(), c.button.has_value()) << c.level.toStdString();
        if (in) {
            EXPECT_EQ(in->kind, Kind::Press) << c.level.toStdString();
            EXPECT_EQ(in->button, *c.button) << c.level.toStdString();
        }
    }
    // The bridge subscribes to every kind it reads, the press among them.
    EXPECT_EQ(incomingKinds(),
              (QList<Kind>{Kind::Set, Kind::TagColor, Kind::Press, Kind::Ack, Kind::AckAll, Kind::Shelve}));
    EXPECT_EQ(subscription(prefix, Kind::Shelve), QStringLiteral("orvane/stand3/shelve/+"));
    EXPECT_EQ(subscription(prefix, Kind::Press), QStringLiteral("orvane/stand3/press/+"));
    // This kind has no level after its word, so the filter is the topic itself. A filter ending in
    // "/+" would not match the bare "ackall".
    EXPECT_EQ(subscription(prefix, Kind::AckAll), QStringLiteral("orvane/stand3/ackall"));
}

TEST(ValueCoalescer, EachLineOnceInTheOrderItFirstChanged)
{
    ValueCoalescer c;
    // note() answers true only when the line was not pending yet, so a caller can tell a new entry
    // from a repeated one.
    EXPECT_TRUE(c.note(3));
    EXPECT_TRUE(c.note(1));
    EXPECT_FALSE(c.note(3));
    EXPECT_TRUE(c.note(0));
    // A negative number is no line: it is refused and does not show up in the list below.
    EXPECT_FALSE(c.note(-1));
    EXPECT_EQ(c.take(), (QList<int>{3, 1, 0}));
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(c.note(3)) << "a line taken is pending again at its next change";
    c.clear();
    EXPECT_EQ(c.take(), QList<int>());
}

TEST(MqttTopics, CaptionsWithControlCharactersAreNoTopicLevel)
{
    struct Case
    {
        QString caption;
        bool usable;
    };
    // Besides the controls below the blank, DEL (0x7F) and the C1 range, here 0x85, are refused.
    // The slash and '#' are fine because escaping deals with them, and the empty caption counts as
    // usable.
    const Case cases[] = {
        {QStringLiteral("Speed"), true},
        {QStringLiteral("in/out #1"), true},
        {QStringLiteral("Öl °C"), true},
        {QString(), true},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("tab\t"), false},
        {QStringLiteral("del\x7f"), false},
        {QStringLiteral("c1") + QChar(0x85), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(usableInTopic(c.caption), c.usable) << c.caption.toStdString();

    // Such a topic coming in names no line either.
    EXPECT_EQ(parseIncoming(QStringLiteral("p/"), QStringLiteral("p/set/a\tb")).has_value(), false);
}
