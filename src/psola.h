// PSOLA: the samples of one unit become output samples whose pitch, duration
// and gain follow the sentence's output periods; the sample coding of the
// output.
#pragma once

#include "periods.h"
#include "synthstate.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Synthesis methods.
constexpr int kMethodCopy = -1;
constexpr int kMethodPsola = 0;
constexpr int kMethodRelpPsola = 1;
constexpr int kMethodRelpResize = 2;

// How PSOLA codes and writes its samples.
struct Sampleformat {
    int khz = 16;
    int bits = 16;
    int mulaw = 1;
    int no_write = 0;
    int audio_kind = 0;  // 2: AU, big-endian 16-bit samples
    float preemphasis = 0.4f;
};

// Renders the unit's `samples` (taken over) along `periods` from `index` on.
// Returns the index for the next call, or -1 when the sentence's end element
// was reached (or the sentence had to be ended).
int PSOLA(Synthstate& state, std::vector<int16_t> samples, int count, Periodlist& periods, int index,
          Marklist& markers, FILE* out, FILE* period_labels, FILE* marker_labels, int first,
          const Sampleformat& format, int method, int relp_order, float relp_preemphasis, int relp_offset);

// ITU-T G.711 mu-law code of a 16-bit sample.
uint8_t mulaw_encode(int sample);
// Codes `n` samples as PSOLA writes them; 16-bit output updates the
// preemphasis history. Returns the bytes to write.
std::vector<uint8_t> code_samples(const int16_t* samples, int n, const Sampleformat& format, int16_t& history);
// The same into `bytes`, whose storage is reused.
void code_samples(const int16_t* samples, int n, const Sampleformat& format, int16_t& history,
                  std::vector<uint8_t>& bytes);
// The same appended to `bytes`.
void append_coded(const int16_t* samples, int n, const Sampleformat& format, int16_t& history,
                  std::vector<uint8_t>& bytes);
// Bytes that n samples take at most.
size_t coded_size(int n, const Sampleformat& format);
// The same into `out` (room for coded_size bytes); the bytes to write.
size_t code_into(const int16_t* samples, int n, const Sampleformat& format, int16_t& history, uint8_t* out);
// The synthesis length of a period: its target period for voiced periods
// (its length under method -1 and for others).
int target_window(const Periodinfo& p, int khz, int method);
