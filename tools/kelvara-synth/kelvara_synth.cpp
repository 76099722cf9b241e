// kelvara-synth: German text in, a waveform out. The options are those of
// kelvara; the output is WAV, AU or VOC by the output name's suffix, raw
// 16-bit samples otherwise (and on standard output).
#include "morvent.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kVersion[] = "This is kelvara-synth Version 0.94\n";

const char kUsage[] =
    "This is kelvara-synth Version 0.94\n"
    "Usage is \"kelvara-synth -pfmdvioh\"\n"
    "Kelvara-synth reads text from stdin (if no filename is given with the -i option)\n"
    "and writes speech samples to stdout (if no filename is given with the -o option).\n"
    "An output name with .wav, .au or .voc gets that file's header; any other name\n"
    "and stdout get bare 16-bit samples. The voice's unit inventory must exist.\n"
    "Valid options are:\n"
    "  -p path      - This option specifies the path to the kelvara files. Default\n"
    "                 value is /usr/local/kelvara/data/. The path must end with a separator '/'.\n"
    "  -m | -f      - This variable specifies the voice: m is male, f ist female\n"
    "  -d level     - Level specifies the amount of debugging information (default is 0).\n"
    "                 The debug info is written into files located in /tmp.\n"
    "  -v           - Gives the version number and exits.\n"
    "  -i name      - Specifies an input file name.\n"
    "  -o name      - Specifies an output file.\n"
    "  -h           - Prints this information.\n";

std::string option_value(const char* arg, const char* what) {
    std::string v = arg ? arg : "";
    require_fits(v, kOptionLimit, what);
    return v;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int run(int argc, char** argv) {
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    static char in_buf[8192];
    std::setvbuf(stdin, in_buf, _IOLBF, sizeof in_buf);

    std::string data_dir, input = "-", output = "-";
    std::string voice = "female";
    int debug = 0;
    int read_stdin = 1;
    int c;
    while ((c = getopt(argc, argv, "p:mfd:vi:o:h")) != -1) {
        switch (c) {
        case 'p': data_dir = option_value(optarg, "the -p value"); break;
        case 'm': voice = "male"; break;
        case 'f': voice = "female"; break;
        case 'd': debug = std::atoi(option_value(optarg, "the -d value").c_str()); break;
        case 'v': std::fputs(kVersion, stdout); return 0;
        case 'h': std::fputs(kUsage, stdout); std::fputs("\n", stdout); return 0;
        case 'i':
            input = option_value(optarg, "the -i value");
            read_stdin = 0;
            break;
        case 'o': output = option_value(optarg, "the -o value"); break;
        default: break;
        }
    }
    require_fits(data_dir, kPathLimit, "the data directory");

    if (input != "-") {
        FILE* f = std::fopen(input.c_str(), "r");
        if (!f) {
            std::fprintf(stderr, "kelvara-synth: cannot read input file %s\n", input.c_str());
            return 1;
        }
        std::fclose(f);
    }

    Morvent engine(pid.c_str(), data_dir.c_str(), "/tmp/", debug, read_stdin, 1, 0);
    engine.ChangeVoice(nullptr, voice.c_str());
    char* index = engine.GetIndexFileName();
    const std::string index_name = index;
    delete[] index;
    if (!exists(index_name)) {
        std::fprintf(stderr,
                     "kelvara-synth: no unit inventory for voice %s: %s is missing; record the voices with the "
                     "project's voice recorder (the build does it when MBROLA's de1 and de2 are installed) or "
                     "give -p a data directory whose voices have one\n",
                     voice.c_str(), index_name.c_str());
        return 1;
    }
    if (output.empty() || output[0] != '-') {
        FILE* f = std::fopen(output.c_str(), "ab");
        if (!f) {
            std::fprintf(stderr, "kelvara-synth: cannot create output file %s\n", output.c_str());
            return 1;
        }
        std::fclose(f);
    }
    const int result = engine.Process(output.c_str(), 0, input.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    std::fflush(stdout);
    // Standard input always ends with result 1 when it runs dry; a named
    // input reports its failed sentences.
    return read_stdin ? 0 : result;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("kelvara-synth: out of heap\n", stderr);
        return 1;
    }
}
