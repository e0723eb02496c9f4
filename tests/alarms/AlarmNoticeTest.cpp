// When an alarm is told by a desktop notification, and what the notice says.
#include "AlarmNotice.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Checks the decision to tell an alarm apart from the wording of the notice, both made by
// AlarmNoticeFor from a single record. The table pairs each event with the option and the window's
// visibility: Activated is told only with the option on and the window not shown, and the other
// events are refused even then. An empty result means that nothing is told.
TEST(AlarmNotice, OnlyAnEnteringAlarmWhileTheWindowIsAwayAndTheOptionIsOnIsTold)
{
    const struct Case
    {
        AlarmEvent event;
        bool on;
        bool shown;
        bool told;
    } cases[] = {
        {AlarmEvent::Activated, true, false, true}, {AlarmEvent::Activated, false, false, false},
        {AlarmEvent::Activated, true, true, false}, {AlarmEvent::PriorityChanged, true, false, false},
        {AlarmEvent::Returned, true, false, false}, {AlarmEvent::Acknowledged, true, false, false},
        {AlarmEvent::Shelved, true, false, false},  {AlarmEvent::Unshelved, true, false, false},
        {AlarmEvent::Restored, true, false, false}, {AlarmEvent::Cleared, true, false, false},
    };
    for (const Case &c : cases) {
        AlarmRecord r;
        r.Event = c.event;
        r.Caption = QStringLiteral("Temp");
        r.Priority = AlarmPriority::High;
        EXPECT_EQ(AlarmNoticeFor(r, c.on, c.shown).has_value(), c.told)
            << AlarmEventName(c.event).toStdString() << " on " << c.on << " shown " << c.shown;
    }
}

TEST(AlarmNotice, TheNoticeNamesTheLineItsPriorityValueAndPanel)
{
    AlarmRecord r;
    r.Line = 2;
    r.Value = QStringLiteral("85.5");
    r.Priority = AlarmPriority::Low;
    r.TimeMs = 1'000'000;
    const std::optional<AlarmNotice> unnamed = AlarmNoticeFor(r, true, false, QStringLiteral("Tank farm"));
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->Summary, QStringLiteral("Warning: line 3"));
    // Only the start and end of the body are compared. The time text between them is left
    // unchecked.
    EXPECT_TRUE(unnamed->Body.startsWith(QStringLiteral("85.5 at ")));
    EXPECT_TRUE(unnamed->Body.endsWith(QStringLiteral(" (Tank farm)")));
    EXPECT_FALSE(unnamed->Critical);

    r.Caption = QStringLiteral("Temp");
    r.Priority = AlarmPriority::High;
    // Without a panel name the body must have no parentheses at all.
    const std::optional<AlarmNotice> alarm = AlarmNoticeFor(r, true, false);
    ASSERT_TRUE(alarm);
    EXPECT_EQ(alarm->Summary, QStringLiteral("Alarm: Temp"));
    EXPECT_FALSE(alarm->Body.contains(QLatin1Char('(')));
    EXPECT_TRUE(alarm->Critical);
}

} // namespace
