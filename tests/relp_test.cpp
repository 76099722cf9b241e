/*
 * Tests relp.h: hamming_window and levinson on fixed inputs, then Relplist, which analyse fills
 * with frames of predictor coefficients and residual that are then read back by position,
 * filtered, interpolated, crossfaded and dumped. Frames are numbered from 1. Test signals come
 * from vowel, whose waveform repeats exactly every period samples, so each analysis step covers
 * whole periods and frames of one signal look alike.
 */
#include "relp.h"
#include "synthstate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A sine plus half of its third harmonic, damped by exp(-2t) within each period; t restarts every
// period, so the wave repeats exactly, and its peak stays below 1.5 times amplitude.
std::vector<int16_t> vowel(int n, int period, double amplitude = 8000.0) {
    std::vector<int16_t> s(n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i % period) / period;
        s[i] = static_cast<int16_t>(amplitude * (std::sin(2 * M_PI * t) + 0.5 * std::sin(6 * M_PI * t + 1.0)) *
                                    std::exp(-2.0 * t));
    }
    return s;
}

// The expected values use the same constants as hamming_window rather than M_PI, so
// EXPECT_FLOAT_EQ holds; at i = 2 the cosine argument is -3.14257 + 3.14252 = -0.00005, so the
// middle weight is 0.54 + 0.46 to within 1e-4.
TEST(Hamming, UsesItsOwnConstants) {
    std::vector<float> v(5, 1.0f);
    hamming_window(v.data(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(v[i], static_cast<float>(0.54 + 0.46 * std::cos(-3.14257 + i * 6.28504 / 4))) << i;
    EXPECT_NEAR(v[2], 1.0f, 1e-4);
}

// Each value is 0.9 times the one before, so a single coefficient predicts it fully: k[0] and a[1]
// come out as -0.9 and the second reflection coefficient as 0; a and k each hold order + 1 values
// with a[0] at 1.
TEST(Levinson, FirstOrderOfAnExponentialIsItsDecay) {
    std::vector<float> x(400);
    for (int i = 0; i < 400; ++i) x[i] = static_cast<float>(std::pow(0.9, i));
    float a[3], k[3];
    levinson(x.data(), a, k, 400, 2);
    EXPECT_FLOAT_EQ(a[0], 1.0f);
    EXPECT_NEAR(k[0], -0.9f, 1e-3);
    EXPECT_NEAR(a[1], -0.9f, 1e-3);
    EXPECT_NEAR(k[1], 0.0f, 1e-3);
}

// Starting every slot at 9 shows that zero input writes 0 into all order + 1 slots, a[0] included.
TEST(Levinson, SilenceGivesNoPredictor) {
    std::vector<float> x(50, 0.0f);
    float a[4] = {9, 9, 9, 9}, k[4] = {9, 9, 9, 9};
    levinson(x.data(), a, k, 50, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i], 0.0f);
        EXPECT_EQ(k[i], 0.0f);
    }
}

// Order is 2 × 16 + 3 = 35, and 200-sample windows at 0, 100, ..., 1000 give 11 frames of 100
// samples. Frame 2 starts at sample 100, so frames 2 to 11 give 1000 samples aligned with
// s[100..1099], whose squared error must stay below 5 % of their energy.
TEST(Relplist, AnalysisAndSynthesisReturnTheSpeech) {
    const int khz = 16, order = 2 * khz + 3, period = 100;
    const std::vector<int16_t> s = vowel(1200, period);
    Relplist frames(order, 0.5f);
    for (int x = 0; x + 2 * period <= 1200; x += period) frames.analyse(s.data() + x, 2 * period, period, 0);
    ASSERT_EQ(frames.count(), 11);
    const Relpframe first = frames.frame(1);
    EXPECT_EQ(first.count, period);
    EXPECT_EQ(first.residual[0], 0);  // no history for the first frame
    EXPECT_EQ(first.coefficients.size(), static_cast<size_t>(order + 1));
    EXPECT_EQ(first.coefficients.back(), 0.0f);
    // The lattice filter inverts the analysis filter: frames 2 onward come back.
    const std::vector<int16_t> back = frames.synthesize(2, 11);
    ASSERT_EQ(back.size(), 1000u);
    double err = 0, energy = 0;
    for (int i = 0; i < 1000; ++i) {
        err += std::pow(back[i] - s[period + i], 2);
        energy += std::pow(s[period + i], 2);
    }
    EXPECT_LT(err / energy, 0.05);
}

// Two 80-sample frames cover residual positions 0 to 159: a run at 70 of length 20 takes the last
// ten of frame 1 and the first ten of frame 2, a run at 150 of length 30 pads 20 zeros after frame
// 2 ends, and get_frame(85, 12) lies in frame 2 because 85 is at least 80.
TEST(Relplist, ResidualAcrossFramesAndPastTheEnd) {
    Relplist frames(4, 0.5f);
    const std::vector<int16_t> s = vowel(400, 80);
    frames.analyse(s.data(), 160, 80, 0);
    frames.analyse(s.data() + 80, 160, 80, 0);
    const Relpframe f1 = frames.frame(1), f2 = frames.frame(2);
    const std::vector<int16_t> r = frames.get_residual(70, 20);
    ASSERT_EQ(r.size(), 20u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r[i], f1.residual[70 + i]);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r[10 + i], f2.residual[i]);
    // A run that leaves the frames reads zeros there; one beyond them is none.
    const std::vector<int16_t> tail = frames.get_residual(150, 30);
    ASSERT_EQ(tail.size(), 30u);
    EXPECT_EQ(tail[9], f2.residual[79]);
    EXPECT_EQ(tail[10], 0);
    EXPECT_TRUE(frames.get_residual(160, 5).empty());
    EXPECT_TRUE(frames.get_residual(-1, 5).empty());
    EXPECT_EQ(frames.get_frame(160, 5).count, -1);
    const Relpframe g = frames.get_frame(85, 12);
    EXPECT_EQ(g.count, 12);
    EXPECT_EQ(g.coefficients, f2.coefficients);
}

// Order 2 takes three coefficients; the clip is symmetric, so -32768 becomes -32766 just as 32767
// becomes 32766.
TEST(Relplist, FilterClipsAndReportsInstability) {
    Relplist frames(2, 0.5f);
    std::vector<int16_t> r = {32767, 32767, 32767};
    // Zero coefficients pass the residual through, clipped to 32766.
    ASSERT_TRUE(frames.filter(3, {0.0f, 0.0f, 0.0f}, r));
    EXPECT_EQ(r, (std::vector<int16_t>{32766, 32766, 32766}));
    std::vector<int16_t> neg = {-32768};
    ASSERT_TRUE(frames.filter(1, {0.0f, 0.0f, 0.0f}, neg));
    EXPECT_EQ(neg[0], -32766);
    // A coefficient beyond 1 makes the filter diverge: no samples, state cleared.
    std::vector<int16_t> loud(400, 20000);
    EXPECT_FALSE(frames.filter(400, {-1.5f, 0.0f, 0.0f}, loud));
    EXPECT_TRUE(loud.empty());
    std::vector<int16_t> after = {100};
    ASSERT_TRUE(frames.filter(1, {0.0f, 0.0f, 0.0f}, after));
    EXPECT_EQ(after[0], 100);
}

// interpolate(2, 3, 3) cuts frame 2 to frame 3's 80 samples, inserts three 80-sample frames after
// it, moves the old frame 3 to position 6 and returns the change in length, 80 - 100 = -20; the
// inserted coefficients must stay finite and below 1 in magnitude.
TEST(Relplist, InterpolationInsertsFramesBetweenTwo) {
    Relplist frames(4, 0.9f);
    const std::vector<int16_t> a = vowel(400, 100), b = vowel(400, 80, 4000.0);
    frames.analyse(a.data(), 200, 100, 0);
    frames.analyse(a.data() + 100, 200, 100, 0);
    frames.analyse(b.data(), 160, 80, 0);
    EXPECT_EQ(frames.interpolate(2, 3, 3), 80 - 100);
    ASSERT_EQ(frames.count(), 6);
    EXPECT_EQ(frames.frame(2).count, 80);  // A shortened to the common length
    for (int i = 3; i <= 5; ++i) {
        const Relpframe f = frames.frame(i);
        EXPECT_EQ(f.count, 80);
        for (float k : f.coefficients) EXPECT_TRUE(std::isfinite(k) && std::fabs(k) < 1.0f);
    }
    EXPECT_EQ(frames.frame(6).count, 80);
    // A single interpolated frame lies between the two, with no division by zero.
    EXPECT_EQ(frames.interpolate(5, 6, 1), 0);
    EXPECT_EQ(frames.count(), 7);
    for (float k : frames.frame(6).coefficients) EXPECT_TRUE(std::isfinite(k));
    // Out of range: nothing changes.
    EXPECT_EQ(frames.interpolate(6, 99, 2), 0);
    EXPECT_EQ(frames.count(), 7);
}

// crossfade writes its blend of head and the last four samples into its second buffer, making the
// reference; Relplist_crossfade(f, 4) must return 4 and leave f holding exactly that blend, from
// the +1000 head to the -1000 tail.
TEST(Relplist, CrossfadeShortensAFrame) {
    Relpframe f;
    f.count = 10;
    f.residual = {1000, 1000, 1000, 1000, 1000, 1000, -1000, -1000, -1000, -1000};
    const std::vector<int16_t> head(f.residual.begin(), f.residual.begin() + 4);
    std::vector<int16_t> expected(f.residual.end() - 4, f.residual.end());
    crossfade(head.data(), expected.data(), 4);
    EXPECT_EQ(Relplist_crossfade(f, 4), 4);
    EXPECT_EQ(f.count, 4);
    EXPECT_EQ(f.residual, expected);
    EXPECT_GT(f.residual[0], 500);  // the head dominates the start
    EXPECT_LT(f.residual[3], -500);
}

}  // namespace

#include <unistd.h>

#include "test_support.h"

namespace {

// Relplist_dump_first writes frame 1 and Relplist_dump then appends both frames, so rs.sig holds 3
// × 50 samples and frame 1's parameter line appears twice; the text ' 0.000 ' followed by a
// newline and '  1 ' is frame 1's fourth coefficient followed by that repeat. Each line opens with
// a newline, the index in three columns and the count in six.
TEST(Relplist, DumpsAppendFramesAndRefuseLinks) {
    Relplist frames(3, 0.5f);
    const std::vector<int16_t> s = vowel(300, 50);
    frames.analyse(s.data(), 100, 50, 0);
    frames.analyse(s.data() + 50, 100, 50, 0);
    TempDir dir;
    ASSERT_EQ(Relplist_dump_first(frames, dir.path()), 1);
    ASSERT_EQ(Relplist_dump(frames, dir.path()), 1);
    // One frame, then both: three residuals of 50 samples.
    EXPECT_EQ(read_file(dir.file("rs.sig")).size(), 3 * 50 * sizeof(int16_t));
    const std::string params = read_file(dir.file("par.lst"));
    EXPECT_EQ(params.compare(0, 12, "\n  1     50 "), 0) << params;
    EXPECT_NE(params.find("\n  2     50 "), std::string::npos) << params;
    // Four coefficients a frame, the last 0.
    EXPECT_NE(params.find(" 0.000 \n  1 "), std::string::npos) << params;

    // rs.sig in the second directory is a symbolic link into the first: the dump returns 0 and the
    // linked file keeps its text, so nothing is written through the link.
    TempDir other;
    dir.write("target", "keep");
    ASSERT_EQ(symlink(dir.file("target").c_str(), other.file("rs.sig").c_str()), 0);
    EXPECT_EQ(Relplist_dump(frames, other.path()), 0);
    EXPECT_EQ(read_file(dir.file("target")), "keep");
}

}  // namespace
