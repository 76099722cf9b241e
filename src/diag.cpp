/*
 * Gives the engine its logging, fatal exits, user messages and file handling. log_printf writes
 * only while log_file is set; user_message also prints to stderr, as UTF-8 when the locale asks
 * for it. fatal_exit throws EngineAbort inside an EngineCall scope on the same thread and exits
 * otherwise. Files are opened and closed with a running count, created exclusively without
 * following links, and registered for removal at exit or on a fatal signal. Unusable and missing
 * files are shown to the user once per process, and the trace stream writes through a stdio file.
 */
#include "diag.h"

#include "audio_header.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <mutex>
#include <set>
#include <vector>

#include "latin1.h"
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

int debug_level = 0;
// While null, log_printf and log_flush do nothing, and user_message prints only to stderr.
FILE* log_file = nullptr;
// Raised by each successful counted open and lowered only by a successful counted_fclose, so it
// counts the files still open.
std::atomic<int> open_file_count{0};

namespace {

// A streambuf over a stdio stream, so the trace file can be created with
// the same exclusive-open care as the log.
class StdioBuf : public std::streambuf {
public:
    // While null the buffer takes no characters, so writes to the trace stream fail instead of
    // crashing.
    FILE* fp = nullptr;

protected:
    int_type overflow(int_type c) override {
        if (!fp) return traits_type::eof();
        // An eof passed in asks for no write, and not_eof reports success.
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        return std::fputc(c, fp) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (!fp) return 0;
        return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<size_t>(n), fp));
    }
    int sync() override { return fp ? std::fflush(fp) : 0; }
};

StdioBuf trace_buf;

}  // namespace

// Starts without a buffer, so writes before open_trace only set the stream's badbit.
std::ostream trace_stream(nullptr);
bool trace_open = false;

void log_printf(const char* fmt, ...) {
    if (!log_file) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(log_file, fmt, ap);
    va_end(ap);
}

void log_flush() {
    // Called after every lexeme and record fetch: with nothing pending a
    // flush would do nothing, so the lock and call are spared.
    if (log_file && __fpending(log_file) > 0) std::fflush(log_file);
}

void (*fatal_exit_hook)(int status) = nullptr;

namespace {
// Raised and lowered by EngineCall's constructor and destructor, so a nonzero depth means this
// thread is inside an engine call.
thread_local int engine_call_depth = 0;
}

EngineCall::EngineCall() { ++engine_call_depth; }
EngineCall::~EngineCall() { --engine_call_depth; }

// The hook runs first and may return. Inside an engine call the throw unwinds back to the caller;
// otherwise the process ends.
void fatal_exit(int status) {
    if (fatal_exit_hook) fatal_exit_hook(status);
    if (engine_call_depth > 0) throw EngineAbort{status};
    std::exit(status);
}

// Uses the first non-empty of LC_ALL, LC_CTYPE and LANG. For example "de_DE.UTF-8" lowercases to
// "de_de.utf-8", which contains "utf-8".
bool locale_wants_utf8() {
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    if (!name) return false;
    std::string lower;
    for (const char* p = name; *p; ++p) lower += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

void user_message(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    // The first vsnprintf only measures the text and uses up ap, which is why the copy is needed
    // for the second call.
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::vector<char> buffer(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    if (n > 0) std::vsnprintf(buffer.data(), buffer.size(), fmt, again);
    va_end(again);
    const std::string text(buffer.data());
    // When the log is stderr the text is skipped here, so it is not printed twice.
    if (log_file && log_file != stderr) {
        std::fputs(text.c_str(), log_file);
        std::fflush(log_file);
    }
    const std::string shown = locale_wants_utf8() ? latin1_to_utf8(text) : text;
    std::fputs(shown.c_str(), stderr);
}

// The limit counts the terminator: with a limit of 256, at most 255 characters fit.
bool text_fits(const std::string& text, size_t limit, const char* what) {
    if (text.size() + 1 <= limit) return true;
    user_message("kelvara: %s is too long (%zu characters, at most %zu)\n", what, text.size(), limit - 1);
    return false;
}

void syndata_error(const char* context, const char* message, int level) {
    // Levels above kErrorLastLogged are neither logged nor fatal.
    if (level > kErrorLastLogged) return;
    log_printf("Error during syndata handling (%s) : %s\n", context ? context : "", message ? message : "");
    if (level == 0 || level == kErrorFatal) {
        log_flush();
        fatal_exit(1);
    }
}

FILE* counted_fopen(const char* path, const char* mode) {
    FILE* f = std::fopen(path, mode);
    if (f) {
        ++open_file_count;
        if (debug_level > 7)
            log_printf("File %s opened with %s (%p) - %d Open Files\n", path, mode, static_cast<void*>(f),
                       open_file_count.load());
    } else {
        log_printf("Cannot Open %s with %s - %d Open Files\n", path, mode, open_file_count.load());
    }
    log_flush();
    return f;
}

FILE* counted_fopen_regular(const std::string& path, std::string& problem) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW makes a link fail with
    // ELOOP. Blocking mode is restored before the descriptor becomes a stream.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    FILE* f = nullptr;
    if (fd < 0) {
        problem = errno == ELOOP ? "is a link, not a file of the voice" : std::strerror(errno);
    } else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || !(f = fdopen(fd, "rb"))) {
        problem = std::strerror(errno);
    }
    // problem is written only on failure. The descriptor is closed here and the count is not
    // raised.
    if (!f) {
        if (fd >= 0) close(fd);
        log_printf("Cannot Open %s with %s - %d Open Files\n", path.c_str(), "rb", open_file_count.load());
        log_flush();
        return nullptr;
    }
    ++open_file_count;
    if (debug_level > 7)
        log_printf("File %s opened with rb (%p) - %d Open Files\n", path.c_str(), static_cast<void*>(f), open_file_count.load());
    return f;
}

int counted_fclose(FILE* stream) {
    if (debug_level > 7) log_printf("Closing File %p\n", static_cast<void*>(stream));
    // A null stream gives EOF and leaves the count unchanged.
    if (!stream) {
        log_printf("Cannot close file - %d Open Files\n", open_file_count.load());
        return EOF;
    }
    int r = std::fclose(stream);
    if (r != 0)
        log_printf("Cannot close file - %d Open Files\n", open_file_count.load());
    else
        --open_file_count;
    return r;
}

// Returns -1 on any failure; otherwise the stream's position is restored, so reading goes on where
// it was.
long file_length(FILE* stream) {
    if (!stream) return -1;
    long pos = std::ftell(stream);
    if (pos < 0) return -1;
    if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
    long len = std::ftell(stream);
    if (len < 0) return -1;
    if (std::fseek(stream, pos, SEEK_SET) != 0) return -1;
    return len;
}

FILE* create_private_file(const std::string& path, int permissions, bool read_back) {
    struct stat st;
    // Whatever is at the path, a link included, is removed first; if it cannot be removed, nothing
    // is created.
    if (lstat(path.c_str(), &st) == 0 && unlink(path.c_str()) != 0) return nullptr;
    // O_EXCL with O_NOFOLLOW makes creation fail if anything appears at the path in between,
    // instead of writing through it.
    int fd = open(path.c_str(), (read_back ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  permissions);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, read_back ? "w+" : "w");
    if (!f) close(fd);
    return f;
}

// Returns the path itself when it is absent or can be removed. Otherwise mkstemp creates a unique
// sibling and leaves it closed, and create_private_file later unlinks it and creates it again.
std::string usable_temp_name(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return path;
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return path;
    std::string fresh = path + ".XXXXXX";
    int fd = mkstemp(&fresh[0]);
    if (fd < 0) return path;  // creating it will fail and be reported
    close(fd);
    log_printf("%s is taken, using %s\n", path.c_str(), fresh.c_str());
    return fresh;
}

namespace {

// Kept in fixed storage, so the signal handler only reads plain memory.
constexpr int kExitFiles = 32;
constexpr size_t kExitPathLimit = 1024;
// At most 32 paths, each shorter than 1024 bytes; an emptied slot is skipped and can be reused.
char exit_files[kExitFiles][kExitPathLimit];
volatile sig_atomic_t exit_file_count = 0;

void remove_exit_files() {
    for (int i = 0; i < exit_file_count; ++i)
        if (exit_files[i][0]) unlink(exit_files[i]);
}

// The default action is restored and the signal raised again, so the process still ends as that
// signal would end it, after the cleanup.
void on_signal(int signal) {
    // An audio output keeps what was written before the signal.
    complete_open_headers();
    remove_exit_files();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void install_exit_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(remove_exit_files);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1}) {
        struct sigaction old;
        // A signal the caller ignores stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        std::signal(s, on_signal);
    }
}

}  // namespace

// Engines on other threads register their names too.
static std::mutex exit_files_mutex;

// Empty, overlong and duplicate paths are ignored, and so is a new path once all 32 slots are
// used.
void remove_at_exit(const std::string& path) {
    std::lock_guard<std::mutex> lock(exit_files_mutex);
    install_exit_handlers();
    if (path.empty() || path.size() >= kExitPathLimit) return;
    int free_slot = -1;
    for (int i = 0; i < exit_file_count; ++i) {
        if (path == exit_files[i]) return;
        if (!exit_files[i][0] && free_slot < 0) free_slot = i;
    }
    if (free_slot < 0) {
        if (exit_file_count >= kExitFiles) return;
        free_slot = exit_file_count;
        // The new slot is emptied before the count covers it, so a signal in between finds an
        // empty slot and not stale text.
        exit_files[free_slot][0] = '\0';
        exit_file_count = exit_file_count + 1;
    }
    std::memcpy(exit_files[free_slot], path.c_str(), path.size() + 1);
}

// Only empties the slot; the file stays on disk and the slot can take another path.
void forget_at_exit(const std::string& path) {
    std::lock_guard<std::mutex> lock(exit_files_mutex);
    for (int i = 0; i < exit_file_count; ++i)
        if (path == exit_files[i]) exit_files[i][0] = '\0';
}

namespace {

// Counted per thread: an engine compares the count around its own calls,
// so engines on other threads do not see each other's failures.
thread_local int required_failures = 0;

// A file is named once per process, however often an engine (or a voice
// change) loads it again.
std::mutex said_mutex;
std::set<std::string> said;

bool first_time(const std::string& message) {
    std::lock_guard<std::mutex> lock(said_mutex);
    // insert reports true only for a message the set did not hold yet.
    return said.insert(message).second;
}

}  // namespace

void report_unusable_file(const std::string& path, const std::string& problem, bool required) {
    if (required) ++required_failures;
    char text[64];
    std::snprintf(text, sizeof text, "kelvara: %s ", required ? "cannot use" : "ignoring");
    const std::string message = text + path + ": " + problem + "\n";
    // Later repeats of the same message go only to the log.
    if (first_time(message))
        user_message("%s", message.c_str());
    else
        log_printf("%s", message.c_str());
}

void note_missing_optional_file(const std::string& path, const std::string& effect) {
    const std::string message = "kelvara: optional data file " + path + " not found" +
                                (effect.empty() ? std::string() : "; " + effect) + "\n";
    if (first_time(message))
        user_message("%s", message.c_str());
    else
        log_printf("%s", message.c_str());
    log_flush();
}

// An engine compares this value before and after its own calls to see whether a required file
// failed in between.
int required_file_failures() { return required_failures; }

// Any open trace is closed first. The file is created anew with mode 0664, before the umask.
bool open_trace(const std::string& path) {
    close_trace();
    FILE* f = create_private_file(path, 0664);
    if (!f) return false;
    trace_buf.fp = f;
    trace_stream.rdbuf(&trace_buf);
    trace_stream.clear();
    trace_open = true;
    return true;
}

void close_trace() {
    if (trace_buf.fp) {
        trace_stream.flush();
        std::fclose(trace_buf.fp);
        trace_buf.fp = nullptr;
    }
    trace_stream.rdbuf(nullptr);
    trace_open = false;
}

// Reads the file pointer, not trace_open, so it tells whether writes can reach a file.
bool trace_is_open() { return trace_buf.fp != nullptr; }
