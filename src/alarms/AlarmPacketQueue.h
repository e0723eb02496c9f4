#pragma once
// The alarm packets waiting for the peer, oldest first.
//
// Bounded in count (256 unless set) and in characters (256 Ki unless set): a
// packet that does not fit drops the oldest ones until it does, and the count of
// dropped packets is kept, in total and since the last takeDroppedSinceReport().
// A packet longer than the whole character bound is dropped itself.

#include <QString>

#include <deque>

class AlarmPacketQueue
{
public:
    struct Entry
    {
        QString Text;
        qint64 TimeMs = 0; // when the line changed, since the epoch
        int Line = -1;
        quint64 Seq = 0; // given by push(), rising: names the packet while it is sent
    };

    static constexpr qsizetype DefaultEntries = 256;
    static constexpr qsizetype DefaultChars = 256 * 1024;

    explicit AlarmPacketQueue(qsizetype maxEntries = DefaultEntries, qsizetype maxChars = DefaultChars);

    void push(Entry entry);
    bool isEmpty() const { return FEntries.empty(); }
    qsizetype size() const { return qsizetype(FEntries.size()); }
    qsizetype chars() const { return FChars; }
    // The oldest packet; only while not empty.
    const Entry &front() const { return FEntries.front(); }
    const Entry &at(qsizetype i) const { return FEntries[size_t(i)]; }
    void pop();
    // Removes the packets up to and including seq (delivered), or only the one of seq.
    void popThrough(quint64 seq);
    void erase(quint64 seq);

    qint64 dropped() const { return FDropped; }
    qint64 takeDroppedSinceReport();

private:
    void dropFront();

    std::deque<Entry> FEntries;
    qsizetype FMaxEntries;
    qsizetype FMaxChars;
    qsizetype FChars = 0;
    qint64 FDropped = 0;
    qint64 FUnreported = 0;
    quint64 FNextSeq = 1;
};
