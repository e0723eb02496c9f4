#pragma once
// A small mark in the main window's bottom left corner while the recorder
// records: its tool tip gives the file, its size on disk and the samples written
// per second, refreshed every second while it shows. It shows nothing, and runs
// no timer, while the recorder is off, so the window looks as without it.
//
// It follows the recorder through recordingChanged and its window's size by
// itself; the recorder may be null, or be deleted before it.

#include <QLabel>
#include <QPointer>

class QInputDialog;
class QTimer;
class Recorder;

class RecordIndicator : public QLabel
{
    Q_OBJECT
public:
    // Fills window (its parent) with the mark of recorder's state.
    RecordIndicator(Recorder *recorder, QWidget *window);

    Recorder *recorder() const { return FGuard ? FRecorder : nullptr; }
    // The tool tip's text for a recording of bytes at rate samples per second.
    static QString describe(const QString &path, qint64 bytes, double rate);

    // Asks for a mark's text in a dialog of parent's (not modal, so the panel
    // goes on) and sets it in recorder's recording when accepted. The dialog is
    // returned, and found as "MarkDialog"; null while recorder does not record.
    static QInputDialog *askMark(QWidget *parent, Recorder *recorder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void place();

    // The recorder while it exists (FGuard goes null when it is deleted).
    Recorder *FRecorder = nullptr;
    QPointer<QObject> FGuard;
    QTimer *FTimer;
};
