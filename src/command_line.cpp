#include "command_line.h"

#include "diag.h"
#include "morvent.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A command line the program does not understand: the problem and the usage
// line on standard error; the program ends with status 2.
int bad_usage(const char* program, const std::string& problem) {
    user_message("%s: %s\nUsage is \"%s -pfmdvioh\" (%s -h tells more)\n", program, problem.c_str(), program, program);
    return 2;
}

// A debug level is a whole number, nothing else.
bool read_level(const char* text, int& level) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    level = static_cast<int>(value);
    return true;
}

}  // namespace

int parse_command_line(int argc, char** argv, const char* version, const char* usage, CommandLine& line) {
    const char* program = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    program = program ? program + 1 : (argc > 0 && argv[0] ? argv[0] : "kelvara");
    // "--help" is what users try first; it means -h.
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            std::fputs("\n", stdout);
            return 0;
        }
    }
    int c;
    opterr = 0;
    optind = 1;
    while ((c = getopt(argc, argv, "p:mfd:vi:o:h")) != -1) {
        const std::string value = optarg ? optarg : "";
        if (optarg && !text_fits(value, kOptionLimit, (std::string("the -") + static_cast<char>(c) + " value").c_str()))
            return 2;
        switch (c) {
        case 'p': line.data_dir = value; break;
        case 'm': line.voice = "male"; break;
        case 'f': line.voice = "female"; break;
        case 'd':
            if (!read_level(optarg, line.debug)) return bad_usage(program, "the debug level must be a number: " + value);
            break;
        case 'v': std::fputs(version, stdout); return 0;
        case 'h': std::fputs(usage, stdout); std::fputs("\n", stdout); return 0;
        case 'i':
            line.input = value;
            line.read_stdin = 0;
            break;
        case 'o': line.output = value; break;
        default:
            if (std::strchr("pdio", optopt))
                return bad_usage(program, std::string("option -") + static_cast<char>(optopt) + " needs a value");
            return bad_usage(program, std::string("unknown option -") + static_cast<char>(optopt));
        }
    }
    if (optind < argc) return bad_usage(program, std::string("unexpected operand ") + argv[optind]);
    // Joined to file names by concatenation: the final '/' is added when
    // it is missing.
    if (!line.data_dir.empty() && line.data_dir.back() != '/') line.data_dir += '/';
    if (!text_fits(line.data_dir, kPathLimit, "the data directory")) return 2;
    return -1;
}

// Failure to read the input or create the output must not pass as success.
// An input that opens but cannot be read (a directory) is refused here too.
bool input_readable(const CommandLine& line, const char* program) {
    if (line.input == "-") return true;
    FILE* f = std::fopen(line.input.c_str(), "r");
    bool ok = f != nullptr;
    if (f) {
        std::fgetc(f);
        ok = !std::ferror(f);
        const int saved = errno;
        std::fclose(f);
        errno = saved;
    }
    if (!ok) user_message("%s: cannot read input file %s: %s\n", program, line.input.c_str(), std::strerror(errno));
    return ok;
}

bool output_creatable(const CommandLine& line, const char* program) {
    if (!line.output.empty() && line.output[0] == '-') {
        // A closed standard output would be taken by the next file opened.
        if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
            user_message("%s: standard output is closed\n", program);
            return false;
        }
        return true;
    }
    FILE* f = std::fopen(line.output.c_str(), "ab");
    if (!f) {
        user_message("%s: cannot create output file %s: %s\n", program, line.output.c_str(), std::strerror(errno));
        return false;
    }
    std::fclose(f);
    return true;
}
