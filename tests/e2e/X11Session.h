#pragma once
// A private X server (Xvfb) with a window manager (twm) that frames every window
// it is given, title bar or not: what a desktop's window manager does to the
// panel, on a display of the test's own.

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>

class X11Session
{
public:
    ~X11Session() { stop(); }

    // Whether Xvfb and twm are installed (scripts/deps.sh installs them).
    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
               && !QStandardPaths::findExecutable(QStringLiteral("twm")).isEmpty();
    }

    // Empty once the server runs and the window manager has taken its screen;
    // else why not. Now and then (one start in some fifty, with others at the
    // same time) twm runs but does not take the screen; a new server and window
    // manager then do.
    QString start()
    {
        QString why;
        for (int attempt = 0; attempt < 3; ++attempt) {
            stop();
            why = startOnce();
            if (why.isEmpty())
                break;
        }
        return why;
    }

    QString display() const { return FDisplay; }

private:
    static constexpr int TimeoutMs = 20000;
    static constexpr int ManagedWithinMs = 5000;

    // Asked to end, so that the server takes its lock file and socket away.
    void stop()
    {
        for (QProcess *p : {&FWindowManager, &FServer}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QString startOnce()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString twm = QStandardPaths::findExecutable(QStringLiteral("twm"));
        // The server picks a free display and writes its number to standard output.
        FServer.setStandardErrorFile(QProcess::nullDevice());
        FServer.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (!out.contains('\n') && t.elapsed() < TimeoutMs && FServer.state() != QProcess::NotRunning) {
            FServer.waitForReadyRead(200);
            out += FServer.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("Xvfb did not start");
        FDisplay = QStringLiteral(":%1").arg(number);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FDisplay);
        FWindowManager.setProcessEnvironment(env);
        FWindowManager.setStandardOutputFile(QProcess::nullDevice());
        FWindowManager.setStandardErrorFile(QProcess::nullDevice()); // its complaints about fonts
        FWindowManager.start(twm, {});
        if (!FWindowManager.waitForStarted(TimeoutMs))
            return QStringLiteral("twm did not start: %1").arg(FWindowManager.errorString());
        QElapsedTimer managing;
        managing.start();
        while (managing.elapsed() < ManagedWithinMs && FWindowManager.state() != QProcess::NotRunning) {
            if (managed())
                return {};
            QThread::msleep(20);
        }
        return QStringLiteral("twm did not take the screen of %1").arg(FDisplay);
    }

    // A window manager redirects the requests of the root window's children.
    bool managed() const
    {
        xcb_connection_t *c = xcb_connect(FDisplay.toLocal8Bit().constData(), nullptr);
        bool yes = false;
        if (!xcb_connection_has_error(c)) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            if (xcb_get_window_attributes_reply_t *a =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr)) {
                yes = (a->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
                std::free(a);
            }
        }
        xcb_disconnect(c);
        return yes;
    }

    QProcess FServer;
    QProcess FWindowManager;
    QString FDisplay;
};
