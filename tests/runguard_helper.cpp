// Holds (or fails to take) a RunGuard in a process of its own: prints "run" or "busy".
// With "hold" it keeps the guard until it is killed or its standard input closes.
#include "app/RunGuard.h"

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    RunGuard guard(QString::fromUtf8(argv[1]));
    const bool run = guard.tryToRun();
    std::printf("%s\n", run ? "run" : "busy");
    std::fflush(stdout);
    if (run && argc > 2 && std::strcmp(argv[2], "hold") == 0) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
        }
    }
    return 0;
}
