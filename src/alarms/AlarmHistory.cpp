/*
 * Keeps alarm records in a deque bounded by count and by bytes, and turns selected rows into CSV
 * text or a CSV file. add and setMaxEntries both end in trim, which drops from the front until
 * both bounds hold. FBytes is the running sum of cost over the stored records, so whatever adds or
 * removes a record must adjust it too.
 */
#include "AlarmHistory.h"

#include <QSaveFile>

#include <algorithm>

namespace {

// The apostrophe goes in before the quoting, so it ends up inside the quotes: =A,1 becomes
// "'=A,1". A negative number such as -3.5 is marked as well and comes out as '-3.5.
QString csvField(const QString &text)
{
    QString field = text;
    // A cell starting so would run as a formula in a spreadsheet.
    if (!field.isEmpty() && QStringView(u"=+-@").contains(field.front()))
        field.prepend(QLatin1Char('\''));
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    field.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

} // namespace

AlarmHistory::AlarmHistory(int maxEntries)
    : FMaxEntries(std::clamp(maxEntries, 1, MaxEntries))
{
}

void AlarmHistory::setMaxEntries(int maxEntries)
{
    FMaxEntries = std::clamp(maxEntries, 1, MaxEntries);
    trim();
}

// Two bytes per UTF-16 character, on top of the record itself.
qsizetype AlarmHistory::cost(const AlarmRecord &r)
{
    return qsizetype(sizeof(AlarmRecord)) + 2 * (r.Caption.size() + r.Value.size() + r.By.size());
}

void AlarmHistory::add(AlarmRecord record)
{
    // Cut before the cost is taken: trim later subtracts the cost of the stored record, and the
    // two must be equal or FBytes drifts.
    record.Caption.truncate(MaxFieldChars);
    record.Value.truncate(MaxFieldChars);
    record.By.truncate(MaxFieldChars);
    FBytes += cost(record);
    FRecords.push_back(std::move(record));
    trim();
}

void AlarmHistory::trim()
{
    // The newest record survives, since at least one entry is allowed and a cut record is far
    // smaller than MaxBytes; AlarmModel::record relies on this when it reads the last one back.
    while (!FRecords.empty() && (qsizetype(FRecords.size()) > FMaxEntries || FBytes > MaxBytes)) {
        FBytes -= cost(FRecords.front());
        FRecords.pop_front();
    }
}

void AlarmHistory::clear()
{
    FRecords.clear();
    FBytes = 0;
}

QList<AlarmRecord> AlarmHistory::rows(const AlarmFilter &f) const
{
    QList<AlarmRecord> out;
    for (const AlarmRecord &r : FRecords) {
        if (!f.Caption.isEmpty() && r.Caption.compare(f.Caption, Qt::CaseInsensitive) != 0)
            continue;
        if ((f.FromMs && r.TimeMs < *f.FromMs) || (f.ToMs && r.TimeMs > *f.ToMs))
            continue;
        if (!f.Events.isEmpty() && !f.Events.contains(r.Event))
            continue;
        // Compares the enum's numbers, so the priorities must stay declared in rising order.
        if (int(r.Priority) < int(f.MinPriority))
            continue;
        out.append(r);
    }
    return out;
}

QString AlarmHistory::toCsv(const QList<AlarmRecord> &rows)
{
    QString out = QStringLiteral("Time,Line,Caption,Event,State,Priority,Value,By\r\n");
    for (const AlarmRecord &r : rows) {
        // Lines are counted from 1 here: index 0 is written as 1. Only the free texts pass through
        // csvField.
        const QString fields[] = {AlarmTimeText(r.TimeMs), QString::number(r.Line + 1),
                                  csvField(r.Caption),     AlarmEventName(r.Event),
                                  AlarmStateName(r.State), AlarmPriorityName(r.Priority),
                                  csvField(r.Value),       csvField(r.By)};
        for (const QString &field : fields) {
            out += field;
            out += QLatin1Char(',');
        }
        out.chop(1);
        out += QLatin1String("\r\n");
    }
    return out;
}

std::optional<QString> AlarmHistory::writeCsv(const QString &path, const QList<AlarmRecord> &rows)
{
    // QSaveFile writes to a temporary file and replaces path only at commit, so a failed export
    // leaves an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QObject::tr("%1 cannot be written: %2").arg(path, file.errorString());
    const QByteArray bytes = toCsv(rows).toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return QObject::tr("%1 cannot be written: %2").arg(path, why);
    }
    if (!file.commit())
        return QObject::tr("%1 cannot be written: %2").arg(path, file.errorString());
    return std::nullopt;
}
