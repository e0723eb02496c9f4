#pragma once
// A plain TCP client for tests, driven by the test thread's event loop so the
// server under test keeps running while it waits.
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <QTest>

class LoopbackClient
{
public:
    static constexpr int WaitMs = 20000;

    explicit LoopbackClient(quint16 port, const QHostAddress &host = QHostAddress(QHostAddress::LocalHost))
    {
        socket.connectToHost(host, port);
    }
    // From a loopback address of its own (127.0.0.2, say), which a test may treat as another computer.
    LoopbackClient(quint16 port, const QHostAddress &host, const QHostAddress &from)
    {
        socket.bind(from, 0);
        socket.connectToHost(host, port);
    }
    bool waitConnected()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, WaitMs);
    }
    bool waitDisconnected()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, WaitMs);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Waits for count more lines (without their LF); fewer when they do not come.
    QList<QByteArray> lines(int count, int waitMs = WaitMs)
    {
        (void)QTest::qWaitFor(
            [&] {
                buffer += socket.readAll();
                return buffer.count('\n') >= count;
            },
            waitMs);
        QList<QByteArray> out;
        while (out.size() < count) {
            const qsizetype lf = buffer.indexOf('\n');
            if (lf < 0)
                break;
            out.append(buffer.left(lf));
            buffer.remove(0, lf + 1);
        }
        return out;
    }
    QString station() const { return QStringLiteral("127.0.0.1:%1").arg(socket.localPort()); }

    QTcpSocket socket;
    QByteArray buffer;
};
