/*
 * Gives fuzz targets a private scratch directory, scratch files and in-memory streams. setup runs
 * its body once per process: it turns fatal exits into a FatalExit exception, creates the
 * directory under TMPDIR, /dev/shm or /tmp, and registers its removal at exit. scratch and
 * write_scratch need setup to have run first.
 */
#include "fuzz_support.h"

#include "byte_table.h"
#include "diag.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace fuzz {

namespace {

// Empty until setup succeeds, so it also marks whether setup has run; it ends in '/' so file names
// can be appended directly.
std::string scratch_dir;

// Installed as fatal_exit_hook so that guarded catches a fatal report and only the current input
// ends.
[[noreturn]] void throw_fatal(int status) { throw FatalExit{status}; }

void remove_scratch() {
    if (scratch_dir.empty()) return;
    if (DIR* d = opendir(scratch_dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((scratch_dir + e->d_name).c_str());
        closedir(d);
    }
    rmdir(scratch_dir.c_str());
}

}  // namespace

void setup() {
    // Later calls return here, so one directory and one exit handler exist per process.
    if (!scratch_dir.empty()) return;
    fatal_exit_hook = throw_fatal;
    // Every input goes through a file or two: on a disk that costs twenty
    // times the executions a memory file system gives.
    const char* tmp = std::getenv("TMPDIR");
    if (!tmp || !*tmp) tmp = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(tmp) + "/kelvara-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created path.
    if (!mkdtemp(&pattern[0])) {
        std::perror("kelvara fuzz: scratch directory");
        std::abort();
    }
    scratch_dir = pattern + "/";
    std::atexit(remove_scratch);
}

const std::string& scratch() { return scratch_dir; }

std::string write_scratch(const std::string& name, const uint8_t* data, size_t size, bool encode) {
    const std::string path = scratch_dir + name;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Only the copy is substituted; the caller's data stays unchanged.
    if (encode) lexicon_substitute(bytes);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

MemoryStream::MemoryStream(const uint8_t* data, size_t size) : bytes(data, data + size) {
    // An empty buffer is no valid memory stream; an empty file stands in.
    stream = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
    if (!stream) {
        std::perror("kelvara fuzz: memory stream");
        std::abort();
    }
}

MemoryStream::~MemoryStream() { std::fclose(stream); }

FILE* null_output() {
    static FILE* out = std::fopen("/dev/null", "w");
    return out;
}

}  // namespace fuzz
