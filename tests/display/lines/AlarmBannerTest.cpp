// The alarms on the main window, driven as a user would: the banner and the
// framed value while an alarm waits, blinking only then, acknowledged by a click
// on the banner or the line and by the keys; the alarm list with shelving, the
// history's filter and its export; the desktop notification's decision.
#include "LinesFixture.h"

#include "AlarmBannerView.h"
#include "AlarmListView.h"
#include "AlarmModel.h"
#include "AlarmNotice.h"
#include "DesktopNotifier.h"
#include "ModalRunner.h"
#include "PanelSession.h"
#include "TLimitsPage.h"
#include "TNexoCmdProtocol5X.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class AlarmBanner : public LinesFixture
{
protected:
    void SetUp() override
    {
        LinesFixture::SetUp();
        qputenv("USER", "anna");
        replaceCaptions({{QStringLiteral("Speed"), QStringLiteral("km/h")},
                         {QStringLiteral("Temp"), QStringLiteral("C")},
                         {QStringLiteral("Level"), QStringLiteral("%")}});
        alarms().setClock([this] { return ms; });
        frmMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    }
    void TearDown() override
    {
        ModalRunner::setRunner(nullptr);
        LinesFixture::TearDown();
    }

    AlarmModel &alarms() const { return forms.session()->alarms(); }
    PanelModel &model() const { return forms.session()->model(); }
    AlarmBannerView *banner() const { return frmMain->alarmBanner(); }

    void withAlarmLimits(int index, double high)
    {
        LineLimits l;
        l.HighWarning = high - 10;
        l.HighAlarm = high;
        model().setLimits(index, l);
    }
    // A value for caption, a second after the last: a change of state of its own.
    void receive(const QString &caption, const QString &value)
    {
        ms += 1000;
        dialog()->NexoCmdProtocol5X->injectPacket(QStringLiteral("Simulator"),
                                                  QStringLiteral("SetValue;%1=%2").arg(caption, value));
        alarms().flushPending();
    }
    bool framed(int n) const { return line(n)->AlarmMarked(); }

    qint64 ms = 1'700'000'000'000;
};

TEST_F(AlarmBanner, APanelWithoutLimitsShowsNoBannerAndNoAlarmEntries)
{
    receive(QStringLiteral("Temp"), QStringLiteral("95"));
    EXPECT_FALSE(frmMain->AlarmBanner->isVisible());
    EXPECT_FALSE(banner()->blinking());
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(framed(n)) << n;
    Q_EMIT frmMain->MainPopupMenu->aboutToShow();
    EXPECT_FALSE(frmMain->MainPopupMenu->actions().contains(frmMain->PopUpAlarms));
    Q_EMIT frmMain->TrayMenu->aboutToShow();
    EXPECT_FALSE(frmMain->TrayMenu->actions().contains(frmMain->TrayAlarms));
}

// The banner tells the newest waiting alarm and blinks with its line's frame;
// acknowledged, both stay still, and back inside the banner goes.
TEST_F(AlarmBanner, TheBannerAndTheFrameBlinkUntilAClickOnTheBannerAcknowledges)
{
    withAlarmLimits(1, 90);
    receive(QStringLiteral("Temp"), QStringLiteral("95"));
    ASSERT_TRUE(frmMain->AlarmBanner->isVisible());
    const QString text = frmMain->AlarmBannerLabel->text();
    EXPECT_TRUE(text.contains(QStringLiteral("1 alarm(s), 1 unacknowledged"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Temp: alarm unacknowledged, 95.00 at "))) << text.toStdString();
    EXPECT_TRUE(banner()->blinking());
    EXPECT_TRUE(framed(2));
    EXPECT_FALSE(framed(1));
    // Both halves of the blink come round.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !framed(2); }, 3 * AlarmBannerView::BlinkMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return framed(2); }, 3 * AlarmBannerView::BlinkMs));
    // A hidden window blinks nothing, and blinks again once shown.
    frmMain->hide();
    EXPECT_FALSE(banner()->blinking());
    frmMain->show();
    EXPECT_TRUE(banner()->blinking());

    QTest::mouseClick(frmMain->AlarmBannerLabel, Qt::LeftButton);
    EXPECT_EQ(alarms().line(1).State, AlarmState::ActiveAcknowledged);
    EXPECT_EQ(alarms().line(1).AcknowledgedBy, QStringLiteral("anna"));
    EXPECT_TRUE(frmMain->AlarmBanner->isVisible());
    EXPECT_TRUE(frmMain->AlarmBannerLabel->text().contains(QStringLiteral("0 unacknowledged")));
    EXPECT_FALSE(banner()->blinking());
    EXPECT_FALSE(framed(2));

    receive(QStringLiteral("Temp"), QStringLiteral("20"));
    EXPECT_EQ(alarms().line(1).State, AlarmState::Normal);
    EXPECT_FALSE(frmMain->AlarmBanner->isVisible());
}

TEST_F(AlarmBanner, WithoutBlinkingTheFrameStaysAndNoTimerRuns)
{
    withAlarmLimits(1, 90);
    Q_EMIT frmMain->MainPopupMenu->aboutToShow();
    EXPECT_TRUE(frmMain->MainPopupMenu->actions().contains(frmMain->PopUpAlarms));
    // The tray menu lists the alarms before its separator, and opens the list.
    Q_EMIT frmMain->TrayMenu->aboutToShow();
    const QList<QAction *> tray = frmMain->TrayMenu->actions();
    ASSERT_EQ(tray.indexOf(frmMain->TrayAlarms), 2);
    EXPECT_TRUE(tray.at(3)->isSeparator());
    frmMain->TrayAlarms->trigger();
    ASSERT_NE(frmMain->alarmList(), nullptr);
    EXPECT_TRUE(frmMain->alarmList()->isVisible());
    frmMain->alarmList()->hide();
    // The option as the user sets it, on the Limits and trends page.
    dialog()->LimitsPage->BlinkAlarmsCheck->click();
    EXPECT_FALSE(alarms().blink());
    receive(QStringLiteral("Temp"), QStringLiteral("95"));
    EXPECT_FALSE(banner()->blinking());
    EXPECT_TRUE(framed(2));
    QTest::qWait(2 * AlarmBannerView::BlinkMs);
    EXPECT_TRUE(framed(2));
    // A click on the line acknowledges it.
    QTest::mouseClick(line(2), Qt::LeftButton);
    EXPECT_EQ(alarms().line(1).State, AlarmState::ActiveAcknowledged);
    EXPECT_FALSE(framed(2));
}

// Ctrl+K acknowledges the alarm the banner shows, the newest waiting one;
// Ctrl+Shift+K the rest.
TEST_F(AlarmBanner, TheKeysAcknowledgeTheShownAlarmThenAll)
{
    for (int i = 0; i < 3; ++i)
        withAlarmLimits(i, 90);
    receive(QStringLiteral("Speed"), QStringLiteral("95"));
    receive(QStringLiteral("Temp"), QStringLiteral("85"));
    receive(QStringLiteral("Level"), QStringLiteral("99"));
    ASSERT_EQ(alarms().unacknowledgedCount(), 3);
    EXPECT_EQ(banner()->shownLine(), 2);
    QApplication::setActiveWindow(frmMain);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    QWindow *window = frmMain->windowHandle();

    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(alarms().line(2).State, AlarmState::ActiveAcknowledged);
    EXPECT_EQ(alarms().unacknowledgedCount(), 2);
    // The newest that still waits is shown next: the warning on Temp.
    EXPECT_EQ(banner()->shownLine(), 1);
    EXPECT_TRUE(frmMain->AlarmBannerLabel->text().contains(QStringLiteral("Temp: warning")))
        << frmMain->AlarmBannerLabel->text().toStdString();

    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(alarms().unacknowledgedCount(), 0);
    EXPECT_FALSE(banner()->blinking());
    EXPECT_EQ(alarms().line(0).AcknowledgedBy, QStringLiteral("anna"));
}

// Alarms that enter at one moment: the banner shows the one the list puts last,
// the lower priority, then the later line.
TEST_F(AlarmBanner, OfAlarmsEnteringAtOneMomentTheBannerShowsTheLastOfTheList)
{
    for (int i = 0; i < 3; ++i)
        withAlarmLimits(i, 90);
    receive(QStringLiteral("Speed"), QStringLiteral("95"));
    dialog()->NexoCmdProtocol5X->injectPacket(QStringLiteral("Simulator"), QStringLiteral("SetValue;Temp=85;Level=99"));
    alarms().flushPending();
    EXPECT_EQ(banner()->shownLine(), 1);
    ms += 1000;
    dialog()->NexoCmdProtocol5X->injectPacket(QStringLiteral("Simulator"), QStringLiteral("SetValue;Temp=20;Speed=20"));
    alarms().flushPending();
    // Speed returned and Temp returned at once, both of them waiting; Temp is the later line.
    EXPECT_EQ(alarms().currentAlarms().last(), 1);
    EXPECT_EQ(banner()->shownLine(), 1);
}

// The list opened from the banner: sorted by priority, then age; the selected
// row acknowledged by its key and shelved from its menu; the history filtered
// and exported.
TEST_F(AlarmBanner, TheListAcknowledgesShelvesFiltersAndExports)
{
    for (int i = 0; i < 3; ++i)
        withAlarmLimits(i, 90);
    receive(QStringLiteral("Speed"), QStringLiteral("85")); // warning, oldest
    receive(QStringLiteral("Temp"), QStringLiteral("95"));  // alarm
    frmMain->AlarmListButton->click();
    AlarmListView *list = frmMain->alarmList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    QTableWidget *grid = list->CurrentGrid;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, AlarmListView::Caption)->text(), QStringLiteral("Temp"));
    EXPECT_EQ(grid->item(0, AlarmListView::Priority)->text(), QStringLiteral("Alarm"));
    EXPECT_EQ(grid->item(0, AlarmListView::Value)->text(), QStringLiteral("95.00"));
    EXPECT_EQ(grid->item(1, AlarmListView::Caption)->text(), QStringLiteral("Speed"));
    EXPECT_EQ(grid->item(1, AlarmListView::State)->text(), QStringLiteral("Active, unacknowledged"));

    const auto select = [&](int row) {
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    select(1);
    QApplication::setActiveWindow(list);
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    QTest::keyClick(list->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(alarms().line(0).State, AlarmState::ActiveAcknowledged);
    EXPECT_EQ(alarms().line(1).State, AlarmState::ActiveUnacknowledged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->item(1, AlarmListView::AcknowledgedBy)->text().isEmpty(); }, 2000));
    EXPECT_EQ(grid->item(1, AlarmListView::AcknowledgedBy)->text(), QStringLiteral("anna"));

    select(0);
    list->ShelveMenu->actions().at(1)->trigger(); // 1 h
    EXPECT_TRUE(alarms().line(1).Shelved);
    EXPECT_EQ(alarms().line(1).ShelvedUntilMs, ms + 3600 * 1000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return grid->item(1, AlarmListView::State)->text().startsWith(QStringLiteral("Shelved")); },
                        2000));
    EXPECT_EQ(grid->item(1, AlarmListView::State)->text(), QStringLiteral("Shelved by anna, 60 min left"));
    EXPECT_FALSE(frmMain->AlarmBannerLabel->text().contains(QStringLiteral("Temp")));

    list->AlarmTabs->setCurrentIndex(1);
    const int all = list->HistoryGrid->rowCount();
    EXPECT_EQ(all, int(alarms().history().size()));
    QTest::keyClicks(list->HistoryCaptionEdit, QStringLiteral("speed"));
    EXPECT_EQ(list->HistoryGrid->rowCount(), 2); // activated, acknowledged
    EXPECT_EQ(list->HistoryGrid->item(0, AlarmListView::HEvent)->text(), QStringLiteral("Acknowledged"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alarms.csv"));
    ModalRunner::setRunner([&](QDialog *d) {
        auto *files = qobject_cast<QFileDialog *>(d);
        if (!files)
            return false;
        files->selectFile(path);
        return true;
    });
    list->ExportButton->click();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4); // the header, two rows, the end
    EXPECT_TRUE(lines[0].startsWith("Time,Line,Caption,Event"));
    EXPECT_TRUE(lines[1].contains(",Speed,Activated,"));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(AlarmBanner, TheLineUnderThePopUpMenuIsShelvedAndUnshelvedThere)
{
    withAlarmLimits(1, 90);
    receive(QStringLiteral("Temp"), QStringLiteral("95"));
    const QPoint at = line(2)->mapToGlobal(line(2)->rect().center());
    QContextMenuEvent event(QContextMenuEvent::Mouse, frmMain->mapFromGlobal(at), at);
    QApplication::sendEvent(frmMain, &event);
    ASSERT_TRUE(frmMain->PopUpShelveMenu->menuAction()->isVisible());
    EXPECT_EQ(frmMain->PopUpShelveMenu->title(), QStringLiteral("Shelve Temp"));
    EXPECT_FALSE(frmMain->PopUpUnshelve->isVisible());
    frmMain->PopUpShelveMenu->actions().first()->trigger(); // 15 min
    frmMain->MainPopupMenu->hide();
    EXPECT_TRUE(alarms().line(1).Shelved);
    EXPECT_FALSE(frmMain->AlarmBanner->isVisible());
    EXPECT_FALSE(framed(2));

    QApplication::sendEvent(frmMain, &event);
    ASSERT_TRUE(frmMain->PopUpUnshelve->isVisible());
    frmMain->PopUpUnshelve->trigger();
    frmMain->MainPopupMenu->hide();
    EXPECT_FALSE(alarms().line(1).Shelved);
    EXPECT_EQ(alarms().line(1).State, AlarmState::ActiveUnacknowledged);
    EXPECT_TRUE(frmMain->AlarmBanner->isVisible());
}

// A notice goes out for an alarm that enters while the window is hidden or
// minimised and the option is on, and for nothing else.
TEST_F(AlarmBanner, ANotificationGoesOutOnlyForAnAlarmEnteringWhileTheWindowIsAway)
{
    withAlarmLimits(1, 90);
    QList<AlarmNotice> sent;
    frmMain->notifier()->setSender([&](const AlarmNotice &n) { sent.append(n); });
    receive(QStringLiteral("Temp"), QStringLiteral("95")); // option off
    receive(QStringLiteral("Temp"), QStringLiteral("20"));
    frmMain->hide();
    receive(QStringLiteral("Temp"), QStringLiteral("95"));
    EXPECT_TRUE(sent.isEmpty());

    dialog()->LimitsPage->NotifyAlarmsCheck->click();
    ASSERT_TRUE(alarms().notify());
    alarms().acknowledgeAll(QStringLiteral("anna"));
    receive(QStringLiteral("Temp"), QStringLiteral("20"));
    receive(QStringLiteral("Temp"), QStringLiteral("95"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Summary, QStringLiteral("Alarm: Temp"));
    EXPECT_TRUE(sent[0].Body.startsWith(QStringLiteral("95.00 at "))) << sent[0].Body.toStdString();
    EXPECT_TRUE(sent[0].Critical);

    frmMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    alarms().acknowledgeAll(QStringLiteral("anna"));
    receive(QStringLiteral("Temp"), QStringLiteral("20"));
    receive(QStringLiteral("Temp"), QStringLiteral("95"));
    EXPECT_EQ(sent.size(), 1);
}

} // namespace
