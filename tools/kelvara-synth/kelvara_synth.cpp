// kelvara-synth: German text in, a waveform out. The options are those of
// kelvara; the output is WAV, AU or VOC by the output name's suffix, raw
// 16-bit samples otherwise (and on standard output).
#include "command_line.h"
#include "morvent.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <fcntl.h>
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

// A closed standard stream would be taken by the next file opened (the log
// first): the output or the messages would end up in it. A closed output
// is refused; a closed standard error is kept from being reused.
bool standard_streams_ready(const CommandLine& line) {
    if (fcntl(STDERR_FILENO, F_GETFD) == -1) {
        const int fd = open("/dev/null", O_WRONLY);
        if (fd >= 0 && fd != STDERR_FILENO) close(fd);
    }
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1) return true;
    if (!line.output.empty() && line.output[0] == '-') {
        std::fputs("kelvara-synth: standard output is closed\n", stderr);
        return false;
    }
    const int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0 && fd != STDOUT_FILENO) close(fd);
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int run(int argc, char** argv) {
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    static char in_buf[8192];
    std::setvbuf(stdin, in_buf, _IOLBF, sizeof in_buf);

    CommandLine line;
    const int status = parse_command_line(argc, argv, kVersion, kUsage, line);
    if (status >= 0) return status;
    if (!standard_streams_ready(line) || !input_readable(line, "kelvara-synth")) return 1;

    Morvent engine(pid.c_str(), line.data_dir.c_str(), "/tmp/", line.debug, line.read_stdin, 1, 0);
    engine.ChangeVoice(nullptr, line.voice.c_str());
    char* index = engine.GetIndexFileName();
    const std::string index_name = index;
    delete[] index;
    if (!exists(index_name)) {
        std::fprintf(stderr,
                     "kelvara-synth: no unit inventory for voice %s: %s is missing; record the voices with the "
                     "project's voice recorder (the build does it when MBROLA's de1 and de2 are installed) or "
                     "give -p a data directory whose voices have one\n",
                     line.voice.c_str(), index_name.c_str());
        return 1;
    }
    if (!output_creatable(line, "kelvara-synth")) return 1;
    engine.Process(line.output.c_str(), 0, line.input.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    // The driver's result is 1 at every end of standard input and for a text
    // without words: the status says only what went wrong, and was said on
    // standard error: output not written, data the engine cannot work
    // without, a sentence not spoken.
    if (std::fflush(stdout) != 0 || engine.Failed() || engine.LostSentences() > 0) return 1;
    return 0;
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
