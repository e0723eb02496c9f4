#pragma once
// A private mosquitto broker for the benchmarks: on 127.0.0.1 at the given
// port, anonymous, nothing kept on disk, small messages sent at once.

#include <QProcess>
#include <QString>

// Writes the broker's configuration into dir, starts it and waits until it
// listens; a broker that is not installed or does not start ends the benchmark
// (name says which) through benchFailure.
void startBroker(const char *name, QProcess &broker, const QString &dir, quint16 port);
