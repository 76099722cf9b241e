// kelvara: German text in, MBROLA phoneme lines out.
#include "command_line.h"
#include "morvent.h"

#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
    std::string pid = std::to_string(static_cast<long>(getpid()));
    // The buffers are static because setvbuf keeps using them until the streams close, which
    // happens at exit, after main has returned; setvbuf must also come before any other use of the
    // stream.
    static char in_buf[8192], out_buf[8192];
    // Line buffering hands each line on at its newline, so whatever reads the output through a
    // pipe gets each phoneme line as soon as it is written.
    std::setvbuf(stdin, in_buf, _IOLBF, sizeof in_buf);
    std::setvbuf(stdout, out_buf, _IOLBF, sizeof out_buf);

    CommandLine line;
    const int status = parse_command_line(argc, argv, kVersion, kUsage, line);
    // A non-negative status ends the run with that value; a negative one lets processing go on.
    if (status >= 0) return status;
    // The output is checked only when the input passed, since || stops at the first failure.
    if (!input_readable(line, "kelvara") || !output_creatable(line, "kelvara")) return 1;

    Morvent* engine = new Morvent(pid.c_str(), line.data_dir.c_str(), "/tmp/", line.debug, line.read_stdin, 1, 1);
    engine->ChangeVoice(nullptr, line.voice.c_str());
    engine->Process(line.output.c_str(), kMbrolaLines, line.input.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    // The driver's result is 1 at every end of standard input; only a real
    // failure (output not written, data the engine cannot work without)
    // makes the status 1.
    const int result = engine->Failed() ? 1 : 0;
    // Failed() is read into result before the engine is deleted, because it cannot be asked
    // afterwards.
    delete engine;
    return result;
}
