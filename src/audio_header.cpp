/*
 * Writes WAV, AU and VOC headers with placeholder lengths and completes them from the file's size
 * when the output is closed. Audioheader::write records the stream in a fixed table of open
 * outputs before the header goes out. write_audio uses that record to split VOC data into blocks,
 * adding a 4-byte block header each time the current block's room runs out. Audioheader::fix drops
 * the record, fills in the length fields by seeking back, and closes the stream.
 * complete_open_headers walks the same table with descriptor calls only (fstat, ftruncate,
 * pwrite), for the outputs not yet fixed.
 */
#include "audio_header.h"

#include "diag.h"

#include <algorithm>
#include <csignal>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The outputs whose headers wait for completion. Fixed storage, so that a
// signal handler reads plain memory.
struct OpenOutput {
    FILE* out;
    int fd;
    Audiokind kind;
    long long block_room;  // VOC: bytes left in the current block
};
// At most eight outputs are tracked at once; track ignores any beyond that.
constexpr int kOpenOutputs = 8;
OpenOutput open_outputs[kOpenOutputs];
// The count is volatile sig_atomic_t because a signal handler may read it while it changes.
volatile sig_atomic_t open_output_count = 0;

OpenOutput* tracked(FILE* out) {
    for (int i = 0; i < open_output_count; ++i)
        if (open_outputs[i].out == out) return &open_outputs[i];
    return nullptr;
}

void track(FILE* out, Audiokind kind) {
    if (!out || kind == kAudioBare) return;
    OpenOutput* o = tracked(out);
    // Slots are reused in this order: the slot already holding this stream, then a freed slot,
    // then a new one at the end.
    for (int i = 0; !o && i < open_output_count; ++i)
        if (!open_outputs[i].out) o = &open_outputs[i];
    if (!o) {
        // An output past the eighth is not tracked. Its header is still written and fix still
        // completes it, but complete_open_headers never sees it, and write_audio writes its VOC
        // data without block headers.
        if (open_output_count >= kOpenOutputs) return;
        o = &open_outputs[open_output_count];
        // The new slot's out is cleared before the count grows, so a reader of the table never
        // takes stale contents in it for a live output; out is set last below for the same reason.
        o->out = nullptr;
        open_output_count = open_output_count + 1;
    }
    o->fd = fileno(out);
    o->kind = kind;
    // A new VOC starts with the room of its first block, whose length field sits inside the file
    // header at offset 27.
    o->block_room = kVocFirstBlockBytes;
    o->out = out;
}

// The slot stays in the table with out null, ready for track to reuse it.
void untrack(FILE* out) {
    if (OpenOutput* o = tracked(out)) {
        o->fd = -1;
        o->out = nullptr;
    }
}

// The header's length fields as they follow from the size of the file (for
// a VOC, without its terminator); false when the file is too short.
struct Lengths {
    // Holds up to two fields, each with its bytes, its file offset and its width in bytes; count
    // says how many are in use.
    unsigned char bytes[2][4];
    long offset[2];
    int size[2];
    int count = 0;
    bool clipped = false;  // more samples than the header can count
    long long cut = -1;    // VOC: the file ends inside a block header here
};

// A value above 32 bits becomes 0xFFFFFFFF and sets clipped, so the header gives its largest
// length.
uint32_t clip32(long long v, bool& clipped) {
    if (v > 0xFFFFFFFFLL) {
        clipped = true;
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(v);
}

void le(unsigned char* at, uint32_t v, int bytes);
void be32(unsigned char* at, uint32_t v);

bool lengths_of(Audiokind kind, long long size, Lengths& l) {
    switch (kind) {
    case kAudioWav:
        if (size < kWavHeaderSize) return false;
        // RIFF keeps the file size less 8 at offset 4 and the data size (the size less the header)
        // at offset 40.
        le(l.bytes[0], clip32(size - 8, l.clipped), 4);
        le(l.bytes[1], clip32(size - kWavHeaderSize, l.clipped), 4);
        l.offset[0] = 4, l.size[0] = 4, l.offset[1] = 40, l.size[1] = 4, l.count = 2;
        return true;
    case kAudioAu:
        if (size < kAuHeaderSize) return false;
        // AU keeps the data size, big-endian, at offset 8, where the header wrote 0xFFFFFFFF.
        be32(l.bytes[0], clip32(size - kAuHeaderSize, l.clipped));
        l.offset[0] = 8, l.size[0] = 4, l.count = 1;
        return true;
    case kAudioVoc: {
        if (size < kVocHeaderSize) return false;
        const long long data = size - kVocHeaderSize;
        // The first block's 3-byte length at offset 27 is 12 plus its samples, at most
        // kVocFirstBlockBytes of them; the rest of the data lies in continuation blocks.
        le(l.bytes[0], static_cast<uint32_t>(12 + std::min(data, kVocFirstBlockBytes)), 3);
        l.offset[0] = 27, l.size[0] = 3, l.count = 1;
        if (data <= kVocFirstBlockBytes) return true;
        // Example, if blocks held 1000 bytes (whole 1004): a rest of 2500 gives last 2 and part
        // 492, so 488 goes into the third block. A rest of 2010 gives part 2, a cut header, so the
        // file is cut there and part becomes 0; last then drops to 1 with part 1004, and the
        // second block gets 1000.
        const long long rest = data - kVocFirstBlockBytes, whole = 4 + kVocBlockBytes;
        long long last = rest / whole, part = rest % whole;
        if (part > 0 && part < 4) {  // a block header without its samples
            l.cut = size - part;
            part = 0;
        }
        if (part == 0) {  // the last block is full, and says so already
            --last;
            part = whole;
        }
        le(l.bytes[1], static_cast<uint32_t>(part - 4), 3);
        // The +1 skips the block's type byte and lands on its 3-byte length.
        l.offset[1] = static_cast<long>(kVocHeaderSize + kVocFirstBlockBytes + last * whole + 1);
        l.size[1] = 3, l.count = 2;
        return true;
    }
    default: return false;
    }
}

// Writes little-endian, low byte first, in 2, 3 or 4 bytes; higher bytes of v are dropped.
void le(unsigned char* at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void be32(unsigned char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

// Gives false for a null stream or a short write.
bool put(FILE* out, const unsigned char* bytes, size_t n) {
    return out && std::fwrite(bytes, 1, n, out) == n;
}

// A device (/dev/null, a sound card) keeps no header to complete; a pipe
// cannot be sought back to, and fails below.
bool device(FILE* out) {
    struct stat st;
    return fstat(fileno(out), &st) == 0 && S_ISCHR(st.st_mode);
}

// Completes the length fields of `kind` from the stream's size; the stream
// stays at its end.
bool complete(FILE* out, Audiokind kind) {
    // The flush comes first so that the size from ftell counts every byte written through the
    // stream.
    if (std::fflush(out) != 0) return false;
    // A character device counts as done, and nothing is written to it.
    if (device(out)) return true;
    if (std::fseek(out, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(out);
    Lengths l;
    if (size < 0 || !lengths_of(kind, size, l)) return false;
    if (l.clipped)
        user_message("kelvara: the output holds more samples than its header can count; the header gives the "
                     "largest length it can\n");
    // Any failed seek or short write stops the completion and reports failure.
    for (int i = 0; i < l.count; ++i)
        if (std::fseek(out, l.offset[i], SEEK_SET) != 0 || std::fwrite(l.bytes[i], 1, l.size[i], out) != static_cast<size_t>(l.size[i]))
            return false;
    // The stream is left at its end, where fix_voc appends the terminator.
    return std::fseek(out, 0, SEEK_END) == 0;
}

// Closes the stream whatever happened; a failure before or at the close is
// reported and gives 0.
int close_completed(FILE* out, bool ok, const char* context) {
    // The stream is closed even after a failure, so the FILE is never left open.
    if (ok && std::fflush(out) != 0) ok = false;
    if (counted_fclose(out) != 0) ok = false;
    if (!ok) syndata_error(context, "cannot complete the audio header", kErrorSetup);
    return ok ? 1 : 0;
}

}  // namespace

// Matches anywhere in the name, and later checks win: "a.wav.au" gives AU, "x.voc.wav" gives VOC,
// and no match gives kAudioBare.
Audiokind audio_kind_of(const std::string& name) {
    Audiokind kind = kAudioBare;
    if (name.find(".wav") != std::string::npos) kind = kAudioWav;
    if (name.find(".au") != std::string::npos) kind = kAudioAu;
    if (name.find(".voc") != std::string::npos) kind = kAudioVoc;
    return kind;
}

// Example: 16 kHz at 16 bits gives a byte rate of 32000 and a block align of 2. The lengths at
// offsets 4 and 40 are placeholders until fix_wav writes the real ones.
int Audioheader::write_wav(FILE* out, int khz, int bits) {
    format_tag = 1;
    channels = 1;
    sample_rate = khz * 1000;
    byte_rate = khz * (bits / 8) * 1000;
    block_align = bits / 8;
    bits_per_sample = bits;
    unsigned char h[kWavHeaderSize];
    std::memcpy(h, "RIFF", 4);
    le(h + 4, 16, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    le(h + 16, 16, 4);
    le(h + 20, static_cast<uint32_t>(format_tag), 2);
    le(h + 22, static_cast<uint32_t>(channels), 2);
    le(h + 24, static_cast<uint32_t>(sample_rate), 4);
    le(h + 28, static_cast<uint32_t>(byte_rate), 4);
    le(h + 32, static_cast<uint32_t>(block_align), 2);
    le(h + 34, static_cast<uint32_t>(bits_per_sample), 2);
    std::memcpy(h + 36, "data", 4);
    le(h + 40, 16, 4);
    return put(out, h, sizeof h) ? 1 : 0;
}

int Audioheader::write_au(FILE* out, int khz, int bits, int mulaw) {
    log_printf("au header\n");
    log_printf("byteturned header\n");
    // Encoding 1 is 8-bit mu-law, 3 is 16-bit linear and 2 is 8-bit linear, the AU format's codes;
    // any width other than 8 or 16 also gets 2.
    uint32_t encoding = bits == 8 && mulaw ? 1 : bits == 16 ? 3 : 2;
    unsigned char h[kAuHeaderSize] = {};
    std::memcpy(h, ".snd", 4);
    be32(h + 4, kAuHeaderSize);
    be32(h + 8, 0xFFFFFFFFu);
    be32(h + 12, encoding);
    be32(h + 16, static_cast<uint32_t>(khz * 1000));
    be32(h + 20, 1);
    return put(out, h, sizeof h) ? 1 : 0;
}

// The header ends with the first data block's header, whose 3-byte length at offset 27 stays zero
// until completion; only the sample rate's low 16 bits are stored.
int Audioheader::write_voc(FILE* out, int khz) {
    unsigned char h[kVocHeaderSize] = {};
    std::memcpy(h, "Creative Voice File", 19);
    h[19] = 0x1A;
    le(h + 20, 26, 2);
    le(h + 22, 0x0114, 2);
    le(h + 24, 0x111F, 2);
    h[26] = 9;
    le(h + 30, static_cast<uint32_t>(khz * 1000) & 0xFFFFu, 2);
    h[34] = 16;
    h[35] = 1;
    le(h + 36, 4, 2);
    return put(out, h, sizeof h) ? 1 : 0;
}

int Audioheader::fix_wav(FILE* out) {
    if (!out) return 0;
    // Untracking comes first, so complete_open_headers no longer touches the stream while it is
    // completed and closed.
    untrack(out);
    return close_completed(out, complete(out, kAudioWav), "Audioheader_fix_wav");
}

int Audioheader::fix_au(FILE* out) {
    if (!out) return 0;
    untrack(out);
    return close_completed(out, complete(out, kAudioAu), "Audioheader_fix_au");
}

int Audioheader::fix_voc(FILE* out) {
    if (!out) return 0;
    untrack(out);
    // The terminator block goes at the end, after the last sample.
    const bool ok = complete(out, kAudioVoc) && std::fputc(0, out) != EOF;
    return close_completed(out, ok, "Audioheader_fix_voc");
}

size_t write_audio(FILE* out, const uint8_t* bytes, size_t count) {
    if (!out || count == 0) return 0;
    OpenOutput* o = tracked(out);
    // A non-VOC or untracked stream is written straight through.
    if (!o || o->kind != kAudioVoc) return std::fwrite(bytes, 1, count, out);
    size_t written = 0;
    while (written < count) {
        // Once the current block is full, a continuation block header (type 2, length
        // kVocBlockBytes) starts a new block; lengths_of later corrects the last block's length.
        if (o->block_room == 0) {
            unsigned char h[4] = {2};
            le(h + 1, static_cast<uint32_t>(kVocBlockBytes), 3);
            if (std::fwrite(h, 1, sizeof h, out) != sizeof h) break;
            o->block_room = kVocBlockBytes;
        }
        // Each write takes no more than the block's room, so one call can span several blocks. The
        // result counts sample bytes only, without block headers, and a short write ends the call.
        const size_t n = static_cast<size_t>(std::min<long long>(o->block_room, static_cast<long long>(count - written)));
        const size_t put = std::fwrite(bytes + written, 1, n, out);
        written += put;
        o->block_room -= static_cast<long long>(put);
        if (put < n) break;
    }
    return written;
}

void complete_open_headers() {
    for (int i = 0; i < open_output_count; ++i) {
        const OpenOutput& o = open_outputs[i];
        struct stat st;
        // Only regular files are completed; freed slots, closed descriptors, pipes and devices are
        // passed over.
        if (!o.out || o.fd < 0 || fstat(o.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        Lengths l;
        if (!lengths_of(o.kind, st.st_size, l)) continue;
        // A VOC that ends inside a block header is cut back to that header's start before the
        // lengths and the terminator go in.
        if (l.cut >= 0 && ftruncate(o.fd, l.cut) != 0) continue;
        for (int k = 0; k < l.count; ++k)
            if (pwrite(o.fd, l.bytes[k], l.size[k], l.offset[k]) != l.size[k]) break;
        if (o.kind == kAudioVoc) {
            const unsigned char end = 0;
            // The VOC terminator goes at the cut, or else at the current end of the file.
            if (pwrite(o.fd, &end, 1, l.cut >= 0 ? l.cut : st.st_size) != 1) continue;
        }
    }
}

int Audioheader::write(Audiokind kind, FILE* out, int khz, int bits, int mulaw) {
    // The stream is tracked before its header is written. A bare output is neither tracked nor
    // given a header, and the call returns 1.
    track(out, kind);
    switch (kind) {
    case kAudioWav: return write_wav(out, khz, bits);
    case kAudioAu: return write_au(out, khz, bits, mulaw);
    case kAudioVoc: return write_voc(out, khz);
    default: return 1;
    }
}

int Audioheader::fix(Audiokind kind, FILE* out) {
    switch (kind) {
    case kAudioWav: return fix_wav(out);
    case kAudioAu: return fix_au(out);
    case kAudioVoc: return fix_voc(out);
    // A bare output is only untracked and closed, giving 1 on a clean close.
    default: untrack(out); return counted_fclose(out) == 0 ? 1 : 0;
    }
}
