// speak DATADIR VOICE INPUT OUTPUT: the MBROLA lines of a German text file,
// made through the installed engine's processing interface.
#include "morvent.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: speak DATADIR VOICE INPUT OUTPUT\n");
        return 2;
    }
    std::string pid = std::to_string(static_cast<long>(getpid()));
    Morvent engine(pid.c_str(), argv[1], "/tmp/", 0, 0, 1, 1);
    engine.ChangeVoice(nullptr, argv[2]);
    engine.Process(argv[4], 8, argv[3], 0, nullptr, nullptr, nullptr, nullptr);
    return 0;
}
