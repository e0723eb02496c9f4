/*
 * Starts the program once each for SIGTERM, SIGINT and SIGHUP, and expects stopWith() to report 0.
 */
#include "OrvaneProcess.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <csignal>

class ShellE2E : public ::testing::TestWithParam<int>
{
};

TEST_P(ShellE2E, RunsWithAConfigurationAndEndsCleanlyOnATerminationSignal)
{
    QTemporaryDir dir;
    OrvaneProcess orvane;
    orvane.start({dir.filePath(QStringLiteral("panel.arx"))});
    ASSERT_TRUE(orvane.running());
    // The second check catches a program that starts but dies within 1.5 s.
    QThread::msleep(1500);
    ASSERT_TRUE(orvane.running());
    EXPECT_EQ(orvane.stopWith(GetParam()), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Signals, ShellE2E, ::testing::Values(SIGTERM, SIGINT, SIGHUP));
