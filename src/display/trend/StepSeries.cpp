/*
 * Turns samples into the corner points of a staircase line.
 */
#include "StepSeries.h"

QList<QPointF> StepPoints(const QList<QPointF> &points, std::optional<double> holdUntil)
{
    QList<QPointF> steps;
    // n points give 2n - 1 corners, and the held end makes it 2n.
    steps.reserve(points.size() * 2);
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0)
            steps.append(QPointF(points[i].x(), points[i - 1].y()));
        steps.append(points[i]);
    }
    if (!points.isEmpty() && holdUntil && *holdUntil > points.last().x())
        steps.append(QPointF(*holdUntil, points.last().y()));
    return steps;
}
