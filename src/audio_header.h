// WAV, AU and VOC headers in front of the samples of a waveform output, and
// their completion once the last sample is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int kWavHeaderSize = 44;
constexpr int kAuHeaderSize = 32;
constexpr int kVocHeaderSize = 42;

// Output kinds by the output name: 0 none, 1 WAV, 2 AU, 3 VOC.
enum Audiokind { kAudioBare = 0, kAudioWav = 1, kAudioAu = 2, kAudioVoc = 3 };
// A later match wins: a name with ".au" and ".voc" gets a VOC header.
Audiokind audio_kind_of(const std::string& name);

// A VOC file holds its samples in blocks of at most 16 MiB: the first after
// the header's sound block, then blocks of their own.
constexpr long long kVocFirstBlockBytes = 0xFFFFFF - 12 - 1;
constexpr long long kVocBlockBytes = 0xFFFFFF - 1;

// Writes samples to an output; one whose header is open gets them in the
// layout its kind needs (a VOC in blocks). Returns the bytes of samples written.
size_t write_audio(FILE* out, const uint8_t* bytes, size_t count);
// Completes the headers of the outputs still open from their files' sizes;
// safe in a signal handler.
void complete_open_headers();

class Audioheader {
public:
    Audioheader() = default;

    // Each writes its header at the stream's position; 1 on success, 0 when
    // the write fails.
    int write_wav(FILE* out, int khz, int bits);
    int write_au(FILE* out, int khz, int bits, int mulaw);
    int write_voc(FILE* out, int khz);
    // Each completes the length fields from the stream's size and closes it
    // (counted); 1 on success, 0 (reported) when a seek, write or close fails.
    int fix_wav(FILE* out);
    int fix_au(FILE* out);
    int fix_voc(FILE* out);

    // Writes the header of `kind`; 1 also for kAudioBare.
    int write(Audiokind kind, FILE* out, int khz, int bits, int mulaw);
    // Completes the header of `kind` and closes the stream.
    int fix(Audiokind kind, FILE* out);

    int16_t format_tag = 1;
    int16_t channels = 1;
    int32_t sample_rate = 0;
    int32_t byte_rate = 0;
    int32_t block_align = 0;
    int32_t bits_per_sample = 0;
};
