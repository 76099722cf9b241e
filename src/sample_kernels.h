// The per-sample arithmetic of the signal generation: gains, the weighted
// mix of a cross-fade and the output preemphasis. Each gives exactly the
// samples of its plain loop; wider registers are used where the processor
// has them.
#pragma once

#include <cstdint>

// w[i] = g × w[i] truncated toward zero and clipped to 16 bits (the product
// bounded to ±2^30 first, so that a NaN gives -32768 as the plain cast does).
void scale_samples(int16_t* w, int n, float g);
// The same from `in` into `out` (which may be `in`).
void scale_samples(const int16_t* in, int16_t* out, int n, float g);
// b[i] = clip16(((fall[i] × a[i]) >> 16) + ((rise[i] × b[i]) >> 16)), each
// product in 32 bits with an arithmetic shift.
void weighted_mix(const uint16_t* fall, const uint16_t* rise, const int16_t* a, int16_t* b, int n);
// The same with b[i] = scale_samples' value of g × x[i], into `out` (apart
// from a and x): the gain and the mix in one pass.
void weighted_mix(const uint16_t* fall, const uint16_t* rise, const int16_t* a, const int16_t* x, float g,
                  int16_t* out, int n);
// out[i] = clip16(x[i] − trunc(c × x[i − 1])) for i from 0 to n − 1 (the
// product bounded as in scale_samples); x[-1] must be readable.
void preemphasise(const int16_t* x, int n, float c, int16_t* out);
