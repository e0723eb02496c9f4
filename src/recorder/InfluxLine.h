#pragma once
// The text of one point in the InfluxDB line protocol:
//   <measurement>[,<tag>=<value>...] <field>=<value>[,...] <time>
// Names and tag values are escaped as the protocol reads them: a comma, an equals
// sign and a space get a backslash. A backslash stays as it is where the
// protocol keeps it literally (before any other character); at the end of a name or
// before a character it escapes, the protocol has no way to write it, so it becomes
// a slash. A line end or carriage return becomes a space (a point is one line).
// String fields are quoted, with a backslash before a quote and a backslash; they
// keep every other character, line ends too. Text is UTF-8.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

struct RecordedEvent;
struct RecordedSample;

namespace InfluxLine {

// A measurement's name, a tag's key or value, a field's key.
QByteArray name(QStringView text);
// A string field's value, quotes included.
QByteArray quoted(QStringView text);

// A sample as a point of measurement: the tags line (its position from 1),
// caption and unit (left out when empty: the protocol takes no empty tag), the
// fields value (the number, when it is a finite one), text (as the line shows
// it) and state (the limit state, an integer), at time µs.
QByteArray sample(QStringView measurement, const RecordedSample &s, const QString &text,
                  const std::optional<double> &number, qint64 time);
// An event as a point of "<measurement>_events": the tag kind, the field text.
QByteArray event(QStringView measurement, const RecordedEvent &e, qint64 time);
// The measurement the events go to.
QString eventMeasurement(QStringView measurement);

} // namespace InfluxLine
