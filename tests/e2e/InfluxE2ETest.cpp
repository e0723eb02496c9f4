// The recorder's InfluxDB writer in the real headless panel against Debian's real
// influxd, on loopback only: samples arrive while both run; samples sent while
// the server is down wait in the buffer beside the recording, through a restart
// of the panel too, and arrive in order, none lost, once the server is back.
#include "OrvaneProcess.h"
#include "PanelConfig.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <optional>

namespace {

// An influxd of the test's own: every listener on 127.0.0.1 at ports picked for
// it, reporting and every other input off, its meta, data and WAL in a folder of its own.
class InfluxServer
{
public:
    // The folder must exist before this runs, since opening the config file creates no
    // directories. Both ports are picked once, so url() stays the same through every stop and
    // start, and a panel started earlier can find the server again. A config that can't be written
    // isn't reported here.
    explicit InfluxServer(const QString &folder)
        : FFolder(folder)
        , FHttpPort(freeLoopbackPort())
        , FRpcPort(freeLoopbackPort())
    {
        // Each arg() fills the lowest-numbered marker left, wherever it stands in the text: the
        // folder goes to all three %1, then the RPC port to %2 and the HTTP port to %3. The order
        // of the calls must follow the numbers.
        const QString config = QStringLiteral(R"(reporting-enabled = false
bind-address = "127.0.0.1:%2"
[meta]
  dir = "%1/meta"
[data]
  dir = "%1/data"
  wal-dir = "%1/wal"
  query-log-enabled = false
[http]
  enabled = true
  bind-address = "127.0.0.1:%3"
  log-enabled = false
[monitor]
  store-enabled = false
[subscriber]
  enabled = false
[continuous_queries]
  enabled = false
[[graphite]]
  enabled = false
[[collectd]]
  enabled = false
[[opentsdb]]
  enabled = false
[[udp]]
  enabled = false
)")
                                   .arg(folder)
                                   .arg(FRpcPort)
                                   .arg(FHttpPort);
        QFile f(configFile());
        if (f.open(QIODevice::WriteOnly))
            f.write(config.toUtf8());
    }
    ~InfluxServer() { stop(); }

    static QString binary() { return QStandardPaths::findExecutable(QStringLiteral("influxd")); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(FHttpPort); }
    QString configFile() const { return FFolder + QStringLiteral("/influxdb.conf"); }

    // Starts it and waits until it answers a ping.
    bool start()
    {
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        // Append keeps the log of an earlier run when the server is started a second time. With
        // the channels merged, error output lands there too.
        FProcess.setStandardOutputFile(FFolder + QStringLiteral("/influxd.log"), QIODevice::Append);
        FProcess.start(binary(), {QStringLiteral("-config"), configFile()});
        if (!FProcess.waitForStarted(10000))
            return false;
        QElapsedTimer t;
        t.start();
        // The loop also ends when the process exits, so a server that fails at startup doesn't
        // cost the full 30 seconds. While nothing listens yet, request() gives status 0 and the
        // loop tries again; 204 is the ping's success status.
        while (t.elapsed() < 30000 && FProcess.state() == QProcess::Running) {
            if (request(QStringLiteral("/ping"), {}, false).first == 204)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    void stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        // A polite end comes first so that the server can close its files; killing is the fallback
        // after 20 seconds. Either way the process is waited for, which lets start() use the same
        // QProcess again.
        FProcess.terminate();
        if (!FProcess.waitForFinished(20000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    // The status and body of a GET (or a POST) to path with the query's items.
    std::pair<int, QByteArray> request(const QString &path, const QList<std::pair<QString, QString>> &items, bool post)
    {
        // The items travel in the URL for a POST as well, whose body stays empty.
        QUrl u(url() + path);
        QUrlQuery q;
        for (const auto &[key, value] : items)
            q.addQueryItem(key, value);
        u.setQuery(q);
        QNetworkRequest r(u);
        r.setTransferTimeout(10000);
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = post ? FNetwork.post(r, QByteArray()) : FNetwork.get(r);
        // The network manager works through events, so a local loop runs until the reply finishes.
        // The timer is longer than the 10-second transfer timeout and is only a second barrier
        // against hanging.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
        // Without an HTTP response the attribute is unset and becomes 0, which no caller takes for
        // success.
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return {code, body};
    }

    // The rows of a query's first series, each its columns' values.
    QList<QJsonArray> select(const QString &database, const QString &statement)
    {
        // With epoch=u the time column comes back as a number of microseconds instead of a date
        // text. InfluxDB puts time first in each row, so the first selected field is at index 1.
        const auto [code, body] = request(QStringLiteral("/query"),
                                          {{QStringLiteral("db"), database},
                                           {QStringLiteral("epoch"), QStringLiteral("u")},
                                           {QStringLiteral("q"), statement}},
                                          false);
        QList<QJsonArray> rows;
        // A failed query looks like one without rows; callers that poll simply ask again.
        if (code != 200)
            return rows;
        // A query that matches nothing has no "series" key; the lookup then yields an empty array
        // and no rows.
        const QJsonArray series =
            QJsonDocument::fromJson(body)[QLatin1String("results")][0][QLatin1String("series")].toArray();
        for (const QJsonValue &s : series) {
            for (const QJsonValue &row : s[QStringLiteral("values")].toArray())
                rows << row.toArray();
        }
        return rows;
    }

private:
    QString FFolder;
    quint16 FHttpPort;
    quint16 FRpcPort;
    QProcess FProcess;
    QNetworkAccessManager FNetwork;
};

// Called before each panel start, it replaces the whole file, so a second run can have another
// port. The space in the measurement and the comma, space and equals sign in Load's unit are
// separators in InfluxDB's line protocol, so they must be escaped to come back unchanged.
bool writePanel(const QString &file, quint16 port, const QString &influxUrl)
{
    const QByteArray recorder = "  <ARX name=\"Recorder\">\r\n"
                                "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                                "    <NTP_BOOL name=\"InfluxEnabled\" value=\"true\"/>\r\n"
                                "    <NTP_TXT name=\"InfluxUrl\" value=\""
                                + influxUrl.toUtf8()
                                + "\"/>\r\n"
                                  "    <NTP_TXT name=\"InfluxDatabase\" value=\"plant\"/>\r\n"
                                  "    <NTP_TXT name=\"InfluxMeasurement\" value=\"stand 3\"/>\r\n"
                                  "  </ARX>\r\n";
    const QByteArray text = PanelConfig()
                                .lines(2)
                                .confirmClose(false)
                                .autoSave(false)
                                .okResponses(false)
                                .unknownResponses(true)
                                .listenPort(port)
                                .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
                                .caption(QStringLiteral("Load"), QStringLiteral("per cent, oil=1"))
                                .section(recorder)
                                .toArx();
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Speed=from..to-1 over one connection, each value once.
void sendSpeeds(LineClient &client, int from, int to)
{
    // The end is exclusive: 300 to 600 sends 300 through 599. All lines go out in one write, as a
    // burst.
    QByteArray chunk;
    for (int i = from; i < to; ++i)
        chunk += "SetValue;Speed=" + QByteArray::number(i) + "\n";
    client.sendRaw(chunk);
}

// Speed counts up without gaps over three stretches: 0 to 299 with the server up, 300 to 599 with
// it down, 600 to 799 from a second panel before the server returns. A lost, doubled or misplaced
// sample therefore shows as a difference from the plain count.
TEST(InfluxE2E, SamplesArriveAndWhatWaitsOutlivesTheServerAndThePanel)
{
    if (InfluxServer::binary().isEmpty())
        GTEST_SKIP() << "influxd is not installed (Debian package influxdb; scripts/deps.sh installs it)";
    QTemporaryDir dir;
    // The server's constructor writes its config into this folder, so it has to be there first.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("influxd"))));
    InfluxServer server(dir.filePath(QStringLiteral("influxd")));
    ASSERT_TRUE(server.start()) << "influxd did not answer; see its log in " << dir.path().toStdString();
    ASSERT_EQ(server
                  .request(QStringLiteral("/query"), {{QStringLiteral("q"), QStringLiteral("CREATE DATABASE plant")}},
                           true)
                  .first,
              200);

    const QString file = dir.filePath(QStringLiteral("stand.arx"));
    const QString buffer = file + QStringLiteral(".rec.sqlite.influx-buffer");
    // Rows are ordered by sample time, not by arrival. Points of one series with equal timestamps
    // overwrite each other in InfluxDB, so a full count also needs distinct times.
    const auto speeds = [&] {
        QList<int> values;
        for (const QJsonArray &row :
             server.select(QStringLiteral("plant"), QStringLiteral("SELECT value FROM \"stand 3\" WHERE caption = "
                                                                   "'Speed' ORDER BY time")))
            values << row[1].toInt();
        return values;
    };
    // Queries at least once and returns the last result even on timeout, so a failed comparison
    // shows what did arrive.
    const auto waitForSpeeds = [&](int count, int timeoutMs) {
        QList<int> values;
        QElapsedTimer t;
        t.start();
        do {
            values = speeds();
            if (values.size() >= count)
                break;
            QThread::msleep(200);
        } while (t.elapsed() < timeoutMs);
        return values;
    };
    QList<int> expected;
    // The list is shared and only grows, so calls must not ask for fewer values than before: 300,
    // then 800.
    const auto upTo = [&](int n) {
        while (expected.size() < n)
            expected << int(expected.size());
        return expected;
    };

    {
        const quint16 port = freeLoopbackPort();
        ASSERT_TRUE(writePanel(file, port, server.url()));
        OrvaneProcess panel;
        panel.start({QStringLiteral("--headless"), file});
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        sendSpeeds(client, 0, 300);
        client.send(QStringLiteral("SetValue;Load=42.5"));
        client.send(QStringLiteral("Mark;Text=valve \"A\" open, 1=2"));
        // This reads the first line the panel sends back, so it also relies on the SetValue
        // commands before it going unanswered, as okResponses(false) asks.
        EXPECT_EQ(client.readLine(), QStringLiteral("MarkResponse;Text=OK;"));
        EXPECT_EQ(waitForSpeeds(300, 30000), upTo(300));
        const QList<QJsonArray> load =
            server.select(QStringLiteral("plant"),
                          QStringLiteral("SELECT value, text, unit FROM \"stand 3\" WHERE caption = 'Load'"));
        // The row is indexed below, so the test must stop here if it is absent. Columns are time,
        // value, text, unit.
        ASSERT_EQ(load.size(), 1);
        EXPECT_EQ(load[0][1].toDouble(), 42.5);
        EXPECT_EQ(load[0][3].toString(), QStringLiteral("per cent, oil=1"));

        // The server goes; the panel goes on, and what it takes waits on disk.
        server.stop();
        sendSpeeds(client, 300, 600);
        // Sent behind the burst on the same connection, so any answer shows the panel has got
        // through the samples before it.
        client.send(QStringLiteral("GetValue;Speed"));
        EXPECT_TRUE(client.readLine(20000).has_value());
        QElapsedTimer t;
        t.start();
        // A fresh QFileInfo each time avoids a cached size, and a file not there yet counts as 0.
        // The bound is 300 samples at 20 bytes, 6000 bytes.
        while (t.elapsed() < 20000 && QFileInfo(buffer).size() < 300 * 20)
            QThread::msleep(100);
        EXPECT_GE(QFileInfo(buffer).size(), 300 * 20);
        EXPECT_EQ(panel.stopWith(SIGTERM), std::optional<int>(0));
    }
    {
        // The panel again, the server still down: more waits behind what waited.
        const quint16 port = freeLoopbackPort();
        // The port is new but the file path is the same, and the buffer's name derives from it.
        ASSERT_TRUE(writePanel(file, port, server.url()));
        OrvaneProcess panel;
        panel.start({QStringLiteral("--headless"), file});
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        sendSpeeds(client, 600, 800);
        client.send(QStringLiteral("GetValue;Speed"));
        EXPECT_TRUE(client.readLine(20000).has_value());
        QThread::msleep(1500);
        // The same folder and port are used again, so the database and its first 300 samples are
        // still there.
        ASSERT_TRUE(server.start());
        // 300 stored before the stop, 300 buffered by the first panel and 200 by this one.
        EXPECT_EQ(waitForSpeeds(800, 60000), upTo(800));
        // The events too: each run's start and stop, the mark with its text.
        const QList<QJsonArray> marks =
            server.select(QStringLiteral("plant"),
                          QStringLiteral("SELECT text FROM \"stand 3_events\" WHERE kind = 'mark'"));
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks[0][1].toString(), QStringLiteral("valve \"A\" open, 1=2"));
        // Only the first panel has stopped so far, and it did so while the server was down, so its
        // event came through the buffer. The query must precede this panel's own stop.
        EXPECT_EQ(server
                      .select(QStringLiteral("plant"),
                              QStringLiteral("SELECT text FROM \"stand 3_events\" WHERE kind = 'stop'"))
                      .size(),
                  1);
        // Ending the panel before the last query means that anything it sends on its way out is
        // checked too.
        EXPECT_EQ(panel.stopWith(SIGTERM), std::optional<int>(0));
    }
    // Nothing twice, nothing lost.
    EXPECT_EQ(speeds(), upTo(800));
}

} // namespace
