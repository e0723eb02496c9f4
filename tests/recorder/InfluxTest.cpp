// The InfluxDB writer without a server of its own kind: the line protocol's
// escaping, the buffer file (its bound, a restart, the order, a torn tail), and
// the writer against a loopback HTTP server that answers as it is told.
#include "InfluxBuffer.h"
#include "InfluxLine.h"
#include "InfluxWriter.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

TEST(InfluxLineTest, NamesAndStringsAreEscapedAsTheProtocolReadsThem)
{
    struct Case
    {
        const char16_t *text;
        const char *name;
        const char *quoted;
    };
    const Case cases[] = {
        {u"Speed", "Speed", R"("Speed")"},
        {u"a b,c=d", R"(a\ b\,c\=d)", R"("a b,c=d")"},
        {u"say \"hi\"", R"(say\ "hi")", R"("say \"hi\"")"},
        // A backslash the protocol keeps literally stays; at the end or before a
        // character it escapes it cannot be written, and becomes a slash.
        {u"C:\\temp", R"(C:\temp)", R"("C:\\temp")"},
        {u"ends\\", "ends/", R"("ends\\")"},
        {u"a\\ b", R"(a/\ b)", R"("a\\ b")"},
        {u"two\nlines\r", R"(two\ lines\ )", "\"two\nlines\r\""},
        {u"Grüße °C",
         "Gr\xc3\xbc\xc3\x9f"
         "e\\ \xc2\xb0"
         "C",
         "\"Gr\xc3\xbc\xc3\x9f"
         "e \xc2\xb0"
         "C\""},
        {u"", "", R"("")"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(InfluxLine::name(text), QByteArray(c.name));
        EXPECT_EQ(InfluxLine::quoted(text), QByteArray(c.quoted));
    }
}

TEST(InfluxLineTest, ASampleAndAnEventAreOnePointEach)
{
    RecordedSample s;
    s.position = 2;
    s.state = 4;
    s.caption = QStringLiteral("Oil temp");
    s.unit = QStringLiteral("°C");
    EXPECT_EQ(InfluxLine::sample(u"plant 1", s, QStringLiteral(" 95.5"), 95.5, 1700000000123456),
              QByteArray("plant\\ 1,line=3,caption=Oil\\ temp,unit=\xc2\xb0"
                         "C value=95.5,text=\" 95.5\",state=4i "
                         "1700000000123456"));
    // No unit, no number: neither tag nor field (the protocol takes no empty tag).
    s.unit.clear();
    EXPECT_EQ(InfluxLine::sample(u"m", s, QStringLiteral("open"), std::nullopt, 5),
              QByteArray(R"(m,line=3,caption=Oil\ temp text="open",state=4i 5)"));
    EXPECT_EQ(InfluxLine::sample(u"m", s, QStringLiteral("inf"), qInf(), 5),
              QByteArray(R"(m,line=3,caption=Oil\ temp text="inf",state=4i 5)"));
    EXPECT_EQ(InfluxLine::event(u"m", {7, QStringLiteral("mark"), QStringLiteral("valve \"A\" open")}, 7),
              QByteArray(R"(m_events,kind=mark text="valve \"A\" open" 7)"));
}

// Chunks of n points named "<tag>.<i>".
QByteArray chunk(const char *tag, int n)
{
    QByteArray lines;
    for (int i = 0; i < n; ++i)
        lines += QByteArray(tag) + '.' + QByteArray::number(i) + '\n';
    return lines;
}

TEST(InfluxBufferTest, KeepsItsOrderAcrossARestartAndDropsTheOldestWhenFull)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.influx-buffer"));
    const qint64 one = InfluxBuffer::ChunkHeaderBytes + chunk("a", 10).size();
    {
        InfluxBuffer b;
        ASSERT_FALSE(b.open(path, 3 * one));
        for (const char *tag : {"a", "b", "c"})
            ASSERT_TRUE(b.append(chunk(tag, 10), 10));
        EXPECT_EQ(b.points(), 30);
        const InfluxBuffer::Front f = b.front(15, 1 << 20);
        // Whole chunks only, as many as fit.
        EXPECT_EQ(f.chunks, 1);
        EXPECT_EQ(f.lines, chunk("a", 10));
        ASSERT_TRUE(b.pop(f.chunks));
        EXPECT_EQ(b.points(), 20);
    }
    {
        // Sent stays sent after a restart; a chunk beyond the bound drops the oldest.
        InfluxBuffer b;
        ASSERT_FALSE(b.open(path, 3 * one));
        EXPECT_EQ(b.points(), 20);
        ASSERT_TRUE(b.append(chunk("d", 10), 10));
        ASSERT_TRUE(b.append(chunk("e", 10), 10));
        EXPECT_EQ(b.dropped(), 10);
        EXPECT_LE(b.bytes(), b.maxBytes());
        EXPECT_EQ(b.front(100, 1 << 20).lines, chunk("c", 10) + chunk("d", 10) + chunk("e", 10));
        // A byte bound holds the request to the chunks that fit, one at the least.
        EXPECT_EQ(b.front(100, one).chunks, 1);
    }
    {
        InfluxBuffer b;
        ASSERT_FALSE(b.open(path, 3 * one));
        EXPECT_EQ(b.points(), 30);
        EXPECT_EQ(b.front(100, 1 << 20).lines, chunk("c", 10) + chunk("d", 10) + chunk("e", 10));
        // Chunks on their way to the server that a full buffer drops meanwhile
        // are not taken twice: what the server took is popped, nothing newer.
        const InfluxBuffer::Front sending = b.front(20, 1 << 20);
        ASSERT_EQ(sending.chunks, 2);
        ASSERT_TRUE(b.append(chunk("f", 10), 10));
        EXPECT_EQ(b.dropped(), 10);
        ASSERT_TRUE(b.pop(sending.chunks));
        EXPECT_EQ(b.front(100, 1 << 20).lines, chunk("e", 10) + chunk("f", 10));
        ASSERT_TRUE(b.pop(2));
        EXPECT_EQ(b.points(), 0);
    }
    // Everything sent: the file is its header again.
    EXPECT_EQ(QFileInfo(path).size(), InfluxBuffer::HeaderBytes);
}

TEST(InfluxBufferTest, StaysWithinItsBoundOverManyRoundsAndKeepsTheNewest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.influx-buffer"));
    const qint64 bound = 16 * 1024;
    auto buffer = std::make_unique<InfluxBuffer>();
    InfluxBuffer &b = *buffer;
    ASSERT_FALSE(b.open(path, bound));
    qint64 appended = 0;
    for (int round = 0; round < 400; ++round) {
        const QByteArray tag = "r" + QByteArray::number(round);
        ASSERT_TRUE(b.append(chunk(tag.constData(), 20), 20));
        appended += 20;
        // Every third round the server takes the oldest chunk.
        if (round % 3 == 0) {
            ASSERT_EQ(b.front(20, 1 << 20).chunks, 1);
            ASSERT_TRUE(b.pop(1));
        }
        ASSERT_LE(b.bytes(), bound);
        ASSERT_LE(QFileInfo(path).size(), InfluxBuffer::HeaderBytes + bound + bound / 4 + 1024) << round;
    }
    EXPECT_GT(b.dropped(), 0);
    const QByteArray all = b.front(1 << 30, 1 << 30).lines;
    EXPECT_TRUE(all.endsWith(chunk("r399", 20)));
    EXPECT_EQ(b.points() + b.dropped(), appended - 134 * 20);
    buffer = std::make_unique<InfluxBuffer>();
    ASSERT_FALSE(buffer->open(path, bound));
    EXPECT_EQ(buffer->front(1 << 30, 1 << 30).lines, all);
}

TEST(InfluxBufferTest, ATornTailIsCutAndAnotherFileIsLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.influx-buffer"));
    {
        InfluxBuffer b;
        ASSERT_FALSE(b.open(path));
        ASSERT_TRUE(b.append(chunk("a", 5), 5));
        ASSERT_TRUE(b.append(chunk("b", 5), 5));
    }
    // A crash in the middle of the second chunk's write.
    const qint64 whole = QFileInfo(path).size();
    ASSERT_TRUE(QFile::resize(path, whole - 7));
    {
        InfluxBuffer b;
        ASSERT_FALSE(b.open(path));
        EXPECT_EQ(b.points(), 5);
        EXPECT_EQ(b.front(100, 1 << 20).lines, chunk("a", 5));
        ASSERT_TRUE(b.append(chunk("c", 5), 5));
        EXPECT_EQ(b.front(100, 1 << 20).lines, chunk("a", 5) + chunk("c", 5));
    }
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray text = QByteArray("my notes, not a buffer\n").repeated(10);
    f.write(text);
    f.close();
    InfluxBuffer other;
    const std::optional<QString> problem = other.open(notes);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains(QStringLiteral("not a buffer"))) << problem->toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);
}

// A loopback HTTP server that answers each request with the next status of its
// script (204 once the script ends; 0: no answer at all, a server that hangs)
// and keeps the bodies of the requests.
class ScriptedServer
{
public:
    explicit ScriptedServer(std::deque<int> script)
        : FScript(std::move(script))
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
            while (QTcpSocket *socket = FServer.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/base/").arg(FServer.serverPort()); }

    struct Request
    {
        QByteArray head;
        QByteArray body;
        int answer = 0;
    };
    std::vector<Request> requests;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &in = FIn[socket];
        in += socket->readAll();
        const qsizetype end = in.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = in.left(end);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (in.size() < end + 4 + length)
            return;
        const int code = FScript.empty() ? 204 : FScript.front();
        if (!FScript.empty())
            FScript.pop_front();
        requests.push_back({head, in.mid(end + 4, length), code});
        FIn.erase(socket);
        if (code == 0)
            return;
        const QByteArray body = code == 204 ? QByteArray() : QByteArray(R"({"error":"told to"})");
        socket->write("HTTP/1.1 " + QByteArray::number(code) + " X\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer FServer;
    std::deque<int> FScript;
    std::map<QTcpSocket *, QByteArray> FIn;
};

TEST(InfluxWriterTest, RetriesWhatMaySucceedDropsWhatNeverWillAndKeepsTheOrder)
{
    QTemporaryDir dir;
    // Down three times (a server that hangs, a 503, a 404 for a database still
    // to come), then a batch with a bad line, then up.
    ScriptedServer server({0, 503, 404, 204, 400});
    InfluxWriter::Options o;
    o.target = {server.url(), QStringLiteral("plant db"), QStringLiteral("ann"), QStringLiteral("s3cret"),
                {},           QStringLiteral("m")};
    o.bufferPath = dir.filePath(QStringLiteral("r.influx-buffer"));
    o.flushMs = 20;
    o.firstRetryMs = 20;
    o.maxRetryMs = 80;
    o.timeoutMs = 1000;
    std::vector<std::pair<bool, QString>> logged;
    std::mutex logMutex;
    auto writer = std::make_unique<InfluxWriter>(o, [&](bool error, const QString &text) {
        std::lock_guard lock(logMutex);
        logged.emplace_back(error, text);
    });
    const auto push = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            RecordedSample s;
            s.time = 1000 + i / 2; // two values a microsecond: the second gets the next one
            s.caption = QStringLiteral("Speed");
            s.value = QString::number(i);
            writer->queue().push(s);
        }
    };
    const auto waitFor = [&](size_t requests) {
        return QTest::qWaitFor([&] { return server.requests.size() >= requests; }, 10000);
    };
    push(0, 10);
    ASSERT_TRUE(waitFor(4));
    push(10, 20);
    ASSERT_TRUE(waitFor(5));
    push(20, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer->status().sent == 20 && writer->status().buffered == 0; }, 10000));
    const InfluxWriter::Status status = writer->status();
    EXPECT_EQ(status.rejected, 10);
    EXPECT_FALSE(status.failing);
    writer.reset();

    // The first batch until it was taken, the same each time; then the one refused.
    ASSERT_GE(server.requests.size(), 6u);
    for (int i : {0, 1, 2})
        EXPECT_EQ(server.requests[i].body, server.requests[3].body);
    const QByteArray &head = server.requests[0].head;
    EXPECT_TRUE(head.startsWith("POST /base/write?db=plant%20db&precision=u HTTP/1.1")) << head.constData();
    EXPECT_TRUE(head.contains("Authorization: Basic " + QByteArray("ann:s3cret").toBase64())) << head.constData();
    QByteArray taken;
    for (const ScriptedServer::Request &r : server.requests) {
        if (r.answer == 204)
            taken += r.body;
    }
    QByteArray expected;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29})
        expected += "m,line=1,caption=Speed value=" + QByteArray::number(i) + ",text=\"" + QByteArray::number(i)
                    + "\",state=0i " + QByteArray::number(1000 + i) + '\n';
    EXPECT_EQ(taken, expected);
    // One message down, one back up, one for the batch dropped.
    std::lock_guard lock(logMutex);
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_TRUE(logged[0].first);
    EXPECT_TRUE(logged[0].second.contains(QStringLiteral("takes no points"))) << logged[0].second.toStdString();
    EXPECT_FALSE(logged[1].first);
    EXPECT_TRUE(logged[2].second.contains(QStringLiteral("refused 10 points"))) << logged[2].second.toStdString();
}

TEST(InfluxWriterTest, ARequestHoldsAtMostItsPointsAndItsBytes)
{
    struct Case
    {
        int points;
        int valueLength;
    };
    // Many short points (bound by the count), fewer long ones (bound by the bytes).
    const Case cases[] = {{12000, 1}, {3000, 1000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.valueLength);
        QTemporaryDir dir;
        ScriptedServer server({});
        InfluxWriter::Options o;
        o.target = {server.url(), QStringLiteral("plant"), {}, {}, {}, QStringLiteral("m")};
        o.bufferPath = dir.filePath(QStringLiteral("r.influx-buffer"));
        o.flushMs = 20;
        InfluxWriter writer(o, [](bool, const QString &) {});
        for (int i = 0; i < c.points; ++i) {
            RecordedSample s;
            s.time = i;
            s.value = QString(c.valueLength, u'x');
            writer.queue().push(s);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return writer.status().sent == c.points; }, 30000)) << writer.status().sent;
        for (const ScriptedServer::Request &r : server.requests) {
            EXPECT_LE(r.body.count('\n'), InfluxWriter::MaxPoints);
            EXPECT_LE(r.body.size(), InfluxWriter::MaxRequestBytes);
        }
        EXPECT_GE(server.requests.size(), size_t(c.points) * (c.valueLength + 30) / InfluxWriter::MaxRequestBytes);
    }
}

} // namespace
