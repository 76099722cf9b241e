/*
 * Implements TFile: the name is kept as parts, with full as their concatenation rebuilt after each
 * change. Opening puts the FILE in a new Shared holder, so copies made earlier keep the stream
 * they had. Every stream operation first checks open and returns a failure value when closed.
 * Size, times and Exists ask the file system about the full name with stat, not the open stream.
 */
#include "tfile.h"

#include <cstdarg>
#include <sys/stat.h>

TFile::TFile() = default;

TFile::TFile(const std::string& name) { split(name); }

// full is rebuilt from the copied parts rather than copied.
TFile::TFile(const TFile& other)
    : prefix(other.prefix), directory(other.directory), base(other.base), extension(other.extension),
      stream(other.stream), open(other.open) {
    compose();
}

TFile& TFile::operator=(const TFile& other) {
    if (this == &other) return *this;
    prefix = other.prefix;
    directory = other.directory;
    base = other.base;
    extension = other.extension;
    stream = other.stream;
    open = other.open;
    compose();
    return *this;
}

TFile::~TFile() = default;

// Example: "dir/a.b.txt" gives directory "dir/", base "a.b" and extension ".txt"; in "x.d/file"
// the dot is before the slash, so base is "file" with no extension; ".profile" gives an empty base
// and extension ".profile". The prefix is left as it was.
void TFile::split(const std::string& name) {
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    directory = name.substr(0, start);
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        base = name.substr(start);
        extension.clear();
    } else {
        base = name.substr(start, dot - start);
        extension = name.substr(dot);
    }
    compose();
}

// Only 'b' and 't' are accepted. Without reopen, an open TFile is reported open without opening
// anything, whatever mode is asked. With reopen (OpenRead only), a success replaces the stream,
// and a failure while open keeps the old stream and still returns true.
bool TFile::open_mode(char kind, const char* b_mode, const char* t_mode, bool reopen) {
    if (kind != 'b' && kind != 't') return false;
    if (open && !reopen) return true;
    FILE* fp = std::fopen(full.c_str(), kind == 'b' ? b_mode : t_mode);
    if (fp) {
        // Dropping the previous holder closes its FILE only when no copy still holds it.
        stream = std::make_shared<Shared>();
        stream->fp = fp;
        open = true;
    } else if (!reopen || !open) {
        stream.reset();
        open = false;
    }
    return open;
}

bool TFile::OpenRead(char kind) { return open_mode(kind, "rb", "rt", true); }
bool TFile::OpenUpdate(char kind) { return open_mode(kind, "r+b", "r+t", false); }
bool TFile::OpenWrite(char kind) { return open_mode(kind, "wb", "wt", false); }
bool TFile::OpenWriteUpdate(char kind) { return open_mode(kind, "w+b", "w+t", false); }
bool TFile::OpenAppend(char kind) { return open_mode(kind, "ab", "at", false); }
bool TFile::OpenAppendUpdate(char kind) { return open_mode(kind, "a+b", "a+t", false); }

// Only the last holder really closes, and only then can the result be false. fp is set to null so
// the Shared destructor does not close it a second time; other holders keep their stream.
bool TFile::Close() {
    if (!open) return true;
    bool ok = true;
    if (stream && stream.use_count() == 1 && stream->fp) {
        ok = std::fclose(stream->fp) == 0;
        stream->fp = nullptr;
    }
    stream.reset();
    open = false;
    return ok;
}

size_t TFile::Read(void* buffer, size_t size, size_t count) {
    return open ? std::fread(buffer, size, count, stream->fp) : 0;
}

size_t TFile::Write(const void* buffer, size_t size, size_t count) {
    return open ? std::fwrite(buffer, size, count, stream->fp) : 0;
}

char* TFile::Gets(char* buffer, int size) { return open ? std::fgets(buffer, size, stream->fp) : nullptr; }

int TFile::Puts(const char* text) { return open ? std::fputs(text, stream->fp) : -1; }

int TFile::Printf(const char* fmt, ...) {
    if (!open) return 0;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vfprintf(stream->fp, fmt, ap);
    va_end(ap);
    return n;
}

// 1 when one number was read; a failed match and end of file both give 0.
int TFile::ReadLong(long& out) { return open ? std::fscanf(stream->fp, "%ld", &out) == 1 : 0; }

// Skips white space, then reads one word; at end of file it returns 0 and leaves out unchanged.
int TFile::ReadString(std::string& out) {
    if (!open) return 0;
    int c;
    do {
        c = std::fgetc(stream->fp);
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
    if (c == EOF) return 0;
    out.clear();
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
        out.push_back(static_cast<char>(c));
        c = std::fgetc(stream->fp);
    }
    // The delimiter is pushed back so the next read sees it.
    if (c != EOF) std::ungetc(c, stream->fp);
    return 1;
}

bool TFile::Rewind() {
    if (!open) return false;
    std::rewind(stream->fp);
    return true;
}

long TFile::Tell() { return open ? std::ftell(stream->fp) : -1; }
bool TFile::SeekSet(long offset) { return open && std::fseek(stream->fp, offset, SEEK_SET) == 0; }
bool TFile::SeekCur(long offset) { return open && std::fseek(stream->fp, offset, SEEK_CUR) == 0; }
bool TFile::SeekEnd(long offset) { return open && std::fseek(stream->fp, offset, SEEK_END) == 0; }

// feof is only set after a read has failed, so one character is read ahead and pushed back to find
// the end before it is reached.
bool TFile::Eof() {
    if (!open) return true;
    if (std::feof(stream->fp)) return true;
    int c = std::fgetc(stream->fp);
    if (c == EOF) return true;
    std::ungetc(c, stream->fp);
    return false;
}

namespace {
bool stat_of(const std::string& name, struct stat& st) { return ::stat(name.c_str(), &st) == 0; }
}  // namespace

long TFile::Size() const {
    struct stat st;
    return stat_of(full, st) ? static_cast<long>(st.st_size) : -1;
}
long TFile::ModTime() const {
    struct stat st;
    return stat_of(full, st) ? static_cast<long>(st.st_mtime) : -1;
}
long TFile::AccessTime() const {
    struct stat st;
    return stat_of(full, st) ? static_cast<long>(st.st_atime) : -1;
}
long TFile::ChangeTime() const {
    struct stat st;
    return stat_of(full, st) ? static_cast<long>(st.st_ctime) : -1;
}
// An open TFile counts as existing without asking the file system.
bool TFile::Exists() const {
    if (open) return true;
    struct stat st;
    return stat_of(full, st);
}

// Any "..", even inside a name like "a..b", is refused.
bool is_plain_file_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}
