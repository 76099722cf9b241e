// Process-wide diagnostics: debug level, debug log, trace stream, the shared
// error report and counted file opening.
#pragma once

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>

extern int debug_level;
extern FILE* log_file;         // none until the engine opens its log
extern std::ostream trace_stream;  // discards everything while closed
extern bool trace_open;            // true while the trace file is open

// `KELVARA_TRACE << ...;` formats nothing while the trace is closed, so a
// closed trace costs one test instead of the formatting of every value.
#define KELVARA_TRACE \
    if (!trace_open) {  \
    } else              \
        trace_stream
extern std::atomic<int> open_file_count;

// Writes to the debug log when one is open; no-op otherwise.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_flush();

// Ends the process after a fatal report. A harness that feeds hostile data
// to a reader may set the hook to regain control; unset, the process exits.
extern void (*fatal_exit_hook)(int status);
[[noreturn]] void fatal_exit(int status);
// While an engine operation runs on a thread (an EngineCall lives), a fatal
// report unwinds to it as an EngineAbort instead of ending the caller's
// process: the engine turns it into a failed result.
struct EngineAbort {
    int status;
};
class EngineCall {
public:
    EngineCall();
    ~EngineCall();
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;
};
// A message for the user on standard error; ISO-8859-1 text in it is
// written in UTF-8 when the locale (LC_ALL, LC_CTYPE, LANG) asks for UTF-8.
// Also written to the log.
void user_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
bool locale_wants_utf8();

// The levels of syndata_error: up to kErrorFatal the process ends (status
// 1); above kErrorLastLogged the report is dropped; between, it is logged.
enum ErrorLevel : int {
    kErrorFatal = 1,
    kErrorSetup = 2,      // a model, file or step the run needs is missing or failed
    kErrorSkipped = 3,    // one item of data or input skipped, cut or replaced
    kErrorNotFound = 5,   // a sound, unit, key or method the data does not have
    kErrorNoStandIn = 6,  // a unit not found, and nothing can stand in for it
    kErrorLastLogged = 100,
    kErrorSilent = 1000,  // an expected miss at a list's edge
};
void syndata_error(const char* context, const char* message, int level);

// Whether a text fits its limit (terminator included); when it does not,
// says so on standard error, naming it as `what`.
bool text_fits(const std::string& text, size_t limit, const char* what);

FILE* counted_fopen(const char* path, const char* mode);
// Opens a data file for binary reading only when it is a regular file of
// its own (no link, FIFO, device or directory) without blocking on it;
// counted like counted_fopen. On failure `problem` says why.
FILE* counted_fopen_regular(const std::string& path, std::string& problem);
int counted_fclose(FILE* stream);
long file_length(FILE* stream);

// Creates a per-process file in a shared directory without following a
// planted link or reusing another user's file: an existing entry is removed
// first, then the file is created exclusively. Returns a stream or none;
// with read_back the stream can also read back what was written.
FILE* create_private_file(const std::string& path, int permissions, bool read_back = false);

// A per-process name in a shared directory that this process can use: the
// name itself when nothing stands there or the entry can be removed, else a
// fresh unpredictable name beside it (reserved as an empty file).
std::string usable_temp_name(const std::string& path);

// Files removed whenever the process ends, by exit (fatal reports included)
// or by an interrupt, hang-up or termination signal.
void remove_at_exit(const std::string& path);
void forget_at_exit(const std::string& path);

// Data files the engine could not use, each named once per process on
// standard error (repeats go to the log). A required one makes the engine
// fail (status 1 for the program); a missing optional one is named with
// what the speech goes without (`effect`, may be empty).
void report_unusable_file(const std::string& path, const std::string& problem, bool required);
void note_missing_optional_file(const std::string& path, const std::string& effect = "");
// How many required files this thread found unusable so far: the engine
// compares the count before and after each of its operations.
int required_file_failures();

// The trace file: opened above debug level 2, closed by the engine.
bool open_trace(const std::string& path);
void close_trace();
bool trace_is_open();
