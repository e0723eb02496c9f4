// A recording the real program made, killed in the middle of a flood, read back by
// the desktop: the trend window of the line draws the last hour of it from the file.
#include "FormsFixture.h"
#include "OrvaneProcess.h"

#include "PanelConfig.h"
#include "Recorder.h"
#include "TfrmTrend.h"

#include <QComboBox>
#include <QTest>

#include <csignal>

namespace {

// Adds nothing to FormsFixture; the type of its own gives the test its suite name.
class RecordingReload : public FormsFixture
{
};

TEST_F(RecordingReload, TheTrendWindowDrawsWhatTheKilledProgramRecorded)
{
    const quint16 port = freeLoopbackPort();
    ASSERT_TRUE(PanelConfig()
                    .lines(1)
                    .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
                    .confirmClose(false)
                    .autoSave(false)
                    .listenPort(port)
                    .section("  <ARX name=\"Recorder\">\r\n"
                             "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                             "  </ARX>\r\n")
                    .writeTo(panelFile()));
    {
        // The block ends the client and the process before the forms below open the same panel
        // file.
        OrvaneProcess orvane;
        orvane.start({QStringLiteral("--headless"), panelFile()});
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        // -500 .. 1499 and one 7777; the GetValue's answer says all were taken.
        QByteArray flood;
        for (int i = 0; i < 2000; ++i)
            flood += "SetValue;Speed=" + QByteArray::number(i - 500) + "\n";
        client.sendRaw(flood);
        client.send(QStringLiteral("SetValue;Speed=7777"));
        client.send(QStringLiteral("GetValue;Value=Speed"));
        std::optional<QString> answer;
        // Other replies are read past until the GetValue's arrives. The limit of 2100 leaves room
        // for one line to each of the 2001 SetValue packets before it.
        for (int i = 0; i < 2100 && !(answer && answer->startsWith(QStringLiteral("GetValueResponse"))); ++i)
            answer = client.readLine(20000);
        ASSERT_TRUE(answer && answer->startsWith(QStringLiteral("GetValueResponse;Speed=")));
        // More than a second for the writer, then no goodbye.
        QThread::msleep(1500);
        ::kill(pid_t(orvane.pid()), SIGKILL);
        ASSERT_TRUE(orvane.process().waitForFinished(20000));
    }

    create();
    frmMain->StartTimerTimer();
    TfrmTrend *trend = frmConfiguration->OpenTrendWindow(0);
    ASSERT_NE(trend, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(trend));
    // The item is found by its data, 3,600,000 ms, not by its text; findData gives -1 when there
    // is none.
    const int hour = trend->SpanComboBox->findData(qint64(60 * 60 * 1000));
    ASSERT_GE(hour, 0);
    trend->SpanComboBox->setCurrentIndex(hour);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it.
    Q_EMIT trend->SpanComboBox->activated(hour);
    // The wait also covers the pointer: envelope() is dereferenced from here on.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return trend->showsRecording() && !trend->reading() && trend->envelope(); }, 20000));
    ASSERT_TRUE(trend->envelope()->problem.isEmpty()) << trend->envelope()->problem.toStdString();
    // Both start beyond the recorded values, so the first column with a count replaces them. Empty
    // columns are skipped.
    double low = 1e300, high = -1e300;
    qint64 count = 0;
    for (const EnvelopeColumn &c : trend->envelope()->columns) {
        if (c.count == 0)
            continue;
        low = std::min(low, c.low);
        high = std::max(high, c.high);
        count += c.count;
    }
    EXPECT_EQ(low, -500);
    EXPECT_EQ(high, 7777);
    // 2000 values of the flood and the single 7777: none lost in the kill and none counted twice.
    EXPECT_EQ(count, 2001);
}

} // namespace
