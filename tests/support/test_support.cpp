/*
 * Test helpers that create scratch files and capture output, most of them scoped objects. TempDir
 * makes a directory with mkdtemp and deletes it through a shell rm -rf. PrivateHome points HOME at
 * that directory and puts the old value back when it is destroyed. LogCapture and DebugLevel swap
 * the process-wide log_file and debug_level and restore them in their destructors. The stream
 * helpers write to a tmpfile and read it back from its start.
 */
#include "test_support.h"

#include "diag.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

TempDir::TempDir() {
    // mkdtemp rewrites the X's in place, so the template must be a writable array rather than a
    // string literal.
    char tmpl[] = "/tmp/kelvara-test-XXXXXX";
    char* d = mkdtemp(tmpl);
    dir = std::string(d ? d : "/tmp") + "/";
}

TempDir::~TempDir() {
    // The path goes to the shell inside single quotes; when removal fails the failure is only
    // printed, because nothing can be thrown from here.
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

void TempDir::write(const std::string& name, const std::string& contents) const {
    std::ofstream out(dir + name, std::ios::binary);
    out << contents;
}

PrivateHome::PrivateHome() {
    const char* h = std::getenv("HOME");
    // had_home tells an unset HOME apart from an empty one, so the destructor can unset it instead
    // of setting it to "".
    had_home = h != nullptr;
    saved_home = h ? h : "";
    setenv("HOME", path().c_str(), 1);
    unsetenv("HOST");
}

PrivateHome::~PrivateHome() {
    if (had_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

std::string read_file(const std::string& path) {
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path) {
    struct stat st;
    // lstat does not follow symlinks, so a dangling link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

CommandResult run_command(const std::string& command) {
    CommandResult r;
    // Only standard output is collected; standard error passes through. status stays -1 when popen
    // fails or the command ends by a signal.
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

namespace {
std::string rewind_and_read(FILE* f) {
    // The flush comes before the rewind so that buffered writes are in the file before it is read
    // from the start.
    std::fflush(f);
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    return out;
}
}  // namespace

// The previous log_file is kept and put back in the destructor before the temporary file is
// closed, so logging never points at a closed stream.
LogCapture::LogCapture() : saved(log_file), file(std::tmpfile()) { log_file = file; }

LogCapture::~LogCapture() {
    log_file = saved;
    if (file) std::fclose(file);
}

// Each call reads from the start; afterwards the position is at the end, so later log output is
// appended.
std::string LogCapture::text() { return file ? rewind_and_read(file) : std::string(); }

std::string capture(const std::function<void(FILE*)>& write) {
    FILE* f = std::tmpfile();
    // Gives "" when no temporary file can be created.
    if (!f) return "";
    write(f);
    std::string out = rewind_and_read(f);
    std::fclose(f);
    return out;
}

DebugLevel::DebugLevel(int level) : saved(debug_level) { debug_level = level; }
DebugLevel::~DebugLevel() { debug_level = saved; }

FILE* stream_of(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}
