#pragma once
// Limits and error ids of the packet transport. They are part of the documented
// wire protocol (docs/protocol.md), so changing one is a protocol change.

#include <QtGlobal>

namespace postrel {

// Longest packet, in bytes of UTF-8, not counting the CR LF that ends its line.
inline constexpr qsizetype MaxPacketBytes = 64 * 1024;
// Packets handled from one connection before the other connections, the timers,
// the window and signals get their turn of the event loop.
inline constexpr int PacketsPerTurn = 16;
// Accepted client connections served at once. When all are taken, a new client
// is accepted in place of the one that has sent nothing for longest, if that
// one has been silent for Timeout seconds; else the new one is closed at once.
inline constexpr int MaxConnections = 64;
// Accepted connections one address may hold when it is not this computer's and
// the allowed clients do not name it: one careless or hostile computer cannot
// take every slot. A client over it is told so in a line and closed.
inline constexpr int MaxConnectionsPerAddress = MaxConnections / 2;
// Bytes queued for one connection before it is dropped as not reading. An
// outgoing packet may be as long as this queue allows, longer than a received
// one may be, so that a request for long values is still answered.
inline constexpr qint64 MaxSendQueueBytes = 1024 * 1024;
// Above this many unsent bytes a send flushes to the socket at once instead of
// waiting for the end of the read pass.
inline constexpr qint64 FlushThresholdBytes = 64 * 1024;
// Outgoing connections opened on demand, the peer's included.
inline constexpr int MaxOutgoingConnections = 64;
// Departed clients remembered so that late answers for them are not misrouted.
inline constexpr int RememberedGoneClients = 1024;
// Reconnection backoff for the kept peer connection.
inline constexpr int ReconnectFirstMs = 500;
inline constexpr int ReconnectMaxMs = 30 * 1000;
// A listen port that cannot be opened (taken by another program, say, while
// both start at boot) is tried again after this, doubling up to the most,
// until it opens or the settings change.
inline constexpr int ListenRetryFirstMs = 250;
inline constexpr int ListenRetryMaxMs = 5 * 1000;

// Ids passed with every error the transport and the control report.
enum ErrorId : int {
    ErrListen = 1,          // the listener could not be opened (port in use, bad address)
    ErrPacketTooLong = 2,   // a line longer than MaxPacketBytes was discarded
    ErrInvalidUtf8 = 3,     // no longer raised: a packet that is not UTF-8 is read as Windows-1252
    ErrNulByte = 4,         // a packet holding a NUL byte was rejected
    ErrChecksum = 5,        // a packet without a valid checksum part was rejected
    ErrConnectionLimit = 6, // a client beyond MaxConnections was closed
    ErrSendQueueFull = 7,   // a client that stopped reading was disconnected
    ErrPacketTimeout = 8,   // a connection held an incomplete packet for Timeout seconds
    ErrUnknownStation = 9,  // a packet named a station that is neither connected nor HOST:PORT
    ErrConnectFailed = 10,  // a packet's station could not be connected within Timeout
    ErrConnectionLost = 11, // a packet for a client that has disconnected
    ErrLogFile = 12,        // the event log file could not be written
    ErrConfiguration = 13,  // a setting was refused
    ErrIdleClosed = 14,     // the longest idle client was closed to make room for a new one
    ErrClientRefused = 15,  // a client whose address is not allowed was closed
};

} // namespace postrel
