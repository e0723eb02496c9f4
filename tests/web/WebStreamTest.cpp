// The stream's frames over loopback WebSockets: what each client is sent, and
// when, as clients join between changes and the panel's shape changes.
#include "WebStream.h"

#include "PanelModel.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <map>
#include <memory>

namespace {

constexpr int WaitMs = 10000;

// A client, and its server side until the stream takes it.
struct Watcher
{
    std::unique_ptr<QWebSocket> client = std::make_unique<QWebSocket>();
    std::unique_ptr<QWebSocket> served;
    // The socket under served.
    QTcpSocket *transport = nullptr;
    QList<QJsonObject> messages;

    QString type(qsizetype i) const { return messages.value(i).value(QStringLiteral("type")).toString(); }
    // Caption to text of message i's lines; a line that is there twice fails.
    std::map<QString, QString> lines(qsizetype i) const
    {
        std::map<QString, QString> out;
        const QJsonObject m = messages.value(i);
        const QJsonArray list =
            m.contains(QStringLiteral("panel"))
                ? m.value(QStringLiteral("panel")).toObject().value(QStringLiteral("lines")).toArray()
                : m.value(QStringLiteral("lines")).toArray();
        for (const QJsonValue &v : list) {
            const QString caption = v.toObject().value(QStringLiteral("caption")).toString();
            EXPECT_EQ(out.count(caption), 0u) << "line " << caption.toStdString() << " twice in message " << i;
            out[caption] = v.toObject().value(QStringLiteral("text")).toString();
        }
        return out;
    }
};

using Lines = std::map<QString, QString>;

class WebStreamFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setLineCount(4);
        for (int i = 0; i < 4; ++i)
            model.setLine(i, PanelLine{QStringLiteral("L%1").arg(i + 1), QString(), QStringLiteral("%s"),
                                       QStringLiteral("-"), clNone, true});
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    }

    std::unique_ptr<Watcher> connectWatcher()
    {
        auto w = std::make_unique<Watcher>();
        Watcher *raw = w.get();
        QObject::connect(w->client.get(), &QWebSocket::textMessageReceived, w->client.get(), [raw](const QString &text) {
            raw->messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        w->client->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, WaitMs));
        w->served.reset(server.nextPendingConnection());
        if (w->served)
            w->served->setParent(nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->client->state() == QAbstractSocket::ConnectedState; }, WaitMs));
        for (QTcpSocket *socket : server.findChildren<QTcpSocket *>()) {
            if (socket->peerPort() == w->client->localPort())
                w->transport = socket;
        }
        EXPECT_NE(w->transport, nullptr);
        return w;
    }
    // Waits until each watcher has count messages, then a few frames more for
    // any that should not come.
    static void settle(std::initializer_list<std::pair<const Watcher *, int>> counts)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto &[w, n] : counts) {
                    if (w->messages.size() < n)
                        return false;
                }
                return true;
            },
            WaitMs));
        QTest::qWait(4 * WebStream::FrameMs);
        for (const auto &[w, n] : counts)
            EXPECT_EQ(w->messages.size(), n);
    }

    PanelModel model;
    QWebSocketServer server{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
    WebStream stream{model};
};

TEST_F(WebStreamFrames, EachClientGetsEveryLineChangedSinceWhatItWasSentOnce)
{
    auto early = connectWatcher();
    auto late = connectWatcher();
    ASSERT_TRUE(early->served && late->served);
    ASSERT_TRUE(stream.add(std::move(early->served), early->transport));
    settle({{early.get(), 1}});
    EXPECT_EQ(early->type(0), QStringLiteral("snapshot"));

    // All within one frame: the loop does not turn between them.
    model.setText(0, QStringLiteral("a1"));
    model.setText(2, QStringLiteral("c1"));
    model.setText(0, QStringLiteral("a2"));
    ASSERT_TRUE(stream.add(std::move(late->served), late->transport));
    model.setText(1, QStringLiteral("b1"));
    model.setText(0, QStringLiteral("a3"));
    settle({{early.get(), 2}, {late.get(), 2}});
    EXPECT_EQ(late->type(0), QStringLiteral("snapshot"));
    EXPECT_EQ(late->lines(0), (Lines{{QStringLiteral("L1"), QStringLiteral("a2")},
                                     {QStringLiteral("L2"), QStringLiteral("-")},
                                     {QStringLiteral("L3"), QStringLiteral("c1")},
                                     {QStringLiteral("L4"), QStringLiteral("-")}}));
    EXPECT_EQ(early->type(1), QStringLiteral("lines"));
    EXPECT_EQ(early->lines(1), (Lines{{QStringLiteral("L1"), QStringLiteral("a3")},
                                      {QStringLiteral("L2"), QStringLiteral("b1")},
                                      {QStringLiteral("L3"), QStringLiteral("c1")}}));
    // What its snapshot held is not sent again; what changed after it is.
    EXPECT_EQ(late->lines(1),
              (Lines{{QStringLiteral("L1"), QStringLiteral("a3")}, {QStringLiteral("L2"), QStringLiteral("b1")}}));

    // The next frame holds only its own change, for both.
    model.setText(3, QStringLiteral("d1"));
    settle({{early.get(), 3}, {late.get(), 3}});
    for (const Watcher *w : {early.get(), late.get()})
        EXPECT_EQ(w->lines(2), (Lines{{QStringLiteral("L4"), QStringLiteral("d1")}}));

    // A change of shape: the snapshot, holding the line changed in its frame, and no lines message beside it.
    model.setText(1, QStringLiteral("b2"));
    model.setTitle(QStringLiteral("Stand"));
    model.setText(2, QStringLiteral("c2"));
    settle({{early.get(), 4}, {late.get(), 4}});
    for (const Watcher *w : {early.get(), late.get()}) {
        EXPECT_EQ(w->type(3), QStringLiteral("snapshot"));
        EXPECT_EQ(w->lines(3).at(QStringLiteral("L2")), QStringLiteral("b2"));
        EXPECT_EQ(w->lines(3).at(QStringLiteral("L3")), QStringLiteral("c2"));
    }
    model.setText(0, QStringLiteral("a4"));
    settle({{early.get(), 5}, {late.get(), 5}});
    for (const Watcher *w : {early.get(), late.get()})
        EXPECT_EQ(w->lines(4), (Lines{{QStringLiteral("L1"), QStringLiteral("a4")}}));

    // Once every client went the stream's sending stops; the next client starts it again.
    early->client->close();
    late->client->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.clientCount() == 0; }, WaitMs));
    auto next = connectWatcher();
    ASSERT_TRUE(next->served);
    ASSERT_TRUE(stream.add(std::move(next->served), next->transport));
    settle({{next.get(), 1}});
    EXPECT_EQ(next->lines(0).at(QStringLiteral("L1")), QStringLiteral("a4"));
    model.setText(3, QStringLiteral("d2"));
    settle({{next.get(), 2}});
    EXPECT_EQ(next->lines(1), (Lines{{QStringLiteral("L4"), QStringLiteral("d2")}}));
}

} // namespace
