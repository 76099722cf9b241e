// The command line shared by kelvara and kelvara-synth: the options, and
// the checks of the input and output files before the engine is built.
#pragma once

#include <string>

struct CommandLine {
    std::string data_dir;
    std::string input = "-";
    std::string output = "-";
    std::string voice = "female";
    int debug = 0;
    int read_stdin = 1;
};

// Reads the options -p -m -f -d -v -i -o -h (and --help, the same as -h).
// Returns -1 when the program is to go on, else its exit status: 0 after -v
// or -h printed `version` or `usage`, 2 for a command line it refuses (the
// problem and the usage line are on standard error).
int parse_command_line(int argc, char** argv, const char* version, const char* usage, CommandLine& line);
// The input must be readable; reports on standard error under `program`.
bool input_readable(const CommandLine& line, const char* program);
// A named output must be creatable; reports on standard error under `program`.
bool output_creatable(const CommandLine& line, const char* program);
