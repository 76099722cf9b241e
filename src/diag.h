// Process-wide diagnostics: debug level, debug log, trace stream, the shared
// error report and counted file opening.
#pragma once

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
extern int open_file_count;

// Writes to the debug log when one is open; no-op otherwise.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_flush();

// Level > 100: silent. Otherwise logged; levels 0 and 1 end the process (status 1).
void syndata_error(const char* context, const char* message, int level);

FILE* counted_fopen(const char* path, const char* mode);
int counted_fclose(FILE* stream);
long file_length(FILE* stream);

// Creates a per-process file in a shared directory without following a
// planted link or reusing another user's file: an existing entry is removed
// first, then the file is created exclusively. Returns a stream or none.
FILE* create_private_file(const std::string& path, int permissions);

// The trace file: opened above debug level 2, closed by the engine.
bool open_trace(const std::string& path);
void close_trace();
bool trace_is_open();
