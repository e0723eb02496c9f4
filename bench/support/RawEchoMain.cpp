// The raw echo as a program of its own: prints the port it listens on, serves
// the first connection and ends when it closes. Measured beside the echo thread
// inside a benchmark, it shows what a server pays for being another process:
// the panel and redis are other processes too.
#include "RawEcho.h"

#include <cstdio>

int main()
{
    RawEcho echo;
    std::printf("%u\n", unsigned(echo.port()));
    std::fflush(stdout);
    return 0; // the echo's destructor waits for the connection to close
}
