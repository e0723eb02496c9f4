// The panel model's lines: change signals, finding a line by caption, the value
// memory.
#include "PanelModel.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Part = PanelModel::LinePart;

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
    model.setLine(1, shown(u"Speed"_s));
    model.setText(1, u"-"_s);
    model.setText(1, u"3"_s);
    model.setTagColor(1, clRed);
    model.setTagColor(1, clRed);
    model.setText(5, u"out of range"_s);
    model.setLine(1, model.line(1));

    const std::vector<std::pair<int, Part>> expected{
        {1, Part::Exists}, {1, Part::Caption}, {1, Part::Text}, {1, Part::Text}, {1, Part::TagColor}};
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
    model.setExists(2, false);

    EXPECT_EQ(model.findLine(u"speed"_s), std::optional<int>(0));
    EXPECT_EQ(model.findLine(u"level"_s), std::nullopt);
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

TEST(PanelModel, RemembersTheNewestValuePerCaptionIgnoringCase)
{
    PanelModel model;
    ValueMemory &memory = model.values();
    memory.remember(u"Temp"_s, u"7"_s);
    memory.remember(u"TEMP"_s, u"8"_s);
    memory.remember(u"a=b"_s, u"1"_s);
    memory.remember(u"a"_s, u"2"_s);

    EXPECT_EQ(memory.recall(u"temp"_s), std::optional<QString>(u"8"_s));
    EXPECT_EQ(memory.recall(u"A=B"_s), std::optional<QString>(u"1"_s));
    EXPECT_EQ(memory.recall(u"Temp "_s), std::nullopt);
    for (int i = 0; i < 100; ++i)
        memory.remember(u"Temp"_s, QString::number(i));
    EXPECT_EQ(memory.count(), 3);
}

} // namespace
