// Value lines in the real program: a panel at its maximum of 1,000 lines answers
// by caption, and a line's stored configuration is what the line starts with.
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// lines value lines; captions Line1..Line<captions> in the grid; extra: more sections of the root.
QByteArray panelConfiguration(quint16 port, int lines, int captions, const QByteArray &extra)
{
    PanelConfig config;
    config.lines(lines).okResponses(true).autoSave(false).listenPort(port).emptyCaptions();
    for (int n = 1; n <= captions; ++n)
        config.caption(QStringLiteral("Line%1").arg(n), QStringLiteral("bar"));
    return config.format(QStringLiteral("Line1000"), QStringLiteral("%.1f")).section(extra).toArx();
}

class LinesE2E : public ::testing::Test
{
protected:
    void start(int lines, int captions, const QByteArray &extra = {})
    {
        ASSERT_TRUE(FDir.isValid());
        port = freeLoopbackPort();
        const QString file = FDir.filePath(QStringLiteral("lines.arx"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(panelConfiguration(port, lines, captions, extra));
        f.close();
        orvane.start({file});
        ASSERT_TRUE(orvane.running());
        ASSERT_TRUE(client.connectTo(port));
    }

    void TearDown() override
    {
        if (orvane.running()) {
            EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
        }
    }

    std::optional<QString> ask(const QString &packet)
    {
        client.send(packet);
        return client.readLine(20000);
    }

    static std::optional<QString> line(const char *text) { return QString::fromUtf8(text); }

    quint16 port = 0;
    OrvaneProcess orvane;
    LineClient client;

private:
    QTemporaryDir FDir;
};

TEST_F(LinesE2E, AThousandLinesAnswerByCaptionWithTheirOwnFormats)
{
    start(1000, 1000);
    EXPECT_EQ(ask(QStringLiteral("SetValue;line1000=2.5;LINE1=7;Line1001=1")),
              line("SetValueResponse;line1000=OK;LINE1=OK;Line1001=Error;"));
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=Line1000;Value=Line1;Value=Line500")),
              line("GetValueResponse;Line1000=2.5;Line1=  7.00;Line500=-;"));
}

TEST_F(LinesE2E, ALineStartsWithItsStoredConfiguration)
{
    // Two lines, no captions in the grid: line 2's caption and format are its own.
    start(2, 0,
          "  <ARX name=\"Numira2\">\r\n"
          "    <ARX name=\"Numira\">\r\n"
          "      <NTP_TXT name=\"CaptionString\" value=\"Pressure\"/>\r\n"
          "      <NTP_TXT name=\"FormatString\" value=\"%.3f\"/>\r\n"
          "    </ARX>\r\n"
          "  </ARX>\r\n");
    EXPECT_EQ(ask(QStringLiteral("SetValue;pressure=4")), line("SetValueResponse;pressure=OK;"));
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=Pressure")), line("GetValueResponse;Pressure=4.000;"));
}

} // namespace
