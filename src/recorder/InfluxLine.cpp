/*
 * Builds single points as text for InfluxDB: sample and event put together measurement, tags,
 * fields and time in that order, with name escaping the measurement and tag values and quoted the
 * text fields. Nothing is kept between calls. The lines come without a line end, which the caller
 * adds when joining them.
 */
#include "InfluxLine.h"

#include "SampleQueue.h"

#include <cmath>

namespace InfluxLine {

QByteArray name(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    const auto special = [](QChar c) { return c == u',' || c == u'=' || c == u' '; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'\n' || c == u'\r')
            c = u' ';
        if (c == u'\\') {
            const bool last = i + 1 == text.size();
            const QChar next = last ? QChar() : text[i + 1];
            // So "a\,b" becomes "a/\,b", while the backslash in "a\b" stays.
            out += last || special(next) || next == u'\n' || next == u'\r' ? u'/' : u'\\';
            continue;
        }
        if (special(c))
            out += u'\\';
        out += c;
    }
    return out.toUtf8();
}

QByteArray quoted(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    // Going byte by byte works because UTF-8 uses no byte below 0x80 inside a longer character.
    for (const char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

QByteArray sample(QStringView measurement, const RecordedSample &s, const QString &text,
                  const std::optional<double> &number, qint64 time)
{
    QByteArray line = name(measurement);
    line += ",line=" + QByteArray::number(s.position + 1);
    if (!s.caption.isEmpty())
        line += ",caption=" + name(s.caption);
    if (!s.unit.isEmpty())
        line += ",unit=" + name(s.unit);
    line += ' ';
    // Without a finite number the value field is left out; 17 significant digits are enough to
    // read back the same double.
    if (number && std::isfinite(*number))
        line += "value=" + QByteArray::number(*number, 'g', 17) + ',';
    line += "text=" + quoted(text) + ",state=" + QByteArray::number(int(s.state)) + "i ";
    line += QByteArray::number(time);
    return line;
}

QString eventMeasurement(QStringView measurement)
{
    return measurement.toString() + QStringLiteral("_events");
}

QByteArray event(QStringView measurement, const RecordedEvent &e, qint64 time)
{
    // The suffix is added before escaping, so a backslash ending the measurement stands before an
    // underscore and stays.
    QByteArray line = name(eventMeasurement(measurement));
    if (!e.kind.isEmpty())
        line += ",kind=" + name(e.kind);
    line += " text=" + quoted(e.text) + ' ' + QByteArray::number(time);
    return line;
}

} // namespace InfluxLine
