/*
 * Queues changed line numbers in order, with a flag per line that filters repeats; take() hands
 * the queue over and resets just those flags.
 */
#include "ValueCoalescer.h"

bool ValueCoalescer::note(int line)
{
    if (line < 0)
        return false;
    if (line >= FPending.size())
        FPending.resize(line + 1, false);
    if (FPending[line])
        return false;
    FPending[line] = true;
    FOrder.append(line);
    return true;
}

QList<int> ValueCoalescer::take()
{
    QList<int> lines;
    lines.swap(FOrder);
    for (int line : lines)
        FPending[line] = false;
    return lines;
}

void ValueCoalescer::clear()
{
    take();
}
