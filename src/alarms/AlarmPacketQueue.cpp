/*
 * Holds the waiting packets in a deque beside a running sum of their characters, which each
 * insertion and removal must keep in step because the bounds are judged by it.
 */
#include "AlarmPacketQueue.h"

#include <algorithm>
#include <utility>

AlarmPacketQueue::AlarmPacketQueue(qsizetype maxEntries, qsizetype maxChars)
    : FMaxEntries(std::max<qsizetype>(1, maxEntries))
    , FMaxChars(std::max<qsizetype>(1, maxChars))
{
}

void AlarmPacketQueue::push(Entry entry)
{
    // Refused before the loop below, which would otherwise empty the queue for a packet that can
    // never fit.
    if (entry.Text.size() > FMaxChars) {
        ++FDropped;
        ++FUnreported;
        return;
    }
    // With 10 characters allowed, 4 and 5 waiting and 3 arriving, the 4 goes, as 5 + 3 fits.
    while (!FEntries.empty() && (size() >= FMaxEntries || FChars + entry.Text.size() > FMaxChars))
        dropFront();
    entry.Seq = FNextSeq++;
    FChars += entry.Text.size();
    FEntries.push_back(std::move(entry));
}

void AlarmPacketQueue::dropFront()
{
    pop();
    ++FDropped;
    ++FUnreported;
}

void AlarmPacketQueue::pop()
{
    if (FEntries.empty())
        return;
    FChars -= FEntries.front().Text.size();
    FEntries.pop_front();
}

qint64 AlarmPacketQueue::takeDroppedSinceReport()
{
    return std::exchange(FUnreported, 0);
}

void AlarmPacketQueue::popThrough(quint64 seq)
{
    while (!FEntries.empty() && FEntries.front().Seq <= seq)
        pop();
}

void AlarmPacketQueue::erase(quint64 seq)
{
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
        if (it->Seq == seq) {
            FChars -= it->Text.size();
            FEntries.erase(it);
            return;
        }
    }
}
