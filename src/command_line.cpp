#include "command_line.h"

#include "morvent.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string option_value(const char* arg, const char* what) {
    std::string v = arg ? arg : "";
    require_fits(v, kOptionLimit, what);
    return v;
}

}  // namespace

int parse_command_line(int argc, char** argv, const char* version, const char* usage, CommandLine& line) {
    int c;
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
        default: break;
        }
    }
    require_fits(line.data_dir, kPathLimit, "the data directory");
    return -1;
}

// Failure to read the input or create the output must not pass as success.
bool input_readable(const CommandLine& line, const char* program) {
    if (line.input == "-") return true;
    FILE* f = std::fopen(line.input.c_str(), "r");
    if (!f) {
        std::fprintf(stderr, "%s: cannot read input file %s\n", program, line.input.c_str());
        return false;
    }
    std::fclose(f);
    return true;
}

bool output_creatable(const CommandLine& line, const char* program) {
    if (!line.output.empty() && line.output[0] == '-') return true;
    FILE* f = std::fopen(line.output.c_str(), "ab");
    if (!f) {
        std::fprintf(stderr, "%s: cannot create output file %s\n", program, line.output.c_str());
        return false;
    }
    std::fclose(f);
    return true;
}
