/*
 * Runs a control on a loopback port and records what it signals, so tests can compare plain lists.
 * SetUp configures the control, connects the recorders and waits until it listens; only then does
 * client() have a port to connect to. Packet signals become prefixed strings in one list, which
 * keeps their order across signal types, while errors go to a list of their own.
 */
#pragma once
// The protocol control listening on a free loopback port, no peer connection kept;
// every event recorded. Shared by the control's tests and its page's tests.
#include "LoopbackClient.h"
#include "TNexoCmdProtocol5X.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

inline constexpr int WaitMs = LoopbackClient::WaitMs;

inline QString bagWith(const QString &properties)
{
    // Properties go in as whole elements, each ending in its own line break.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
                          "<ARX name=\"NexoCmdProtocol5\">\r\n%1</ARX>\r\n")
        .arg(properties);
}

// Listening on a free loopback port, no peer connection kept; every event recorded.
class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control = std::make_unique<TNexoCmdProtocol5X>();
        // Port 0 lets the system pick a free port; listeningPort() then gives the real one.
        control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n"
                                                     "<NTP_INT name=\"Mode\" value=\"0\"/>\r\n")));
        // Connected after the configuration is set, so signals raised while it is first applied
        // are not recorded.
        TNexoCmdProtocol5X *c = control.get();
        QObject::connect(c, &TNexoCmdProtocol5X::OnPacketStart, c,
                         [this](const QString &s) { events << QStringLiteral("start:") + s; });
        QObject::connect(c, &TNexoCmdProtocol5X::OnCommand, c,
                         [this](const QString &s) { events << QStringLiteral("cmd:") + s; });
        QObject::connect(c, &TNexoCmdProtocol5X::OnValue, c, [this](const QString &n, const QString &v) {
            events << QStringLiteral("val:") + n + u'=' + v;
        });
        QObject::connect(c, &TNexoCmdProtocol5X::OnPacketEnd, c,
                         [this](const QString &s) { events << QStringLiteral("end:") + s; });
        QObject::connect(c, &TNexoCmdProtocol5X::OnError, c, [this](int id, const QString &) { errors << id; });
        ASSERT_TRUE(QTest::qWaitFor([c] { return c->listeningPort() != 0; }, WaitMs));
    }
    std::unique_ptr<LoopbackClient> client()
    {
        auto c = std::make_unique<LoopbackClient>(control->listeningPort());
        // ASSERT can't be used in a function that returns a value, so a failed connection is
        // reported and the client is returned all the same.
        EXPECT_TRUE(c->waitConnected());
        return c;
    }
    bool waitEvents(qsizetype n)
    {
        // Counts from SetUp on, since the list isn't emptied between calls; more than n also
        // passes.
        return QTest::qWaitFor([&] { return events.size() >= n; }, WaitMs);
    }

    std::unique_ptr<TNexoCmdProtocol5X> control;
    QStringList events;
    QList<int> errors;
};
