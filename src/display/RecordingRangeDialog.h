#pragma once
// A span of a recording to show or export: from and to (local time, to not
// included) and, for an export, a checklist of the recording's lines. OK is
// offered only for a span that is not empty and, with the list shown, at least
// one line checked.
//
// exportRecording asks for the span, the lines and then a file, and writes the
// CSV there (RecordingExport: time,caption,value,unit,state) through QSaveFile,
// without stalling the panel.

#include <QDialog>
#include <QStringList>

class QDateTimeEdit;
class QDialogButtonBox;
class QListWidget;
class RecordingExportJob;

class RecordingRangeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RecordingRangeDialog(QWidget *parent, const QString &title);

    // ms since the epoch, UTC.
    void setRange(qint64 fromMs, qint64 toMs);
    qint64 fromMs() const;
    qint64 toMs() const;
    // Shows the checklist with captions, those in checked (case ignored) checked.
    void setLines(const QStringList &captions, const QStringList &checked);
    QStringList checkedLines() const;

    // Asks parent's user for a span (from, to to begin with), the lines of the
    // recording at path to export (checked checked; empty: all) and a file, then
    // exports on a thread of its own (RecordingExportJob), with a progress box
    // that shows when it takes a while and can cancel it; a failure is shown in
    // a message box. The job (a child of the progress box, gone with it once
    // finished), or null when nothing was started.
    static RecordingExportJob *exportRecording(QWidget *parent, const QString &path, qint64 fromMs, qint64 toMs,
                                               const QStringList &checked);

    QDateTimeEdit *FromEdit = nullptr;
    QDateTimeEdit *ToEdit = nullptr;
    QListWidget *LinesList = nullptr;
    QDialogButtonBox *Buttons = nullptr;

private:
    void updateOk();
};
