// Small helpers shared by the test suites.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The directory with its final '/'.
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + name; }
    void write(const std::string& name, const std::string& contents) const;

private:
    std::string dir;
};

// A fresh directory set as HOME, with HOST unset, while it lives, so the
// user's own ~/.kelvararc stays out of a test.
class PrivateHome : public TempDir {
public:
    PrivateHome();
    ~PrivateHome();

private:
    std::string saved_home;
    bool had_home;
};

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct CommandResult {
    int status = -1;  // exit status, or -1 when the command did not exit normally
    std::string out;
};
// Runs a shell command and collects its standard output.
CommandResult run_command(const std::string& command);

// Points the debug log at a temporary file while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string text();

private:
    FILE* saved;
    FILE* file;
};

// What a writer puts on a stream, as text.
std::string capture(const std::function<void(FILE*)>& write);

// A temporary stream holding the given bytes, positioned at its start; the
// caller closes it.
FILE* stream_of(const std::string& bytes);

// Sets the process-wide debug level while it lives.
class DebugLevel {
public:
    explicit DebugLevel(int level);
    ~DebugLevel();
    DebugLevel(const DebugLevel&) = delete;
    DebugLevel& operator=(const DebugLevel&) = delete;

private:
    int saved;
};
