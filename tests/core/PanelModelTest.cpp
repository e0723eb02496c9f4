// The panel model's lines, title, buttons, fonts, background colour and plain settings: change signals,
// finding a line by caption, the value memory.
#include "PanelModel.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Part = PanelModel::LinePart;

// Drives a PanelModel through its setters and compares what its signals reported with the changes
// that were real. Most tests connect a lambda that appends to a local list, then mix new, repeated
// and out of range values and compare the whole list, so a signal too many, one missing or a wrong
// order fails alike. The signals arrive before the setter returns, so the lists can be read right
// after the calls. The last tests use receiveValue, where a value may wait until the line is read,
// unless the line has limits that must judge each one.
PanelLine shown(const QString &caption)
{
    return {caption, QString(), QString(), u"-"_s, clNone, true};
}

TEST(PanelModel, SignalsEachRealChangeOnce)
{
    PanelModel model;
    std::vector<std::pair<int, Part>> changes;
    QObject::connect(&model, &PanelModel::lineChanged, &model,
                     [&](int index, Part what) { changes.emplace_back(index, what); });
    model.setLineCount(2);
    // One call, three signals: existence, caption and text differ from a new line, in that order.
    // The empty texts and clNone match what a new line holds and stay silent.
    model.setLine(1, shown(u"Speed"_s));
    model.setText(1, u"-"_s);
    model.setText(1, u"3"_s);
    model.setTagColor(1, clRed);
    model.setTagColor(1, clRed);
    // With two lines, index 5 is ignored without a signal, and reading it below gives a blank
    // line.
    model.setText(5, u"out of range"_s);
    // Writes the line back as it stands, so no part differs and nothing is signalled.
    model.setLine(1, model.line(1));

    const std::vector<std::pair<int, Part>> expected{{1, Part::Exists},
                                                     {1, Part::Caption},
                                                     {1, Part::Text},
                                                     {1, Part::Text},
                                                     {1, Part::TagColor}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(model.line(5), PanelLine());
}

TEST(PanelModel, FindsTheFirstExistingLineByCaptionIgnoringCase)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English));
    PanelModel model;
    model.setLineCount(4);
    model.setLine(0, shown(u"Speed"_s));
    model.setLine(1, shown(u"SPEED"_s));
    model.setLine(2, shown(u"Level"_s));
    model.setLine(3, shown(u"Rate"_s));
    // The line keeps its caption while it does not exist; the search just passes over it until it
    // comes back.
    model.setExists(2, false);

    EXPECT_EQ(model.findLine(u"speed"_s), std::optional<int>(0));
    EXPECT_EQ(model.findLine(u"level"_s), std::nullopt);
    // Only case is ignored: a trailing blank makes it another caption.
    EXPECT_EQ(model.findLine(u"Rate "_s), std::nullopt);

    // Renaming, a line coming back and a shorter panel are seen at once.
    model.setCaption(0, u"Flow"_s);
    EXPECT_EQ(model.findLine(u"speed"_s), std::optional<int>(1));
    model.setExists(2, true);
    EXPECT_EQ(model.findLine(u"LEVEL"_s), std::optional<int>(2));
    model.setLineCount(3);
    EXPECT_EQ(model.findLine(u"rate"_s), std::nullopt);
    QLocale::setDefault(saved);
}

TEST(PanelModel, TitlePartsSignalEachRealChangeOnce)
{
    PanelModel model;
    QStringList changes;
    QObject::connect(&model, &PanelModel::titleChanged, &model,
                     [&](const QString &title) { changes << u"title "_s + title; });
    QObject::connect(&model, &PanelModel::titleShownChanged, &model,
                     [&](bool shown) { changes << (shown ? u"shown"_s : u"hidden"_s); });
    QObject::connect(&model, &PanelModel::windowTitleChanged, &model,
                     [&](const QString &title) { changes << u"window "_s + title; });

    // The model starts with an empty title, not shown, and an empty window title, so these three
    // calls change nothing.
    model.setTitle(QString());
    model.setTitleShown(false);
    model.setWindowTitle(QString());
    model.setTitle(u"Plant"_s);
    model.setTitle(u"Plant"_s);
    model.setTitleShown(true);
    model.setTitleShown(true);
    model.setWindowTitle(u"Ofen 3 \u00e4"_s);
    model.setWindowTitle(u"Ofen 3 \u00e4"_s);
    // Clearing the title is a real change and signals the empty text; whether the title is shown
    // stays as it was.
    model.setTitle(QString());

    EXPECT_EQ(changes, (QStringList{u"title Plant"_s, u"shown"_s, u"window Ofen 3 \u00e4"_s, u"title "_s}));
    EXPECT_EQ(model.title(), QString());
    EXPECT_TRUE(model.titleShown());
    EXPECT_EQ(model.windowTitle(), u"Ofen 3 \u00e4"_s);
}

TEST(PanelModel, ButtonsSignalRealChangesAndStartBlank)
{
    PanelModel model;
    std::vector<int> changed;
    std::vector<int> counts;
    QObject::connect(&model, &PanelModel::buttonChanged, &model, [&](int index) { changed.push_back(index); });
    QObject::connect(&model, &PanelModel::buttonCountChanged, &model, [&](int count) { counts.push_back(count); });

    model.setButtonCount(3);
    model.setButtonCount(3);
    model.setButton(1, {u"Start"_s, u"SetValue;Run=1"_s});
    model.setButton(1, {u"Start"_s, u"SetValue;Run=1"_s});
    // The caption is the same, but a difference in the second text alone is enough for a signal.
    model.setButton(1, {u"Start"_s, u"SetValue;Run=2"_s});
    // Three buttons have the indexes 0 to 2, so 3 and -1 are both ignored.
    model.setButton(3, {u"Out"_s, u"of range"_s});
    model.setButton(-1, {u"Out"_s, u"of range"_s});
    // Button 0 is still blank, so making it blank is no change.
    model.setButton(0, PanelButton());
    // Buttons 1 and 2 go with the count signal alone; buttonChanged is not sent for them.
    model.setButtonCount(1);
    // A negative count is taken as 0, which is also the number the signal carries.
    model.setButtonCount(-4);
    model.setButtonCount(2);

    EXPECT_EQ(changed, (std::vector<int>{1, 1}));
    EXPECT_EQ(counts, (std::vector<int>{3, 1, 0, 2}));
    // A dropped button comes back blank.
    EXPECT_EQ(model.button(1), PanelButton());
    EXPECT_EQ(model.button(7), PanelButton());
}

// Each of the three fonts signals once per real change, whichever part of it
// changed, and leaves the other two alone.
TEST(PanelModel, FontsSignalEachRealChangeOnce)
{
    struct Case
    {
        const char *name;
        // Pointers to members let one test body run for each font; set, get and changed in a row
        // must belong to the same font.
        void (PanelModel::*set)(const PanelFont &);
        const PanelFont &(PanelModel::*get)() const;
        void (PanelModel::*changed)(const PanelFont &);
    };
    const Case cases[] = {
        {"title", &PanelModel::setTitleFont, &PanelModel::titleFont, &PanelModel::titleFontChanged},
        {"lines", &PanelModel::setLinesFont, &PanelModel::linesFont, &PanelModel::linesFontChanged},
        {"buttons", &PanelModel::setButtonFont, &PanelModel::buttonFont, &PanelModel::buttonFontChanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelModel model;
        std::vector<PanelFont> seen;
        int others = 0;
        for (const Case &o : cases) {
            // All three signals are connected in each round. The flag same is worked out while
            // connecting and copied into the lambda, so a signal from a font not under test lands
            // in others.
            QObject::connect(&model, o.changed, &model, [&, same = o.changed == c.changed](const PanelFont &f) {
                if (same)
                    seen.push_back(f);
                else
                    ++others;
            });
        }
        EXPECT_EQ((model.*c.get)(), (PanelFont{QString(), 0, clBlack}));

        // Six calls follow and four signal: the default font and the repeated one are silent. Then
        // the size alone, the colour alone and the case of the name alone each count as a change,
        // so font names are compared with their case.
        const PanelFont tahoma{u"Tahoma"_s, 12, clRed};
        (model.*c.set)(PanelFont());
        (model.*c.set)(tahoma);
        (model.*c.set)(tahoma);
        (model.*c.set)({u"Tahoma"_s, 13, clRed});
        (model.*c.set)({u"Tahoma"_s, 13, clNone});
        (model.*c.set)({u"tahoma"_s, 13, clNone});

        EXPECT_EQ(seen, (std::vector<PanelFont>{tahoma,
                                                {u"Tahoma"_s, 13, clRed},
                                                {u"Tahoma"_s, 13, clNone},
                                                {u"tahoma"_s, 13, clNone}}));
        EXPECT_EQ((model.*c.get)(), (PanelFont{u"tahoma"_s, 13, clNone}));
        EXPECT_EQ(others, 0);
    }
}

TEST(PanelModel, BackgroundColorSignalsEachRealChangeOnce)
{
    PanelModel model;
    std::vector<TColor> seen;
    QObject::connect(&model, &PanelModel::backgroundColorChanged, &model, [&](TColor c) { seen.push_back(c); });
    EXPECT_EQ(model.backgroundColor(), clBlack);
    model.setBackgroundColor(clBlack);
    // Special colours such as clDefault and clBtnFace are kept and signalled as given, not turned
    // into the colour they stand for on the screen.
    model.setBackgroundColor(clDefault);
    model.setBackgroundColor(clDefault);
    model.setBackgroundColor(clBtnFace);
    model.setBackgroundColor(clNone);

    EXPECT_EQ(seen, (std::vector<TColor>{clDefault, clBtnFace, clNone}));
    EXPECT_EQ(model.backgroundColor(), clNone);
}

TEST(PanelModel, SettingsStartAtTheKeyDefaultsAndSignalEachRealChangeOnce)
{
    PanelModel model;
    EXPECT_EQ(model.settings(), PanelSettings());
    std::vector<SettingId> changed;
    int options = 0;
    QObject::connect(&model, &PanelModel::settingChanged, &model, [&](SettingId id) { changed.push_back(id); });
    QObject::connect(&model, &PanelModel::optionsChanged, &model, [&] { ++options; });

    model.setSetting<SettingId::NoOfLines>(3); // the default
    model.setSetting<SettingId::NoOfLines>(7);
    model.setSetting<SettingId::NoOfLines>(7);
    model.setSetting<SettingId::Topmost>(true);
    model.setSetting<SettingId::Title>(u"Kiln"_s);
    model.setSetting<SettingId::Title>(u"Kiln"_s);
    EXPECT_EQ(changed, (std::vector<SettingId>{SettingId::NoOfLines, SettingId::Topmost, SettingId::Title}));
    // None of these settings is an answer option, so optionsChanged stays silent; the next test
    // covers the two that send it.
    EXPECT_EQ(options, 0);
    // Comparing the whole settings with the defaults plus three changed fields also catches a
    // setter that writes into a wrong field.
    PanelSettings expected;
    expected.NoOfLines = 7;
    expected.Topmost = true;
    expected.Title = u"Kiln"_s;
    EXPECT_EQ(model.settings(), expected);
}

// The answer options are two of the settings, whichever way they are set.
TEST(PanelModel, AnswerOptionsAreTheirSettings)
{
    PanelModel model;
    std::vector<SettingId> changed;
    int options = 0;
    QObject::connect(&model, &PanelModel::settingChanged, &model, [&](SettingId id) { changed.push_back(id); });
    QObject::connect(&model, &PanelModel::optionsChanged, &model, [&] { ++options; });

    // Each option is set twice, once by its own setter and once as a setting, in opposite orders.
    // Both write the same value, so the second call of each pair is silent: four calls, two
    // signals of each kind.
    model.setSendSetValueOK(true);
    model.setSetting<SettingId::SendSetValueOKCmdResponse>(true);
    model.setSetting<SettingId::SendUnknownCmdResponse>(true);
    model.setSendUnknownCommand(true);
    EXPECT_TRUE(model.sendSetValueOK());
    EXPECT_TRUE(model.sendUnknownCommand());
    EXPECT_TRUE(model.settings().SendSetValueOKCmdResponse);
    EXPECT_TRUE(model.settings().SendUnknownCmdResponse);
    EXPECT_EQ(changed,
              (std::vector<SettingId>{SettingId::SendSetValueOKCmdResponse, SettingId::SendUnknownCmdResponse}));
    EXPECT_EQ(options, 2);

    // Switching the option off through the setting must show in its getter too and send
    // optionsChanged a third time.
    model.setSetting<SettingId::SendSetValueOKCmdResponse>(false);
    EXPECT_FALSE(model.sendSetValueOK());
    EXPECT_EQ(options, 3);
}

TEST(PanelModel, RemembersTheNewestValuePerCaptionIgnoringCase)
{
    PanelModel model;
    // A reference, so the calls below fill the model's own memory and not a copy.
    ValueMemory &memory = model.values();
    memory.remember(u"Temp"_s, u"7"_s);
    memory.remember(u"TEMP"_s, u"8"_s);
    // An equals sign is an ordinary part of a caption: a=b and a are two entries, and neither may
    // overwrite the other.
    memory.remember(u"a=b"_s, u"1"_s);
    memory.remember(u"a"_s, u"2"_s);

    EXPECT_EQ(memory.recall(u"temp"_s), std::optional<QString>(u"8"_s));
    EXPECT_EQ(memory.recall(u"A=B"_s), std::optional<QString>(u"1"_s));
    EXPECT_EQ(memory.recall(u"Temp "_s), std::nullopt);
    // A hundred more values for one caption replace each other, so the count stays at Temp, a=b
    // and a.
    for (int i = 0; i < 100; ++i)
        memory.remember(u"Temp"_s, QString::number(i));
    EXPECT_EQ(memory.count(), 3);
}

// A line that watches nothing keeps only its newest value until its text is
// read: one signal for a run of values, the newest shown through the format, a
// repeat of the value shown ignored. Setting the text or the format settles it
// as if each value had been shown at once.
TEST(PanelModel, ReceivedValuesWaitForTheirReadingOnALineThatWatchesNothing)
{
    const QLocale saved;
    // The formats below write decimals, and the C locale fixes the point as their separator.
    QLocale::setDefault(QLocale::c());
    PanelModel model;
    model.setLineCount(1);
    model.setLine(0, {u"Speed"_s, QString(), u"%.1f"_s, u"-"_s, clNone, true});
    int texts = 0;
    // Adds 1 for a text change and 0 for other parts. It must not read the line's text here: a
    // reading ends the wait, and the next value would signal again.
    QObject::connect(&model, &PanelModel::lineChanged, &model, [&](int, Part what) { texts += what == Part::Text; });

    for (const QString &v : {u"1"_s, u"2"_s, u"3.5"_s})
        model.receiveValue(0, v);
    // The 1 signalled; 2 and 3.5 replaced it before anyone read the line, so they stayed silent.
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(model.line(0).Text, u"3.5"_s);
    // The line has been read and shows 3.5, so the same value again is no change.
    model.receiveValue(0, u"3.5"_s);
    EXPECT_EQ(texts, 1);
    model.receiveValue(0, u"4"_s);
    EXPECT_EQ(texts, 2);
    // The waiting 4 is settled under %.1f before the new format takes over, so it reads 4.0; the
    // two decimals first show with the 5 at the end.
    model.setFormat(0, u"%.2f"_s); // the value came under the old format
    EXPECT_EQ(model.line(0).Text, u"4.0"_s);
    // This 5 is still unread when the text is set, and must not come up later over it.
    model.receiveValue(0, u"5"_s);
    model.setText(0, u"typed"_s); // the text set last wins
    EXPECT_EQ(model.line(0).Text, u"typed"_s);
    // The same 5 as before, but the line now shows another text, so it is a new value and not a
    // repeat.
    model.receiveValue(0, u"5"_s);
    EXPECT_EQ(model.line(0).Text, u"5.00"_s);
    QLocale::setDefault(saved);
}

// A flood writes each value into the room the line's value already holds; texts
// read before stay as they were, and so does the line when the string a value
// came in changes afterwards.
TEST(PanelModel, AValueWrittenOverAnotherLeavesEveryTextReadBeforeAlone)
{
    PanelModel model;
    model.setLineCount(1);
    model.setLine(0, {u"Mode"_s, QString(), QString(), u"-"_s, clNone, true});
    // Longer and shorter values, read after every one, every other one, or not.
    const auto valueOf = [](int i) { return QString(u'x').repeated(i % 7 + 1) + QString::number(i); };
    QStringList read;
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        QString value = valueOf(i);
        model.receiveValue(0, value);
        // Overwrites the caller's string after it was handed over; a line that only pointed at
        // those characters would now show question marks.
        value.fill(u'?');
        // Reads after two values and skips the third, so new values are written both over one that
        // was read and over one that was not.
        if (i % 3 != 2) {
            read << model.line(0).Text;
            expected << valueOf(i);
        }
    }
    // Compared only after the loop, so the texts read early have been through all the later
    // writes.
    EXPECT_EQ(read, expected);
}

// A line with limits takes every value, so an excursion between two readings
// still raises its alarm packets; a value waiting when limits are set is judged.
TEST(PanelModel, ALineWithLimitsTakesEveryValue)
{
    PanelModel model;
    model.setLineCount(2);
    model.setLine(0, shown(u"Speed"_s));
    model.setLine(1, shown(u"Level"_s));
    LineLimits limits;
    limits.HighAlarm = 90;
    limits.AlarmPacket = u"%caption%:%state%"_s;
    QStringList sent;
    QObject::connect(&model, &PanelModel::alarmPacket, &model, [&](int, const QString &text) { sent << text; });
    model.setLimits(0, limits);
    // No reading comes between these values. If the line kept only the newest, it would see just a
    // 50 and the alarm at 95 would send nothing.
    for (const QString &v : {u"50"_s, u"95"_s, u"50"_s})
        model.receiveValue(0, v);
    model.receiveValue(1, u"95"_s);
    model.setLimits(1, limits);
    EXPECT_EQ(sent, (QStringList{u"Speed:HighAlarm"_s, u"Speed:Normal"_s, u"Level:HighAlarm"_s}));
}

} // namespace
