#pragma once
// What the programs that render the documentation's pictures share: their start
// (the application, the output folder from the command line, the forms built as
// the program builds them with the start timer stopped and no boxes shown), the
// text of a grid (GridText.h), and saving a widget as a PNG file.

#include "AlarmModel.h"
#include "GridText.h"
#include "MessageBoxes.h"
#include "PanelSession.h"
#include "Program.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

// Lets pending layouts and paints happen.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Writes what window shows to dir/name and prints the path; false when it cannot.
inline bool save(QWidget *window, const QDir &dir, const QString &name)
{
    settle();
    const QString path = dir.filePath(name);
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The application and the forms of one screenshot program: PROGRAM DIR.
class ScreenshotRun
{
public:
    ScreenshotRun(int &argc, char **argv)
        : FApp(argc, argv)
    {
        QApplication::setApplicationName(QStringLiteral("Orvane"));
        if (argc < 2) {
            std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
            return;
        }
        FDir = QDir(QString::fromLocal8Bit(argv[1]));
        MessageBoxes::setHandler([](const MessageBoxes::Request &) { return MessageBoxes::Answer::Ok; });
        // A file name keeps the start-up quiet; the timer that would load it is stopped.
        FForms.create({QStringLiteral("screenshots.arx")});
        FForms.main()->StartTimer->stop();
        FStarted = true;
    }

    // False when the command line named no folder (the usage was printed).
    bool started() const { return FStarted; }
    const QDir &dir() const { return FDir; }
    TfrmMain *window() const { return FForms.main(); }
    TfrmConfiguration *dialog() const { return FForms.configuration(); }
    PanelSession &session() const { return *FForms.session(); }
    // A still picture of alarms: their times read clock, and nothing blinks, so
    // the picture does not depend on the moment it is taken.
    void stillAlarms(const std::function<qint64()> &clock) const
    {
        session().alarms().setClock(clock);
        session().alarms().setBlink(false);
    }
    // Deletes the forms now, while what the program lent them still exists.
    void finish() { FForms.destroy(); }

private:
    QApplication FApp;
    QDir FDir;
    Forms FForms; // deleted before the application

    bool FStarted = false;
};
