/*
 * Lets the user pick a time span and, if wanted, some lines of a recording, and runs the CSV
 * export built on that choice. The edits and the checklist report each change to updateOk, which
 * alone decides whether OK can be pressed. exportRecording reads the captions, runs this dialog
 * and a file dialog one after the other, and then leaves the work to a job owned by a progress
 * box. Times are milliseconds here and become microseconds when they are handed to the job.
 */
#include "RecordingRangeDialog.h"

#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "RecordingExportJob.h"
#include "RecordingReader.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

RecordingRangeDialog::RecordingRangeDialog(QWidget *parent, const QString &title)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RecordingRangeDialog"));
    setWindowTitle(title);
    const auto edit = [this](const QString &name) {
        auto *e = new QDateTimeEdit(this);
        e->setObjectName(name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Connected only after the edit is set up, because updateOk uses LinesList and Buttons,
        // which do not exist yet at this point.
        connect(e, &QDateTimeEdit::dateTimeChanged, this, &RecordingRangeDialog::updateOk);
        return e;
    };
    FromEdit = edit(QStringLiteral("FromEdit"));
    ToEdit = edit(QStringLiteral("ToEdit"));
    LinesList = new QListWidget(this);
    LinesList->setObjectName(QStringLiteral("LinesList"));
    LinesList->setVisible(false);
    connect(LinesList, &QListWidget::itemChanged, this, &RecordingRangeDialog::updateOk);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(tr("From:"), FromEdit);
    form->addRow(tr("To:"), ToEdit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(LinesList, 1);
    layout->addWidget(Buttons);
}

void RecordingRangeDialog::setRange(qint64 fromMs, qint64 toMs)
{
    // The edits hold whole seconds: the span widened to them, so it keeps what it held.
    const auto second = [](qint64 ms, qint64 up) { return (ms + up) / 1000 * 1000; };
    // From is rounded down and to is rounded up: 12345 to 12345 becomes 12000 to 13000, while a to
    // of exactly 12000 stays as it is.
    FromEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(second(fromMs, 0)));
    ToEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(second(toMs, 999)));
    // The edits signal only a changed value, so OK is also worked out here for a range equal to
    // the one shown.
    updateOk();
}

qint64 RecordingRangeDialog::fromMs() const
{
    return FromEdit->dateTime().toMSecsSinceEpoch();
}

qint64 RecordingRangeDialog::toMs() const
{
    return ToEdit->dateTime().toMSecsSinceEpoch();
}

void RecordingRangeDialog::setLines(const QStringList &captions, const QStringList &checked)
{
    LinesList->clear();
    for (const QString &caption : captions) {
        auto *item = new QListWidgetItem(caption, LinesList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(caption, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
    // Shown before updateOk runs, since a hidden list counts as no choice to make. With no
    // captions the shown list has nothing checked, and OK stays disabled.
    LinesList->setVisible(true);
    updateOk();
}

QStringList RecordingRangeDialog::checkedLines() const
{
    QStringList lines;
    for (int i = 0; i < LinesList->count(); ++i) {
        if (LinesList->item(i)->checkState() == Qt::Checked)
            lines << LinesList->item(i)->text();
    }
    return lines;
}

void RecordingRangeDialog::updateOk()
{
    // isHidden tells whether the list itself was hidden. isVisible would also be false while the
    // dialog is not yet on screen, and the check for a checked line would then be skipped.
    const bool lines = LinesList->isHidden() || !checkedLines().isEmpty();
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(fromMs() < toMs() && lines);
}

RecordingExportJob *RecordingRangeDialog::exportRecording(QWidget *parent, const QString &path, qint64 fromMs,
                                                          qint64 toMs, const QStringList &checked)
{
    // The reader lives only in the block below, so it is gone before the dialogs open and the job
    // starts.
    QStringList captions;
    {
        RecordingReader reader;
        if (const std::optional<QString> problem = reader.open(path)) {
            MessageBoxes::showError(parent, tr("The recording cannot be read: %1").arg(*problem));
            return nullptr;
        }
        // One entry per caption: a line whose unit changed is the same line to export.
        for (const RecordingReader::Line &l : reader.lines()) {
            if (!captions.contains(l.caption, Qt::CaseInsensitive))
                captions << l.caption;
        }
    }
    RecordingRangeDialog range(parent, tr("Export CSV"));
    range.setRange(fromMs, toMs);
    range.setLines(captions, checked.isEmpty() ? captions : checked);
    if (!ModalRunner::run(&range))
        return nullptr;

    QFileDialog files(parent, tr("Export CSV"), QString(), tr("CSV files (*.csv)"));
    files.setObjectName(QStringLiteral("ExportDialog"));
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setDefaultSuffix(QStringLiteral("csv"));
    files.selectFile(QStringLiteral("recording-%1.csv")
                         .arg(QDateTime::fromMSecsSinceEpoch(range.fromMs()).toString(QStringLiteral("yyyy-MM-dd"))));
    // Giving up either dialog returns null before the progress box or the job is made, so nothing
    // is left to free.
    if (!ModalRunner::run(&files) || files.selectedFiles().isEmpty())
        return nullptr;
    const QString file = files.selectedFiles().first();

    // Shown only when the export takes a while; Cancel, or closing the window
    // that asked, deletes the job, which cancels it and leaves the file as it was.
    auto *progress = new QProgressDialog(tr("Exporting to %1...").arg(file), tr("Cancel"), 0, 0, parent);
    progress->setObjectName(QStringLiteral("ExportProgress"));
    progress->setWindowModality(Qt::NonModal);
    // Milliseconds times 1000 give the job's microseconds. As a child of the progress box, the job
    // goes when the box goes, so the returned pointer must not be kept beyond that.
    auto *job = new RecordingExportJob({path, file, range.fromMs() * 1000, range.toMs() * 1000, range.checkedLines()},
                                       progress);
    connect(progress, &QProgressDialog::canceled, progress, &QObject::deleteLater);
    connect(job, &RecordingExportJob::finished, progress, [progress, file](const QString &problem) {
        // The parent is taken from the box first, since the message box needs an owner other than
        // the box being deleted.
        QWidget *asked = progress->parentWidget();
        progress->deleteLater();
        if (!problem.isEmpty())
            MessageBoxes::showError(asked, tr("The recording could not be written to %1: %2").arg(file, problem));
    });
    return job;
}
