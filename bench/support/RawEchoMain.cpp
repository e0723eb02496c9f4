// The raw echo as a program of its own: prints the port it listens on, serves
// the first connection and ends when it closes. Measured beside the echo thread
// inside a benchmark, it shows what a server pays for being another process:
// the panel and redis are other processes too. With --poll it waits for bytes
// in poll() before it reads them, as a server with an event loop does; with
// --spin it first polls busily for 100 µs after each echo, as the panel waits
// for a quick client.
#include "RawEcho.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const char *wait = argc > 1 ? argv[1] : "";
    RawEcho echo(std::strcmp(wait, "--poll") == 0   ? RawEcho::Wait::Poll
                 : std::strcmp(wait, "--spin") == 0 ? RawEcho::Wait::Spin
                                                    : RawEcho::Wait::Read);
    std::printf("%u\n", unsigned(echo.port()));
    std::fflush(stdout);
    return 0; // the echo's destructor waits for the connection to close
}
