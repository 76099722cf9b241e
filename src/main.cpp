// kelvara: German text in, MBROLA phoneme lines out.
#include "diag.h"
#include "morvent.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

const char kVersion[] = "This is kelvara Version 0.94\n";

const char kUsage[] =
    "This is kelvara Version 0.94\n"
    "Usage is \"kelvara -pfmdvioh\"\n"
    "Kelvara reads text from stdin (if no filename is given with the -i option)\n"
    "and writes MBROLA input to stdout (if no filename is given with the -o option)\n"
    "Kelvara reads its global settings from a file \"morvent.cfg\" located in\n"
    "a directory specified by the -p option. If a file \"~/.kelvararc\" is found,\n"
    "its values overwrite those settings, and command line options overwrite the rest.\n"
    "Valid options are:\n"
    "  -p path      - This option specifies the path to the kelvara files. Default\n"
    "                 value is /usr/local/kelvara/data/. The path must end with a separator '/'.\n"
    "  -m | -f      - This variable specifies the voice: m is male, f ist female\n"
    "  -d level     - Level specifies the amount of debugging information (default is 0).\n"
    "                 The higher the number, the more information is given. The debug info\n"
    "                 is written into files located in /tmp.\n"
    "  -v           - Gives the version number and exits.\n"
    "  -i name      - Specifies an input file name or an input text, depending on the mode.\n"
    "  -o name      - Specifies an output file.\n"
    "  -h           - Prints this information.\n";

std::string option_value(const char* arg, const char* what) {
    std::string v = arg ? arg : "";
    require_fits(v, kOptionLimit, what);
    return v;
}

// A command line the program does not understand: the problem and the usage
// line on standard error, status 2.
[[noreturn]] void bad_usage(const std::string& problem) {
    user_message("kelvara: %s\nUsage is \"kelvara -pfmdvioh\" (kelvara -h tells more)\n", problem.c_str());
    std::exit(2);
}

// An input that can be opened but not read (a directory) is refused here,
// before the engine reports it only in its log.
bool input_readable(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "r");
    if (!f) return false;
    std::fgetc(f);
    const bool ok = !std::ferror(f);
    const int saved = errno;
    std::fclose(f);
    errno = saved;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pid = std::to_string(static_cast<long>(getpid()));
    static char in_buf[8192], out_buf[8192];
    std::setvbuf(stdin, in_buf, _IOLBF, sizeof in_buf);
    std::setvbuf(stdout, out_buf, _IOLBF, sizeof out_buf);

    std::string data_dir, input = "-", output = "-";
    std::string voice = "female";
    int debug = 0;
    int read_stdin = 1;

    int c;
    opterr = 0;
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
        default:
            if (std::strchr("pdio", optopt))
                bad_usage(std::string("option -") + static_cast<char>(optopt) + " needs a value");
            bad_usage(std::string("unknown option -") + static_cast<char>(optopt));
        }
    }
    if (optind < argc) bad_usage(std::string("unexpected operand ") + argv[optind]);
    require_fits(data_dir, kPathLimit, "the data directory");

    // Failure to read the input or create the output must not pass as success.
    if (input != "-" && !input_readable(input)) {
        user_message("kelvara: cannot read input file %s: %s\n", input.c_str(), std::strerror(errno));
        return 1;
    }
    if (output.empty() || output[0] != '-') {
        FILE* f = std::fopen(output.c_str(), "ab");
        if (!f) {
            user_message("kelvara: cannot create output file %s: %s\n", output.c_str(), std::strerror(errno));
            return 1;
        }
        std::fclose(f);
    } else if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
        // A closed standard output would be taken by the next file opened.
        user_message("kelvara: standard output is closed\n");
        return 1;
    }

    Morvent* engine = new Morvent(pid.c_str(), data_dir.c_str(), "/tmp/", debug, read_stdin, 1, 1);
    engine->ChangeVoice(nullptr, voice.c_str());
    engine->Process(output.c_str(), 8, input.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    // The driver's result is 1 at every end of standard input; only a real
    // failure (output not written, data the engine cannot work without)
    // makes the status 1.
    const int status = engine->Failed() ? 1 : 0;
    delete engine;
    return status;
}
