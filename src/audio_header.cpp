#include "audio_header.h"

#include "diag.h"

#include <cstring>

namespace {

void le(unsigned char* at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void be32(unsigned char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

bool put(FILE* out, const unsigned char* bytes, size_t n) {
    return out && std::fwrite(bytes, 1, n, out) == n;
}

bool put_at(FILE* out, long offset, const unsigned char* bytes, size_t n) {
    return std::fseek(out, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, n, out) == n;
}

// The stream's size: its position at the end.
long size_at_end(FILE* out) {
    if (std::fseek(out, 0, SEEK_END) != 0) return -1;
    return std::ftell(out);
}

// Closes the stream whatever happened; a failure before or at the close is
// reported and gives 0.
int close_completed(FILE* out, bool ok, const char* context) {
    if (ok && std::fflush(out) != 0) ok = false;
    if (counted_fclose(out) != 0) ok = false;
    if (!ok) syndata_error(context, "cannot complete the audio header", kErrorSetup);
    return ok ? 1 : 0;
}

}  // namespace

Audiokind audio_kind_of(const std::string& name) {
    Audiokind kind = kAudioBare;
    if (name.find(".wav") != std::string::npos) kind = kAudioWav;
    if (name.find(".au") != std::string::npos) kind = kAudioAu;
    if (name.find(".voc") != std::string::npos) kind = kAudioVoc;
    return kind;
}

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
    long size = size_at_end(out);
    unsigned char v[4];
    bool ok = size >= kWavHeaderSize;
    if (ok) {
        le(v, static_cast<uint32_t>(size - 8), 4);
        ok = put_at(out, 4, v, 4);
    }
    if (ok) {
        le(v, static_cast<uint32_t>(size - kWavHeaderSize), 4);
        ok = put_at(out, 40, v, 4);
    }
    return close_completed(out, ok, "Audioheader_fix_wav");
}

int Audioheader::fix_au(FILE* out) {
    if (!out) return 0;
    long size = size_at_end(out);
    unsigned char v[4];
    bool ok = size >= kAuHeaderSize;
    if (ok) {
        be32(v, static_cast<uint32_t>(size - kAuHeaderSize));
        ok = put_at(out, 8, v, 4);
    }
    return close_completed(out, ok, "Audioheader_fix_au");
}

int Audioheader::fix_voc(FILE* out) {
    if (!out) return 0;
    // The terminator block goes at the end, after the last sample.
    bool ok = size_at_end(out) >= kVocHeaderSize && std::fputc(0, out) != EOF;
    long size = ok ? std::ftell(out) : -1;
    if (ok && size > 0) {
        unsigned char v[3];
        le(v, static_cast<uint32_t>(size - 31), 3);
        ok = put_at(out, 27, v, 3);
    } else {
        ok = false;
    }
    return close_completed(out, ok, "Audioheader_fix_voc");
}

int Audioheader::write(Audiokind kind, FILE* out, int khz, int bits, int mulaw) {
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
    default: return counted_fclose(out) == 0 ? 1 : 0;
    }
}
