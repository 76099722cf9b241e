// Shared pieces of the fuzz targets: each target file defines
// LLVMFuzzerTestOneInput over one reader of outside data. The same file is
// linked with libFuzzer in a fuzzing build and with replay_main.cpp in every
// other build, where it replays the seed corpus and the crash fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// A reader's fatal report (a malformed rule file and the like) ends the
// process by design; in a target it ends only the current input.
struct FatalExit {
    int status;
};

// Quiet diagnostics, the fatal-exit hook and a private scratch directory;
// safe to call on every input.
void setup();

// The scratch directory, ending in '/'; removed when the process exits.
const std::string& scratch();

// Writes the bytes to a file in the scratch directory and returns its path;
// with encode, under the byte substitution of the lexicons and rule files.
std::string write_scratch(const std::string& name, const uint8_t* data, size_t size, bool encode = false);

// A read stream over a copy of the bytes.
class MemoryStream {
public:
    MemoryStream(const uint8_t* data, size_t size);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    FILE* get() const { return stream; }

private:
    std::vector<char> bytes;
    FILE* stream = nullptr;
};

// A write stream whose bytes are thrown away.
FILE* null_output();

// Runs the body; a fatal report inside it returns false instead of exiting.
template <class Body>
bool guarded(Body&& body) {
    try {
        body();
        return true;
    } catch (const FatalExit&) {
        return false;
    }
}

}  // namespace fuzz
