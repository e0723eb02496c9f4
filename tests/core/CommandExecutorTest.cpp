// The six remote commands as packet -> answer tables against the panel model
// alone: no widget, no transport.
#include "CommandExecutor.h"
#include "DecimalSeparator.h"
#include "PanelModel.h"
#include "QtPrinters.h"
#include "ReadNumber.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One packet step: what is received and the answer text ("Name;Params" as it goes
// to the default destination), nullptr when nothing is answered.
struct Step
{
    // UTF-8 text of the whole packet. It may be empty, which split() turns into an empty command
    // name without parameters.
    const char *packet;
    const char *answer;
};

// Gives each test two panels with the same four lines, each with an executor of its own. ask()
// works on the first through run(), askInPlace() on the second through runInPlace(), so what one
// path writes can't show up in the other and the two can be compared step by step.
class Commands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QLocale() takes the default in force at this moment, so it has to be read before the
        // next line replaces it, or TearDown() would put back the test's own locale.
        FSavedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Speed and Temperature formatted "%6.2f" by default, Mode "%s"; a fourth
        // line not on screen.
        for (PanelModel *m : {&model, &twin}) {
            m->setLineCount(4);
            m->setLine(0, {u"Speed"_s, u"km/h"_s, u"%6.2f"_s, u"-"_s, clNone, true});
            m->setLine(1, {u"Temperature"_s, u"C"_s, u"%6.2f"_s, u"-"_s, clNone, true});
            m->setLine(2, {u"Mode"_s, QString(), u"%s"_s, u"-"_s, clNone, true});
            // The last field, false here, is what keeps Ghost off the screen. The scripts expect
            // "Ghost=Error;" from both GetValue and SetValue, the same as for a caption that isn't
            // there at all.
            m->setLine(3, {u"Ghost"_s, QString(), u"%6.2f"_s, u"-"_s, clNone, false});
            m->setVersionLine(u"Version 1.0 update 6 build 7, 2026-12-16"_s);
            m->setWindowVisible(true);
        }
    }

    // The default locale belongs to the whole process. Without this a test that switches to German
    // would change how later tests format and read numbers.
    void TearDown() override { QLocale::setDefault(FSavedLocale); }

    // The packet split as the transport does: command, then "name=value" parameters.
    static std::pair<QString, QList<ValueRec>> split(const QString &packet)
    {
        // Empty pieces are kept, so the trailing ';' of "setvalueresponse;Speed=OK;" adds a
        // parameter with an empty name and an empty value.
        const QStringList parts = packet.split(u';');
        QList<ValueRec> values;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // Only the first '=' divides, so "a=b=c" becomes name "a" and value "b=c". Without
            // one, eq is -1 and left(-1) gives the whole piece as the name, with a null value.
            const qsizetype eq = parts[i].indexOf(u'=');
            values.append({parts[i].left(eq), eq < 0 ? QString() : parts[i].mid(eq + 1)});
        }
        // Splitting yields at least one piece even for an empty packet, so first() always has
        // something to return.
        return {parts.first(), values};
    }

    // Flattens an answer to one string, so that "nothing answered" can be compared like any other
    // result.
    static QString text(const std::optional<CommandAnswer> &a)
    {
        if (!a)
            return u"(none)"_s;
        // The ';' is left out when there are no parameters, so a bare "GetValue" is expected as
        // "GetValueResponse" and an unknown command as just "Unknown command".
        return a->Parameters.isEmpty() ? a->ResponseName : a->ResponseName + u';' + a->Parameters;
    }

    // Acts on model as well as answering: what a SetValue packet stores is there for the next call
    // in the same test.
    QString ask(const QString &packet)
    {
        const auto [command, values] = split(packet);
        return text(executor.run(command, values));
    }

    // The packet on the twin panel, SetValue and GetValue read in place; the answer as ask() gives it.
    QString askInPlace(const QString &packet)
    {
        const auto [command, values] = split(packet);
        // The views are filled from values, which stays in scope until both possible calls below
        // are done.
        std::vector<ValueView> views;
        for (const ValueRec &v : values)
            views.push_back({v.Name, v.Value});
        // Three results are told apart. No value means the command isn't handled in place and goes
        // on to run(). An empty string means it was handled and nothing is to be sent. Other text
        // is the whole answer, response name included. A handled packet must return here, or run()
        // would carry it out a second time.
        if (const std::optional<QString> body = twinExecutor.runInPlace(LookupCommand(command), views))
            return body->isEmpty() ? u"(none)"_s : *body;
        // The same twin executor takes over, so commands such as SetTagColor also change the twin
        // and keep it level with model.
        return text(twinExecutor.run(command, values));
    }

    // Runs the steps in order on one panel, so a later step sees what earlier ones stored. A
    // mismatch is reported with its packet and the remaining steps still run.
    void play(const std::vector<Step> &steps)
    {
        for (const Step &s : steps)
            EXPECT_EQ(ask(QString::fromUtf8(s.packet)), s.answer ? QString::fromUtf8(s.answer) : u"(none)"_s)
                << s.packet;
    }

    // Members are built in the order declared, so each panel has to stand before the executor that
    // is constructed with it.
    PanelModel model;
    // The limit here is far above the length of the answers in the tables, so it cuts none of them
    // short. The test of the limit builds its own executor with 20.
    CommandExecutor executor{model, 1024 * 1024};
    PanelModel twin; // set up as model is
    CommandExecutor twinExecutor{twin, 1024 * 1024};

private:
    QLocale FSavedLocale;
};

// ---- Tables of steps on the fixture's panel ----------------------------------

struct ScriptCase
{
    // Becomes the last part of the test's name through the lambda at the end of the list, so it
    // must be unique there and made of letters, digits or underscores only.
    const char *name;
    // With this on, SetValue lists each success as "=OK" beside the errors; with it off, a packet
    // without errors gets no answer.
    bool sendOK;
    // Decides whether a command that isn't known gets "Unknown command" or silence. Packets that
    // are themselves answers stay unanswered even when it is on.
    bool sendUnknown;
    std::vector<Step> steps;
};

class Script : public Commands, public ::testing::WithParamInterface<ScriptCase>
{
};

TEST_P(Script, AnswersEachPacket)
{
    // Both options are set once, before the first step, and hold for the whole script.
    model.setSendSetValueOK(GetParam().sendOK);
    model.setSendUnknownCommand(GetParam().sendUnknown);
    play(GetParam().steps);
}

// Read in place, SetValue and GetValue answer and act as run() has them: every
// step of every script, on a twin panel.
TEST_P(Script, ReadInPlaceTheyAnswerAndActAlike)
{
    // The options must match on both panels, or a difference in the answers could come from them
    // and not from the path taken.
    for (PanelModel *m : {&model, &twin}) {
        m->setSendSetValueOK(GetParam().sendOK);
        m->setSendUnknownCommand(GetParam().sendUnknown);
    }
    for (const Step &s : GetParam().steps) {
        const QString packet = QString::fromUtf8(s.packet);
        // The two calls may be evaluated in either order. That does no harm, as each touches only
        // its own panel.
        EXPECT_EQ(askInPlace(packet), ask(packet)) << s.packet;
        // All lines are compared after each step, not just the answers: a successful SetValue is
        // silent with sendOK off, so only the texts would show that one path stored something
        // else.
        for (int i = 0; i < model.lineCount(); ++i)
            EXPECT_EQ(twin.line(i).Text, model.line(i).Text) << s.packet;
    }
    // GetTagColor isn't read in place, so it has to give no value at all, not an empty string,
    // which would mean "handled, nothing to send".
    EXPECT_EQ(twinExecutor.runInPlace(CommandIndex::GetTagColor, {}), std::nullopt);
}

// "%6.2f" pads to six characters, so 12.5 is answered as " 12.50" and 1 as "  1.00". Captions come
// back as the packet spelled them, while a parameter not called Value in some case gives an error
// under its own name: "Name=Speed" yields "Name=Error". Mode, set to an empty text, is an error
// too, but the untouched "-" of Temperature is a value. After six refused colours Speed still
// answers Lime, the last one accepted.
INSTANTIATE_TEST_SUITE_P(
    Commands, Script,
    ::testing::Values(
        ScriptCase{"GetValueAnswersUnderTheCaptionAsSpelled",
                   false,
                   false,
                   {{"SetValue;Speed=12.5;Mode=", nullptr},
                    {"GetValue;Value=SPEED;value=temperature;Name=Speed;Value=Mode;Value=Nowhere",
                     "GetValueResponse;SPEED= 12.50;temperature=-;Name=Error;Mode=Error;Nowhere=Error;"},
                    {"getvalue;Value=Nowhere", "GetValueResponse;Nowhere=Error;"},
                    {"GetValue", "GetValueResponse"},
                    {"GetValue;Value=Ghost", "GetValueResponse;Ghost=Error;"}}},
        ScriptCase{"SetValueReportsSuccessesOnlyWhenAsked",
                   false,
                   false,
                   {{"SetValue;Speed=1;temperature=2", nullptr},
                    {"GetValue;Value=Speed;Value=Temperature", "GetValueResponse;Speed=  1.00;Temperature=  2.00;"},
                    {"SetValue;Speed=3;Nowhere=4", "SetValueResponse;Nowhere=Error;"},
                    {"SetValue;Ghost=4", "SetValueResponse;Ghost=Error;"},
                    {"SetValue", nullptr}}},
        ScriptCase{"SetValueOKEntriesInOrderWithErrors",
                   true,
                   false,
                   {{"SetValue;Nowhere=4;Speed=5;Speed=6", "SetValueResponse;Nowhere=Error;Speed=OK;Speed=OK;"},
                    {"GetValue;Value=Speed", "GetValueResponse;Speed=  6.00;"},
                    {"SetValue", nullptr}}},
        ScriptCase{"SetTagColorErrorsLeaveTheLineAsItWas",
                   false,
                   false,
                   {{"SetTagColor;Speed=Lime", nullptr},
                    {"SetTagColor;Speed=Crimson;Speed=12abc;Speed=;Speed=clcl;Nowhere=Red;Speed=Red ",
                     "SetTagColorResponse;Speed=Error;Speed=Error;Speed=Error;Speed=Error;Nowhere=Error;Speed=Error;"},
                    {"GetTagColor;Value=Speed;Colour=Speed;Value=Nowhere", "GetTagColorResponse;Speed=Lime;Colour="
                                                                           "Error;Nowhere=Error;"},
                    {"GetTagColor;Value=Mode", "GetTagColorResponse;Mode=None;"},
                    {"GetTagColor", "GetTagColorResponse"}}},
        ScriptCase{"GetVersionIgnoresItsParameters",
                   false,
                   false,
                   {{"GetVersion", "GetVersionResponse;Version=Version 1.0 update 6 build 7, 2026-12-16"},
                    {"getversion;Value=x;y=z", "GetVersionResponse;Version=Version 1.0 update 6 build 7, 2026-12-16"}}},
        ScriptCase{"UnknownCommandsUnansweredWithTheOptionOff",
                   false,
                   false,
                   {{"Reset;Value=1", nullptr}, {" GetValue", nullptr}}},
        ScriptCase{"UnknownCommandsAnsweredWithTheOptionOn",
                   false,
                   true,
                   {{"Reset;Value=1", "Unknown command"},
                    {"Reset", "Unknown command"},
                    {" GetValue", "Unknown command"},
                    {"GetValues", "Unknown command"},
                    {"", "Unknown command"},
                    {"unknown command", "Unknown command"}}},
        ScriptCase{"AnswersAreNeverAnswered",
                   true,
                   true,
                   {{"GetValueResponse;Speed=1", nullptr},
                    {"setvalueresponse;Speed=OK;", nullptr},
                    {"ShowResponse;Status=Visible", nullptr},
                    {"Unknown command", nullptr}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- SetValue through the line's format, under a locale -------------------------

struct SetValueCase
{
    const char *name;
    QLocale::Language language;
    const char *format; // of the Speed line
    const char *received;
    // The text on the panel, with the decimal sign of the case's language.
    const char *shown;
    // What GetValue sends back, where a number has a point whatever the language.
    const char *answered;
    bool watched = false; // the line has a stale time, so it takes each value at once
};

class SetValue : public Commands, public ::testing::WithParamInterface<SetValueCase>
{
};

// Sets up locale, format and limits before the value arrives, then checks three things on each
// path: the SetValue answer, the text on the line and the GetValue answer.
TEST_P(SetValue, ShowsTheValueThroughTheLinesFormatAndAnswersItWithAPoint)
{
    const SetValueCase &c = GetParam();
    QLocale::setDefault(QLocale(c.language));
    // Both paths: the collector's (model) and the one reading in place (twin).
    for (PanelModel *m : {&model, &twin}) {
        // Without this a successful SetValue would get no answer, and there would be no "Speed=OK"
        // to check.
        m->setSendSetValueOK(true);
        m->setFormat(0, QString::fromUtf8(c.format));
        if (c.watched) {
            LineLimits stale;
            // A minute is far longer than the test takes, so the value shouldn't go stale before
            // it is read.
            stale.StaleSeconds = 60;
            m->setLimits(0, stale);
        }
    }

    // OK is expected for texts as well as numbers: "1,5 bar" isn't refused, it is just not
    // formatted.
    EXPECT_EQ(ask(u"SetValue;Speed="_s + QString::fromUtf8(c.received)), u"SetValueResponse;Speed=OK;"_s);
    EXPECT_EQ(model.line(0).Text, QString::fromUtf8(c.shown));
    const QString answer = u"GetValueResponse;Speed=%1;"_s.arg(QString::fromUtf8(c.answered));
    EXPECT_EQ(ask(u"GetValue;Value=Speed"_s), answer);

    EXPECT_EQ(askInPlace(u"SetValue;Speed="_s + QString::fromUtf8(c.received)), u"SetValueResponse;Speed=OK;"_s);
    EXPECT_EQ(twin.line(0).Text, QString::fromUtf8(c.shown));
    EXPECT_EQ(askInPlace(u"GetValue;Value=Speed"_s), answer);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SetValue,
    ::testing::Values(
        SetValueCase{"PointUnderDecimalComma", QLocale::German, "%6.2f", "3.5", "  3,50", "  3.50"},
        SetValueCase{"CommaUnderDecimalComma", QLocale::German, "%6.2f", "3,5", "  3,50", "  3.50"},
        SetValueCase{"CommaUnderDecimalPoint", QLocale::English, "%6.2f", "3,5", "  3.50", "  3.50"},
        SetValueCase{"ExponentAndBlanks", QLocale::English, "%6.2f", " -1.5e2 ", "-150.00", "-150.00"},
        SetValueCase{"NotANumberKeepsTheTextAsSent", QLocale::German, "%6.2f", "1,234.5", "1,234.5", "1,234.5"},
        SetValueCase{"TextKeepsItsSeparatorsUnderDecimalComma", QLocale::German, "", "FW v1.2.3, IP 10.0.0.5",
                     "FW v1.2.3, IP 10.0.0.5", "FW v1.2.3, IP 10.0.0.5"},
        SetValueCase{"TextKeepsItsSeparatorsUnderDecimalPoint", QLocale::English, "%6.2f", "FW v1.2.3, IP 10.0.0.5",
                     "FW v1.2.3, IP 10.0.0.5", "FW v1.2.3, IP 10.0.0.5"},
        SetValueCase{"TextThroughATextFormat", QLocale::German, "[%s]", "v1.2, ok", "[v1.2, ok]", "[v1.2, ok]"},
        SetValueCase{"DottedDigitsAreText", QLocale::German, "", "1.234.567", "1.234.567", "1.234.567"},
        SetValueCase{"NumberWithAUnitIsText", QLocale::German, "%6.2f", "1,5 bar", "1,5 bar", "1,5 bar"},
        SetValueCase{"TextOnAWatchedLine", QLocale::German, "%6.2f", "Stop, 1.5 h", "Stop, 1.5 h", "Stop, 1.5 h", true},
        SetValueCase{"NumberOnAWatchedLine", QLocale::German, "[%s]", "3.5", "[3,5]", "[3.5]", true},
        SetValueCase{"ExponentWithAComma", QLocale::German, "%g", " 1,5E3", "1500", "1500"},
        SetValueCase{"GroupPointsAreLeftOutOfTheAnswer", QLocale::German, "%.1n", "1234567.5", "1.234.567,5",
                     "1234567.5"},
        SetValueCase{"GroupCommasStayUnderDecimalPoint", QLocale::English, "%.1n", "1234.5", "1,234.5", "1,234.5"},
        SetValueCase{"TextFormatTakesTheText", QLocale::German, "[%s]", "3.5", "[3,5]", "[3.5]"},
        SetValueCase{"EmptyFormatShowsTheText", QLocale::German, "", "7.25", "7,25", "7.25"},
        SetValueCase{"FormatFittingNeitherShowsTheText", QLocale::English, "%p", "3,5", "3.5", "3.5"},
        SetValueCase{"IntegerFormatRounds", QLocale::German, "%d", "2,5", "3", "3"},
        SetValueCase{"IntegerOutOfRangeShowsTheNumber", QLocale::German, "%u", "-1.5", "-1,5", "-1.5"},
        SetValueCase{"TwoSpecifiersFitNeither", QLocale::English, "%f%f", "4", "4", "4"}),
    [](const auto &info) { return std::string(info.param.name); });

// The alarm packet carries the value as GetValue answers it: a number with a
// point, a text as it was sent.
TEST_F(Commands, AlarmPacketsCarryTheValueAsGetValueAnswersIt)
{
    // Under German the line shows a comma, so a point in the packet proves it wasn't simply copied
    // from the screen.
    QLocale::setDefault(QLocale(QLocale::German));
    QStringList sent;
    // Connected before the first value is sent, so the list holds every packet the two steps
    // cause.
    QObject::connect(&model, &PanelModel::alarmPacket, &model, [&](int, const QString &text) { sent << text; });
    LineLimits limits;
    // The first value, 95.5, lies above 90 and puts the line in HighAlarm. The text that follows
    // isn't a number, which takes the state back to Normal and sends the second packet.
    limits.HighAlarm = 90;
    limits.AlarmPacket = u"%caption%:%state%:%value%"_s;
    model.setLimits(0, limits);
    ask(u"SetValue;Speed=95.5"_s);
    ask(u"SetValue;Speed=Stop, 1.5 h"_s);
    // "%6.2f" makes " 95.50" of the first value, but the packet is expected without the leading
    // blank. The text keeps both its comma and its point.
    EXPECT_EQ(sent, (QStringList{u"Speed:HighAlarm:95.50"_s, u"Speed:Normal:Stop, 1.5 h"_s}));
}

// A text set on the line outright (not received) goes out by what it reads as;
// the same text set again keeps what was known of it.
TEST_F(Commands, TextsSetOutrightAnswerAsTheyRead)
{
    QLocale::setDefault(QLocale(QLocale::German));
    const struct
    {
        const char *text;
        const char *answered;
    } cases[] = {{"  3,50", "  3.50"}, {"-1,5E3", "-1.5E3"}, {"Stop, 1,5 h", "Stop, 1,5 h"}, {"1.234,5", "1.234,5"}};
    for (const auto &c : cases) {
        // Goes past SetValue, so there is no received number to go by and the answer depends on
        // the text itself: "  3,50" reads as a German number and gets a point, while "1.234,5" has
        // two separators and goes out unchanged.
        model.setText(0, QString::fromUtf8(c.text));
        EXPECT_EQ(ask(u"GetValue;Value=Speed"_s), u"GetValueResponse;Speed=%1;"_s.arg(QString::fromUtf8(c.answered)));
    }
    // With the brackets the shown "[2,5]" no longer reads as a number, so an answer of "[2.5]" can
    // only come from what was remembered when 2.5 was received.
    model.setFormat(0, u"[%s]"_s);
    ask(u"SetValue;Speed=2.5"_s);
    const PanelLine same = model.line(0);
    // Setting an unchanged text, alone or as part of the whole line, must not drop that memory;
    // otherwise the answer below would be "[2,5]".
    model.setText(0, same.Text);
    model.setLine(0, same);
    EXPECT_EQ(ask(u"GetValue;Value=Speed"_s), u"GetValueResponse;Speed=[2.5];"_s);
    // The same text with false as the last argument does drop it, and the answer is now the text
    // as it stands.
    model.setText(0, u"[2,5]"_s, false);
    EXPECT_EQ(ask(u"GetValue;Value=Speed"_s), u"GetValueResponse;Speed=[2,5];"_s);
}

// What the wire counts as a number is what the lines read as one, in either
// locale: a text is either turned and read, or kept and not read.
TEST(WireNumbers, AreTheNumbersTheLinesRead)
{
    // No verdict is listed for these texts. The test only demands that the functions agree on
    // each, so a new borderline text can be added without deciding which way it should go.
    const char *texts[] = {"3.5",     "3,5", " -1.5e2 ", "+.5", "7.",    "1e-3",  "\t2E+10\t", "0",         ".",
                           "-",       "+",   "e5",       "1e",  "1e+",   "1.2.3", "1,2.3",     "1.234.567", "1 000",
                           "3.5 bar", "OK",  "",         " ",   "1,5E3", "--1",   "1e5.5",     "0x10",      "\u0663"};
    // This test has no fixture to restore the locale, so it does so itself at the end. The checks
    // in the loop are EXPECT and not ASSERT, as a failed ASSERT would return before the restoring
    // line.
    const QLocale saved;
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        for (const char *t : texts) {
            const QString text = QString::fromUtf8(t);
            QString received;
            const bool number = DecimalFromWire(text, received);
            EXPECT_EQ(number, ReadsAsDecimalNumber(text)) << t;
            // ReadNumber() gets the converted text, not the original, because it is the one that
            // has to match the locale just set. Under German "3.5" must therefore have become
            // something German reading accepts.
            EXPECT_EQ(number, ReadNumber(received).has_value()) << t << " " << locale.name().toStdString();
            // A text that isn't a number has to come out exactly as it went in, separators and
            // blanks included.
            if (!number) {
                EXPECT_EQ(received, text) << t;
            }
        }
    }
    QLocale::setDefault(saved);
}

// ---- SetTagColor: names and numbers, GetTagColor answers the name -------------

class SetTagColor : public Commands, public ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(SetTagColor, ReadsNamesAndNumbersAndGetTagColorAnswersTheName)
{
    const auto [colour, name] = GetParam();
    // The option covers SetTagColor too: in the script with it off, the accepted "Speed=Lime" gets
    // no answer.
    model.setSendSetValueOK(true);
    EXPECT_EQ(ask(u"SetTagColor;Temperature="_s + QString::fromUtf8(colour)), u"SetTagColorResponse;Temperature=OK;"_s);
    EXPECT_EQ(ask(u"GetTagColor;Value=temperature"_s),
              u"GetTagColorResponse;temperature=%1;"_s.arg(QString::fromUtf8(name)));
}

// Names are accepted in any case, with or without "cl", and numbers as decimal, "$" or "0x"
// hexadecimal. Red sits in the lowest byte, so 255, 0xff and $0000FF all answer "Red". A colour
// without a name answers as "$" and eight hexadecimal digits, which makes -1 "$FFFFFFFF", its
// 32-bit pattern.
INSTANTIATE_TEST_SUITE_P(Commands, SetTagColor,
                         ::testing::Values(std::pair{"Red", "Red"}, std::pair{"red", "Red"}, std::pair{"clRed", "Red"},
                                           std::pair{"$0000FF", "Red"}, std::pair{"255", "Red"},
                                           std::pair{"0xff", "Red"}, std::pair{"  +255", "Red"},
                                           std::pair{"btnface", "BtnFace"}, std::pair{"None", "None"},
                                           std::pair{"$00123456", "$00123456"}, std::pair{"-1", "$FFFFFFFF"}));

// ---- Show: the request to the view and the status it reports -----------------

struct ShowCase
{
    const char *name;
    bool visibleBefore;
    const char *packet;
    const char *answer;         // nullptr: nothing sent
    std::vector<bool> requests; // what the view was asked to do
};

class Show : public Commands, public ::testing::WithParamInterface<ShowCase>
{
};

TEST_P(Show, HidesShowsOrTellsByTheLastArgument)
{
    const ShowCase &c = GetParam();
    // Set before the packet is run, since the Status cases report this flag without asking the
    // view for anything.
    model.setWindowVisible(c.visibleBefore);
    std::vector<bool> requests;
    // Plays the part of the view: notes the request and then sets the flag as a real window would.
    // Both objects live in one thread, so the slot runs directly, while the command is still being
    // carried out.
    QObject::connect(&model, &PanelModel::showRequested, &model, [&](bool visible) {
        requests.push_back(visible);
        model.setWindowVisible(visible);
    });
    EXPECT_EQ(ask(QString::fromUtf8(c.packet)), c.answer ? QString::fromUtf8(c.answer) : u"(none)"_s);
    // Compares the whole list, so a request too many fails as well as a missing one. Normal is
    // expected to ask once even when the window is already visible.
    EXPECT_EQ(requests, c.requests);
}

// Only the last parameter decides. "Value=Hide;Value=Status" hides nothing and reports Visible,
// and a last parameter with another name silences the valid one before it. Names and arguments
// match in any case, but a trailing blank makes "Hide " unknown.
INSTANTIATE_TEST_SUITE_P(
    Commands, Show,
    ::testing::Values(
        ShowCase{"Hide", true, "Show;Value=Hide", "ShowResponse;Status=Hidden", {false}},
        ShowCase{"NormalInAnyCase", false, "show;VALUE=nORMAL", "ShowResponse;Status=Visible", {true}},
        ShowCase{"NormalWhenVisible", true, "Show;Value=Normal", "ShowResponse;Status=Visible", {true}},
        ShowCase{"StatusVisible", true, "Show;Value=Status", "ShowResponse;Status=Visible", {}},
        ShowCase{"StatusHidden", false, "Show;Value=Status", "ShowResponse;Status=Hidden", {}},
        ShowCase{"TheLastArgumentCounts", true, "Show;Value=Hide;Value=Status", "ShowResponse;Status=Visible", {}},
        ShowCase{"AnotherParameterNameIsSilent", true, "Show;Value=Status;Name=Hide", nullptr, {}},
        ShowCase{"NoArgumentIsSilent", true, "Show", nullptr, {}},
        ShowCase{"AnUnknownArgumentIsSilent", true, "Show;Value=Minimize", nullptr, {}},
        ShowCase{"BlanksMakeAnArgumentUnknown", true, "Show;Value=Hide ", nullptr, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The answer limit ------------------------------------------------------------

TEST_F(Commands, RequestsStopOnceTheAnswerIsPastTheLimit)
{
    // Shares the fixture's panel but has a limit of 20, low enough for two entries to pass it.
    CommandExecutor small(model, 20);
    model.setText(2, u"abcdefghij"_s); // "Mode=abcdefghij;" is 16 characters
    // After the first entry the answer has 16 characters, not past 20, so the second is added
    // whole and makes 32. Only then does the loop stop, leaving out the third: an answer may
    // exceed the limit by part of an entry, but no entry is cut.
    const std::optional<CommandAnswer> a =
        small.run(u"GetValue"_s, {{u"Value"_s, u"Mode"_s}, {u"Value"_s, u"Mode"_s}, {u"Value"_s, u"Mode"_s}});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Parameters, u"Mode=abcdefghij;Mode=abcdefghij;"_s);
    // Error entries count as well: "Mode=None;" is 10 characters, the error adds 23 to make 33,
    // and the third request is dropped.
    const std::optional<CommandAnswer> t =
        small.run(u"GetTagColor"_s, {{u"Value"_s, u"Mode"_s}, {u"1234567890123456"_s, u"v"_s}, {u"Value"_s, u"Mode"_s}});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Parameters, u"Mode=None;1234567890123456=Error;"_s);
    const std::vector<ValueView> three(3, ValueView{u"Value", u"Mode"});
    // The limit applies to the entries alone. "GetValueResponse;" has 17 characters, and counted
    // with the first entry it would make 33 and stop the answer one entry earlier than run() does.
    EXPECT_EQ(small.runInPlace(CommandIndex::GetValue, three), u"GetValueResponse;Mode=abcdefghij;Mode=abcdefghij;"_s);
}

} // namespace
