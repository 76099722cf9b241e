#include "diag.h"

#include <cstdarg>
#include <cstdlib>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

int debug_level = 0;
FILE* log_file = nullptr;
int open_file_count = 0;

namespace {

// A streambuf over a stdio stream, so the trace file can be created with
// the same exclusive-open care as the log.
class StdioBuf : public std::streambuf {
public:
    FILE* fp = nullptr;

protected:
    int_type overflow(int_type c) override {
        if (!fp) return traits_type::eof();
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
    if (log_file) std::fflush(log_file);
}

void syndata_error(const char* context, const char* message, int level) {
    if (level > 100) return;
    log_printf("Error during syndata handling (%s) : %s\n", context ? context : "", message ? message : "");
    if (level == 0 || level == 1) {
        log_flush();
        std::exit(1);
    }
}

FILE* counted_fopen(const char* path, const char* mode) {
    FILE* f = std::fopen(path, mode);
    if (f) {
        ++open_file_count;
        if (debug_level > 7)
            log_printf("File %s opened with %s (%p) - %d Open Files\n", path, mode, static_cast<void*>(f),
                       open_file_count);
    } else {
        log_printf("Cannot Open %s with %s - %d Open Files\n", path, mode, open_file_count);
    }
    log_flush();
    return f;
}

int counted_fclose(FILE* stream) {
    if (debug_level > 7) log_printf("Closing File %p\n", static_cast<void*>(stream));
    if (!stream) {
        log_printf("Cannot close file - %d Open Files\n", open_file_count);
        return EOF;
    }
    int r = std::fclose(stream);
    if (r != 0)
        log_printf("Cannot close file - %d Open Files\n", open_file_count);
    else
        --open_file_count;
    return r;
}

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

FILE* create_private_file(const std::string& path, int permissions) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && unlink(path.c_str()) != 0) return nullptr;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "w");
    if (!f) close(fd);
    return f;
}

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

bool trace_is_open() { return trace_buf.fp != nullptr; }
