#pragma once
// Cuts a TCP byte stream into packets: one packet per line ended by LF, a CR
// before the LF dropped, empty lines ignored. A line that is valid UTF-8 is read
// as UTF-8, any other as Windows-1252 (older clients send 8-bit text). Needs no
// socket, so the same code serves connections, tests and the fuzzer.

#include "Postrel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

struct PacketFrame
{
    enum class Kind { Packet, TooLong, NulByte };
    enum class Encoding { Utf8, Cp1252 };
    Kind kind = Kind::Packet;
    Encoding encoding = Encoding::Utf8; // how text was decoded
    // Every byte below 0x80: the same text in either encoding, and raw is not
    // kept, as the bytes are the text's characters.
    bool ascii = false;
    QString text;   // the decoded packet (Kind::Packet only)
    QByteArray raw; // the line's bytes without CR LF, empty when ascii; at most a short prefix for TooLong

    // The line's bytes, also for an ASCII packet.
    QByteArray bytes() const { return ascii ? text.toLatin1() : raw; }
};

class PacketFramer
{
public:
    explicit PacketFramer(qsizetype maxPacketBytes = postrel::MaxPacketBytes);

    // Adds received bytes. Frames are taken with next().
    void append(QByteArrayView bytes);
    // The next complete frame, or nothing when only an unfinished line is left.
    // A line longer than the limit gives one TooLong frame and is skipped to its LF.
    std::optional<PacketFrame> next();
    // True while bytes of an unfinished line are held or an overlong line is
    // being skipped: the connection is in the middle of a packet.
    bool hasPartial() const { return FDiscarding || FPos < FBuffer.size(); }
    // True when next() may give a frame: a line end or an overlong line waits
    // (possibly only empty lines, which next() skips).
    bool hasFrame() const;
    void clear();
    // Counts the LFs consumed so far: a change tells that a line ended, so an
    // unfinished line now held is a new packet.
    quint64 lineEnds() const { return FLineEnds; }

    // True when bytes are all ASCII, the same text in either encoding.
    static bool isAscii(QByteArrayView bytes);
    // True when every character is ASCII: its bytes are its characters in either encoding.
    static bool isAscii(QStringView text);
    // True for well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
    static bool isValidUtf8(QByteArrayView bytes);

private:
    // The text of an ASCII line. A short one is written into the room the text
    // before it had, once nothing holds that any more: a flood of packets, each
    // handled and let go before the next, costs no allocation per packet.
    QString asciiText(QByteArrayView line);
    static constexpr qsizetype KeptTextChars = 256;

    QByteArray FBuffer;
    QString FText;
    qsizetype FPos = 0;     // start of the unread part
    qsizetype FScanPos = 0; // where the search for the next LF goes on
    qsizetype FMax;
    bool FDiscarding = false;
    quint64 FLineEnds = 0;
};
