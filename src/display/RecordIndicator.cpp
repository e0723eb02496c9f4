/*
 * Shows a fixed "REC" label while the recorder records, and asks for the text of a mark. The
 * recorder's signals and a one-second timer all lead to refresh, which shows or hides the label
 * and rebuilds its tool tip. The timer runs only between the refresh that finds a recording and
 * the one that finds none. askMark works apart from the label and needs only a recorder that is
 * recording.
 */
#include "RecordIndicator.h"

#include "Recorder.h"

#include <QEvent>
#include <QInputDialog>
#include <QLocale>
#include <QTimer>

namespace {

// Apart from the window's edges.
constexpr int Margin = 2;

} // namespace

RecordIndicator::RecordIndicator(Recorder *recorder, QWidget *window)
    : QLabel(window)
    , FRecorder(recorder)
    , FGuard(recorder)
    , FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("RecordIndicator"));
    setStyleSheet(QStringLiteral("QLabel { background: #b00020; color: white; padding: 1px 4px; }"));
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setText(tr("REC"));
    hide();
    // The size and the rate change while it records.
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &RecordIndicator::refresh);
    if (recorder) {
        connect(recorder, &Recorder::recordingChanged, this, &RecordIndicator::refresh);
        connect(recorder, &QObject::destroyed, this, &RecordIndicator::refresh, Qt::QueuedConnection);
    }
    window->installEventFilter(this);
    refresh();
}

QString RecordIndicator::describe(const QString &path, qint64 bytes, double rate)
{
    // The C locale keeps the decimal point the same for every user. Sizes step by 1024, so 1536
    // bytes reads as 1.5 of the next unit. One arg call takes all three values, so a "%2" inside
    // the path is not replaced.
    const QLocale c = QLocale::c();
    return tr("Recording to %1\n%2 on disk, %3 samples per second")
        .arg(path, c.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat), c.toString(rate, 'f', 1));
}

void RecordIndicator::refresh()
{
    Recorder *r = recorder();
    if (!r || !r->isRecording()) {
        FTimer->stop();
        hide();
        setToolTip(QString());
        return;
    }
    setToolTip(describe(r->path(), r->fileSize(), r->samplesPerSecond()));
    if (!FTimer->isActive())
        FTimer->start();
    // The text never changes, so size and place are worked out only on showing; later moves come
    // from eventFilter.
    if (isHidden()) {
        adjustSize();
        place();
        raise();
        show();
    }
}

void RecordIndicator::place()
{
    if (const QWidget *window = parentWidget())
        move(Margin, window->height() - height() - Margin);
}

bool RecordIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

QInputDialog *RecordIndicator::askMark(QWidget *parent, Recorder *recorder)
{
    if (!recorder || !recorder->isRecording())
        return nullptr;
    auto *dialog = new QInputDialog(parent);
    dialog->setObjectName(QStringLiteral("MarkDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Set mark"));
    dialog->setLabelText(tr("The mark's text, kept in the recording with the time:"));
    dialog->setInputMode(QInputDialog::TextInput);
    // The recorder's own context: gone with it, the text goes nowhere.
    QObject::connect(dialog, &QInputDialog::textValueSelected, recorder, [recorder](const QString &text) {
        // Blank text sets no mark, and other text loses its outer spaces.
        if (!text.trimmed().isEmpty())
            recorder->mark(text.trimmed());
    });
    dialog->open();
    return dialog;
}
