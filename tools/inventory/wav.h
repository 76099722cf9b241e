// 16-bit mono PCM WAV files and bare 16-bit little-endian samples, for the
// inventory tools.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace wav {

// Assembles n bytes little-endian by shifting in the last byte first: bytes 0x34 0x12 with n 2
// give 0x1234.
inline uint32_t le(const unsigned char* b, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[i];
    return v;
}

// Appends the low n bytes of v, least significant first, the inverse of le.
inline void put(std::string& out, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads in 64 KiB blocks until fread returns nothing; false when the file cannot be opened or a
// read error ended the loop.
inline bool read_bytes(const std::string& path, std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char block[65536];
    size_t got;
    bytes.clear();
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Reads a 16-bit mono PCM WAV file; on failure `error` says why.
inline bool read(const std::string& path, std::vector<int16_t>& samples, int& rate, std::string& error) {
    std::string bytes;
    if (!read_bytes(path, bytes)) {
        error = "cannot be read";
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = "is no WAV file";
        return false;
    }
    bool have_format = false;
    // Walks the chunks after the 12-byte RIFF header; each has a 4-byte id and a 4-byte
    // little-endian size, and a walk that runs off the file ends in the error below.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = le(b + at + 4, 4);
        size_t body = at + 8;
        size_t avail = bytes.size() - body;
        if (bytes.compare(at, 4, "fmt ") == 0) {
            if (size < 16 || avail < 16) break;
            // Format tag 1 (PCM), one channel, and 16 bits per sample at body offset 14.
            if (le(b + body, 2) != 1 || le(b + body + 2, 2) != 1 || le(b + body + 14, 2) != 16) {
                error = "is not 16-bit mono PCM";
                return false;
            }
            rate = static_cast<int>(le(b + body + 4, 4));
            have_format = true;
        } else if (bytes.compare(at, 4, "data") == 0) {
            if (!have_format) break;
            // A data chunk cut short by the end of the file yields what is there: size 1000 with
            // 601 bytes left gives 300 samples.
            size_t n = (size < avail ? size : avail) / 2;
            samples.resize(n);
            for (size_t i = 0; i < n; ++i) samples[i] = static_cast<int16_t>(le(b + body + 2 * i, 2));
            return true;
        }
        if (size > avail) break;
        // Chunk bodies are padded to an even length: a 7-byte chunk at 12 puts the next one at 12
        // + 8 + 7 + 1 = 28.
        at = body + size + (size & 1);
    }
    error = "has no format and data chunks";
    return false;
}

// Takes the whole file as little-endian samples with no header; a trailing odd byte is dropped and
// no rate is known.
inline bool read_raw(const std::string& path, std::vector<int16_t>& samples) {
    std::string bytes;
    if (!read_bytes(path, bytes)) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(le(b + 2 * i, 2));
    return true;
}

// Builds the 44-byte header and the samples in memory; 100 samples give a RIFF size of 236, a data
// size of 200 and a 244-byte file.
inline bool write(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    std::string out = "RIFF";
    put(out, static_cast<uint32_t>(36 + 2 * samples.size()), 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, static_cast<uint32_t>(rate), 4);
    put(out, static_cast<uint32_t>(rate * 2), 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out += "data";
    put(out, static_cast<uint32_t>(2 * samples.size()), 4);
    for (int16_t s : samples) put(out, static_cast<uint16_t>(s), 2);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace wav
