#pragma once
// The lines whose shown text changed since the last publication, each once, in
// the order they first changed. A line that changes a thousand times within one
// frame is published once, with the text it has when the frame comes.

#include <QList>

class ValueCoalescer
{
public:
    // True when the line was not pending yet (the first note since the last take()).
    bool note(int line);
    // The pending lines in the order first noted; none are pending afterwards.
    QList<int> take();
    bool isEmpty() const { return FOrder.isEmpty(); }
    void clear();

private:
    QList<int> FOrder;
    QList<bool> FPending; // by line index; grows to the highest line noted
};
