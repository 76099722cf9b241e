/*
 * Scales 16-bit samples by a float gain, mixes two sample streams with 16-bit weights, and
 * computes x[i] - c·x[i-1]. Each public function first runs the AVX2 kernel when the processor has
 * it, which takes all of n or nothing. It then runs SSE2 in blocks of eight and uses the scalar
 * helpers for the rest. The vector kernels bound, truncate and saturate as those helpers do.
 * Without x86-64 and a GCC-style compiler, only the scalar loops exist.
 */
#include "sample_kernels.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KELVARA_X86
#endif

namespace {

// Clamping products to this bound keeps the float-to-int conversion within int range; the 16-bit
// clip comes afterwards.
constexpr float kBound = 1073741824.0f;  // 2^30

inline int16_t scaled(float g, int16_t x) {
    const float p = std::min(std::max(g * x, -kBound), kBound);
    return static_cast<int16_t>(std::min(32767, std::max(-32768, static_cast<int>(p))));
}

// (w × x) >> 16 for a weight w of 0..65535, in 16-bit arithmetic: taken as
// a signed value the weight gives the high half of the product, too small
// by x exactly where the weight's top bit is set. The result fits 16 bits.
inline int16_t weighted(uint16_t w, int16_t x) {
    // For w = 49152 and x = 1000: ws is -16384, the high half is -250, and the top bit adds 1000,
    // giving 750, which is 49152 × 1000 / 65536.
    const int16_t ws = static_cast<int16_t>(w);
    const int16_t high = static_cast<int16_t>((static_cast<int32_t>(ws) * x) >> 16);
    return static_cast<int16_t>(high + (static_cast<int16_t>(ws >> 15) & x));
}

inline int16_t clip16(int32_t v) { return static_cast<int16_t>(std::min(32767, std::max(-32768, v))); }

// Takes x minus the bounded, truncated product c·previous, then clips; c = 0.9, x = 100 and
// previous = 200 give -80.
inline int16_t filtered(float c, int16_t x, int16_t previous) {
    const float p = std::min(std::max(c * previous, -kBound), kBound);
    return clip16(x - static_cast<int>(p));
}

#if defined(KELVARA_X86)

// The bounds of scaled(), lane by lane: the operands in this order keep a
// NaN product as std::max and std::min keep it; the truncating conversion
// gives what the plain cast gives, and the saturating pack is the clip.
inline __m128i bounded_int(__m128 p) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(kBound), _mm_max_ps(_mm_set1_ps(-kBound), p)));
}

// Unpacking x with itself puts each value in both halves of a 32-bit lane, and the arithmetic
// shift by 16 leaves it sign-extended. SSE2 has no sign-extending widen.
inline void widen(__m128i x, __m128i& low, __m128i& high) {
    low = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    high = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
}

__attribute__((target("avx2"))) inline __m256i bounded_int8(__m256 p) {
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(kBound), _mm256_max_ps(_mm256_set1_ps(-kBound), p)));
}

// 16 lanes of 32 bits packed to 16 with saturation, in their order.
__attribute__((target("avx2"))) inline __m256i pack16(__m256i low, __m256i high) {
    // _mm256_packs_epi32 packs each 128-bit half on its own, leaving the 64-bit quarters as low
    // 0–3, high 0–3, low 4–7, high 4–7. The permutation 0xD8 takes quarters 0, 2, 1, 3 and so
    // restores the sequence.
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
}

// The kernels below take the whole of n when it fills a register: the last
// register's worth is made from the input first and stored after the loop,
// over samples the loop made the same way. Lanes do not depend on one
// another, so the overlap gives the same values, and an in-place call still
// sees its own input.

__attribute__((target("avx2"))) inline __m256i scale16(const int16_t* w, __m256 vg) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8));
    const __m256i lo = bounded_int8(_mm256_mul_ps(vg, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(a))));
    const __m256i hi = bounded_int8(_mm256_mul_ps(vg, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(b))));
    return pack16(lo, hi);
}

// Under 16 samples nothing is done and 0 is returned. For n = 40, the loop stores 0–15 and 16–31,
// then stores the block for 24–39 that was computed beforehand from the unchanged input.
__attribute__((target("avx2"))) int scale_avx2(const int16_t* w, int16_t* out, int n, float g) {
    if (n < 16) return 0;
    const __m256 vg = _mm256_set1_ps(g);
    const __m256i last = scale16(w + n - 16, vg);
    for (int i = 0; i + 16 <= n; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), scale16(w + i, vg));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 16), last);
    return n;
}

// Applies the weighted() trick to each lane; the saturating add equals clip16 of the sum of the
// two 16-bit terms.
__attribute__((target("avx2"))) inline __m256i mix16(const uint16_t* fall, const uint16_t* rise, const int16_t* a,
                                                     __m256i xb) {
    const __m256i wf = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fall));
    const __m256i wr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rise));
    const __m256i xa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i ya = _mm256_add_epi16(_mm256_mulhi_epi16(wf, xa), _mm256_and_si256(_mm256_srai_epi16(wf, 15), xa));
    const __m256i yb = _mm256_add_epi16(_mm256_mulhi_epi16(wr, xb), _mm256_and_si256(_mm256_srai_epi16(wr, 15), xb));
    return _mm256_adds_epi16(ya, yb);
}

__attribute__((target("avx2"))) inline __m256i mix16(const uint16_t* fall, const uint16_t* rise, const int16_t* a,
                                                     const int16_t* b) {
    return mix16(fall, rise, a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
}

// b is both the second input and the output, so the last block has to be mixed before the loop
// overwrites part of it.
__attribute__((target("avx2"))) int mix_avx2(const uint16_t* fall, const uint16_t* rise, const int16_t* a, int16_t* b,
                                             int n) {
    if (n < 16) return 0;
    const int t = n - 16;
    const __m256i last = mix16(fall + t, rise + t, a + t, b + t);
    for (int i = 0; i + 16 <= n; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), mix16(fall + i, rise + i, a + i, b + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + t), last);
    return n;
}

// Scales x in registers and mixes in one pass, giving what scale_samples followed by weighted_mix
// would give.
__attribute__((target("avx2"))) int mix_scaled_avx2(const uint16_t* fall, const uint16_t* rise, const int16_t* a,
                                                    const int16_t* x, float g, int16_t* out, int n) {
    if (n < 16) return 0;
    const __m256 vg = _mm256_set1_ps(g);
    const int t = n - 16;
    const __m256i last = mix16(fall + t, rise + t, a + t, scale16(x + t, vg));
    for (int i = 0; i + 16 <= n; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mix16(fall + i, rise + i, a + i, scale16(x + i, vg)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t), last);
    return n;
}

__attribute__((target("avx2"))) inline __m256i preemphasise16(const int16_t* x, __m256 vc) {
    __m256i y[2];
    for (int h = 0; h < 2; ++h) {
        const int16_t* at = x + 8 * h;
        const __m256i prev = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1)));
        const __m256i cur = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        y[h] = _mm256_sub_epi32(cur, bounded_int8(_mm256_mul_ps(vc, _mm256_cvtepi32_ps(prev))));
    }
    return pack16(y[0], y[1]);
}

// Each block reads the sample before it, x[-1] included, so out must not be x: in place, block 16
// would read an x[15] that has already been replaced.
__attribute__((target("avx2"))) int preemphasise_avx2(const int16_t* x, int n, float c, int16_t* out) {
    if (n < 16) return 0;
    const __m256 vc = _mm256_set1_ps(c);
    const __m256i last = preemphasise16(x + n - 16, vc);
    for (int i = 0; i + 16 <= n; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), preemphasise16(x + i, vc));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 16), last);
    return n;
}

// Handles whole groups of eight and returns how many samples it did, 0 for n below 8; the caller
// finishes the rest.
int scale_sse2(const int16_t* w, int16_t* out, int n, float g) {
    const __m128 vg = _mm_set1_ps(g);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i low, high;
        widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)), low, high);
        const __m128i y = _mm_packs_epi32(bounded_int(_mm_mul_ps(vg, _mm_cvtepi32_ps(low))),
                                          bounded_int(_mm_mul_ps(vg, _mm_cvtepi32_ps(high))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), y);
    }
    return i;
}

int mix_sse2(const uint16_t* fall, const uint16_t* rise, const int16_t* a, int16_t* b, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i wf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fall + i));
        const __m128i wr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rise + i));
        const __m128i xa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i xb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i ya = _mm_add_epi16(_mm_mulhi_epi16(wf, xa), _mm_and_si128(_mm_srai_epi16(wf, 15), xa));
        const __m128i yb = _mm_add_epi16(_mm_mulhi_epi16(wr, xb), _mm_and_si128(_mm_srai_epi16(wr, 15), xb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), _mm_adds_epi16(ya, yb));
    }
    return i;
}

int preemphasise_sse2(const int16_t* x, int n, float c, int16_t* out) {
    const __m128 vc = _mm_set1_ps(c);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i prev_low, prev_high, cur_low, cur_high;
        widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i - 1)), prev_low, prev_high);
        widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)), cur_low, cur_high);
        const __m128i y = _mm_packs_epi32(_mm_sub_epi32(cur_low, bounded_int(_mm_mul_ps(vc, _mm_cvtepi32_ps(prev_low)))),
                                          _mm_sub_epi32(cur_high, bounded_int(_mm_mul_ps(vc, _mm_cvtepi32_ps(prev_high)))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), y);
    }
    return i;
}

// Whether the processor (and the system) has the 256-bit registers.
bool wide() {
    static const bool w = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return w;
}

#endif

}  // namespace

void scale_samples(int16_t* w, int n, float g) { scale_samples(w, w, n, g); }

void scale_samples(const int16_t* in, int16_t* out, int n, float g) {
    int i = 0;
#if defined(KELVARA_X86)
    // All of it in sixteens where they fit, else eights and the rest plainly.
    if (wide()) i = scale_avx2(in, out, n, g);
    // Without AVX2, n = 21 sends 16 samples to SSE2 and 5 to the scalar loop; with AVX2, all 21 go
    // there, since scale_avx2 returns 0 or n.
    i += scale_sse2(in + i, out + i, n - i, g);
#endif
    for (; i < n; ++i) out[i] = scaled(g, in[i]);
}

// Works in place on b: b[i] becomes (fall[i]·a[i] >> 16) + (rise[i]·b[i] >> 16), saturated to 16
// bits. A weight of 65535 turns 1000 into 999.
void weighted_mix(const uint16_t* fall, const uint16_t* rise, const int16_t* a, int16_t* b, int n) {
    int i = 0;
#if defined(KELVARA_X86)
    if (wide()) i = mix_avx2(fall, rise, a, b, n);
    i += mix_sse2(fall + i, rise + i, a + i, b + i, n - i);
#endif
    for (; i < n; ++i) b[i] = clip16(static_cast<int32_t>(weighted(fall[i], a[i])) + weighted(rise[i], b[i]));
}

// Does nothing for n ≤ 0. The fused kernel is used only when it covers all of n; otherwise x is
// scaled into out, and out then serves as b for the in-place mix.
void weighted_mix(const uint16_t* fall, const uint16_t* rise, const int16_t* a, const int16_t* x, float g,
                  int16_t* out, int n) {
    if (n <= 0) return;
#if defined(KELVARA_X86)
    if (wide() && mix_scaled_avx2(fall, rise, a, x, g, out, n) == n) return;
#endif
    scale_samples(x, out, n, g);
    weighted_mix(fall, rise, a, out, n);
}

// out[i] = x[i] - c·x[i-1], so i = 0 reads x[-1], and the caller must supply one readable sample
// before x.
void preemphasise(const int16_t* x, int n, float c, int16_t* out) {
    int i = 0;
#if defined(KELVARA_X86)
    if (wide()) i = preemphasise_avx2(x, n, c, out);
    i += preemphasise_sse2(x + i, n - i, c, out + i);
#endif
    for (; i < n; ++i) out[i] = filtered(c, x[i], x[i - 1]);
}
