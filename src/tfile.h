// TFile: a file name split into prefix, directory, base and extension,
// together with the stdio stream opened on it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class TFile {
public:
    TFile();
    explicit TFile(const std::string& name);
    // A copy shares the stream; the stream is closed when the last TFile
    // that shares it closes or is destroyed, so it is closed exactly once.
    TFile(const TFile& other);
    TFile& operator=(const TFile& other);
    virtual ~TFile();

    const std::string& FullName() const { return full; }
    const std::string& Prefix() const { return prefix; }
    const std::string& Directory() const { return directory; }
    const std::string& Base() const { return base; }
    const std::string& Extension() const { return extension; }

    bool HasBase() const { return !base.empty(); }
    bool IsDirectory() const { return !directory.empty() && base.empty() && extension.empty(); }
    bool IsPrefixOnly() const { return !prefix.empty() && directory.empty() && base.empty() && extension.empty(); }
    bool IsAbsolute() const { return !full.empty() && full[0] == '/'; }
    bool IsRelative() const { return !IsAbsolute(); }
    bool IsOpen() const { return open; }
    bool IsClosed() const { return !open; }

    bool OpenRead(char kind);
    bool OpenUpdate(char kind);
    bool OpenWrite(char kind);
    bool OpenWriteUpdate(char kind);
    bool OpenAppend(char kind);
    bool OpenAppendUpdate(char kind);
    bool Close();

    size_t Read(void* buffer, size_t size, size_t count);
    size_t Write(const void* buffer, size_t size, size_t count);
    char* Gets(char* buffer, int size);
    int Puts(const char* text);
    int Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int ReadLong(long& out);
    int ReadString(std::string& out);
    bool Rewind();
    long Tell();
    bool SeekSet(long offset);
    bool SeekCur(long offset);
    bool SeekEnd(long offset);
    bool Eof();

    long Size() const;
    long ModTime() const;
    long AccessTime() const;
    long ChangeTime() const;
    bool Exists() const;

    FILE* Stream() const { return stream ? stream->fp : nullptr; }

private:
    struct Shared {
        FILE* fp = nullptr;
        ~Shared() {
            if (fp) std::fclose(fp);
        }
    };

    void split(const std::string& name);
    void compose() { full = prefix + directory + base + extension; }
    bool open_mode(char kind, const char* b_mode, const char* t_mode, bool reopen);

    std::string full, prefix, directory, base, extension;
    std::shared_ptr<Shared> stream;
    bool open = false;
};

// A name that text may give for a file of a data or voice directory: no
// directory part, no "..", not empty.
bool is_plain_file_name(const std::string& name);
