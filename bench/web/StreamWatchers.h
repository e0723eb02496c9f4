#pragma once
// Many loopback clients that read what a panel pushes and note when each marker
// value first reaches them: WebSocket clients of the panel's /api/v1/stream, or
// MQTT subscribers of its value/ topics at a broker. A few threads serve them
// all with epoll, so the clients cost the machine little beside the panel.
//
// A marker is a value of MarkerBase + k put into one of the marker lines; each
// client notes the first arrival of every k in [firstMarker, firstMarker +
// markers). Times are steady_clock nanoseconds.

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class StreamWatchers
{
public:
    static constexpr std::int64_t MarkerBase = 1000000;

    enum class Kind { WebSocket, Mqtt };

    struct Setup
    {
        Kind kind = Kind::WebSocket;
        quint16 port = 0;
        int count = 0;
        QByteArray token;                      // the stream's view token
        std::vector<std::string> topicFilters; // what an MQTT subscriber subscribes to
        // The stream's clients come from 127.0.0.2, .3, ... this many each, so
        // the stream's own bound shows rather than the bound per address.
        int perAddress = 20;
        int threads = 4;
        // The marker lines are named "Line<firstMarkerLine + i>", i below markerLines.
        int firstMarkerLine = 0;
        int markerLines = 0;
        std::int64_t firstMarker = 0;
        std::int64_t markers = 0;
        // The threads stop by themselves after this long at most.
        int maxSeconds = 120;
    };

    // Opens the clients one after another, each until the panel (the broker)
    // admits or refuses it, then serves the admitted ones.
    explicit StreamWatchers(const Setup &setup);
    // Stops (when not stopped) and closes every client.
    ~StreamWatchers();
    StreamWatchers(const StreamWatchers &) = delete;
    StreamWatchers &operator=(const StreamWatchers &) = delete;

    int admitted() const { return int(FClients.size()); }
    // Why the others were not admitted, and how many each reason.
    const std::map<std::string, int> &refusals() const { return FRefusals; }

    // Messages arriving from now on are counted, until stopCounting.
    void startCounting();
    void stopCounting();
    // Ends the threads; the figures below are read after it.
    void stop();

    // Per admitted client: the messages counted (a snapshot or a retained value
    // is not counted), and each marker's first arrival (0: never).
    std::vector<long> messagesCounted() const;
    const std::vector<std::int64_t> &arrivals(int client) const;
    // Clients the panel closed or dropped while they were served.
    int closedWhileServed() const;

private:
    struct Client;
    bool open(int index, Client &client, std::string &refusal);
    void serve(int thread);

    Setup FSetup;
    std::vector<std::unique_ptr<Client>> FClients;
    std::map<std::string, int> FRefusals;
    std::vector<std::thread> FThreads;
    int FThreadCount = 1;
    std::atomic<bool> FStop{false};
    std::atomic<std::int64_t> FCountFrom{INT64_MAX};
    std::atomic<std::int64_t> FCountTo{INT64_MAX};
};
