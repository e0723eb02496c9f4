#pragma once
// The plot of a line's values as steps: a value holds until the next one comes,
// so the line runs level to the next point's time and then rises or falls there.

#include <QList>
#include <QPointF>

#include <optional>

// The corners of the steps through points (x ascending): each point, then the
// next point's time at this point's value. The last value is drawn on to
// holdUntil when that is later than its time.
QList<QPointF> StepPoints(const QList<QPointF> &points, std::optional<double> holdUntil = std::nullopt);
