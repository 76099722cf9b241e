#include "command_line.h"

#include "diag.h"
#include "morvent.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string option_value(const char* arg, const char* what) {
    std::string v = arg ? arg : "";
    require_fits(v, kOptionLimit, what);
    return v;
}

// A command line the program does not understand: the problem and the usage
// line on standard error, status 2.
[[noreturn]] void bad_usage(const char* program, const std::string& problem) {
    user_message("%s: %s\nUsage is \"%s -pfmdvioh\" (%s -h tells more)\n", program, problem.c_str(), program, program);
    std::exit(2);
}

}  // namespace

int parse_command_line(int argc, char** argv, const char* version, const char* usage, CommandLine& line) {
    const char* program = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    program = program ? program + 1 : (argc > 0 && argv[0] ? argv[0] : "kelvara");
    int c;
    opterr = 0;
    while ((c = getopt(argc, argv, "p:mfd:vi:o:h")) != -1) {
        switch (c) {
        case 'p': line.data_dir = option_value(optarg, "the -p value"); break;
        case 'm': line.voice = "male"; break;
        case 'f': line.voice = "female"; break;
        case 'd': line.debug = std::atoi(option_value(optarg, "the -d value").c_str()); break;
        case 'v': std::fputs(version, stdout); return 0;
        case 'h': std::fputs(usage, stdout); std::fputs("\n", stdout); return 0;
        case 'i':
            line.input = option_value(optarg, "the -i value");
            line.read_stdin = 0;
            break;
        case 'o': line.output = option_value(optarg, "the -o value"); break;
        default:
            if (std::strchr("pdio", optopt))
                bad_usage(program, std::string("option -") + static_cast<char>(optopt) + " needs a value");
            bad_usage(program, std::string("unknown option -") + static_cast<char>(optopt));
        }
    }
    if (optind < argc) bad_usage(program, std::string("unexpected operand ") + argv[optind]);
    require_fits(line.data_dir, kPathLimit, "the data directory");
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
