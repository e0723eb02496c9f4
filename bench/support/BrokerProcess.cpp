/*
 * Writes a configuration file, launches mosquitto on it and returns only once a loopback
 * connection to the port succeeds. The caller owns the QProcess and keeps it for as long as the
 * broker is needed.
 */
#include "BrokerProcess.h"

#include "PanelProcess.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

void startBroker(const char *name, QProcess &broker, const QString &dir, quint16 port)
{
    // Only these two directories are searched, not PATH.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty())
        benchFailure(name, "mosquitto is not installed");
    QFile config(QDir(dir).filePath(QStringLiteral("mosquitto.conf")));
    if (!config.open(QIODevice::WriteOnly))
        benchFailure(name, "cannot write the broker's configuration");
    // Small messages leave at once, as the panel's own connections send them.
    config.write("listener " + QByteArray::number(port)
                 + " 127.0.0.1\nallow_anonymous true\npersistence false\nset_tcp_nodelay true\n");
    // Closing flushes the buffered text, so the broker finds the whole file when it starts.
    config.close();
    broker.setStandardOutputFile(QProcess::nullDevice());
    broker.setStandardErrorFile(QProcess::nullDevice());
    endsWithThisProcess(broker);
    broker.start(program, {QStringLiteral("-c"), config.fileName()});
    if (!broker.waitForStarted(10000))
        benchFailure(name, "the broker does not start");
    // A started process may not listen yet, so this retries for up to 10 s; the connection is only
    // a probe.
    const int fd = connectLoopbackWithin(port, 10000);
    if (fd < 0)
        benchFailure(name, "the broker does not listen");
    ::close(fd);
}
