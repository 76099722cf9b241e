// RELP: residual-excited linear prediction. Speech is split into frames of
// reflection coefficients and a prediction residual; a lattice filter turns
// residual back into speech.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct Relpframe {
    int32_t count = -1;               // residual samples; -1 in the end element
    std::vector<float> coefficients;  // order + 1 reflection coefficients, the last 0
    std::vector<int16_t> residual;    // count samples
};

// The frames of one user in time order, covering the analysed samples
// without gaps.
class Relplist {
public:
    Relplist(int order, float preemphasis);

    int order() const { return order_; }
    int count() const { return static_cast<int>(frames_.size()); }
    int append(const Relpframe& f) {
        frames_.push_back(f);
        starts_.push_back(starts_.back() + std::max(0, f.count));
        return count();
    }

    // Analyses `count` samples and appends one frame whose residual covers the
    // first n of them. Returns 1.
    int analyse(const int16_t* samples, int count, int n, int offset);

    // The frame containing `position` (counted from the list's first sample):
    // count n, a copy of its coefficients, n residual samples from there on.
    // Beyond the frames: count -1 and no residual.
    Relpframe get_frame(long position, int n);
    // n residual samples from `position` on, across frame borders; samples
    // past the last frame read as 0. Empty when `position` lies beyond the frames.
    std::vector<int16_t> get_residual(long position, int n);

    // Filters n samples of residual in place with the list's kept state.
    // False (residual cleared, state reset) when the filter became unstable.
    bool filter(int n, const std::vector<float>& coefficients, std::vector<int16_t>& residual);

    // The speech of frames first to last (1-based); frame first - 1, when it
    // exists, only warms the filter up.
    std::vector<int16_t> synthesize(int first, int last);

    // Replaces frames a to b by frame a, n interpolated frames and frame b.
    int interpolate(int a, int b, int n);

    // Frame i (1-based); the end element (count -1) when absent.
    Relpframe frame(int i) const { return i >= 1 && i <= count() ? frames_[i - 1] : Relpframe{}; }

private:
    void index_frames();
    int frame_at(long position) const;  // 0-based frame index, -1 beyond

    int order_;
    float preemphasis_;
    std::vector<float> history_;
    int history_count_ = 0;
    std::vector<float> state_;
    std::vector<Relpframe> frames_;
    std::vector<long> starts_{0};  // start of each frame, then the end: lookups are binary searches
};

// Multiplies values[i] by a Hamming window over count values.
void hamming_window(float* values, int count);
// Autocorrelation method: predictor a (order + 1) and reflection k (order + 1).
void levinson(const float* samples, float* predictor, float* reflection, int count, int order);
// Shortens the frame's residual to its first m samples cross-faded into its last m.
int Relplist_crossfade(Relpframe& frame, int m);
// One lattice-filter step over the residual with state s (order + 2 values).
float lattice_step(float e, const std::vector<float>& k, std::vector<float>& s, int order);

// Debug dumps of a list's frames, appended to "rs.sig" (the residuals as
// 16-bit samples) and "par.lst" (per frame its number, its count and its
// coefficients) in the given directory (ending in '/'). The files are made
// private and a link in their place is not followed. 1 when written, 0 when
// a file cannot be opened or written.
int Relplist_dump(const Relplist& list, const std::string& directory);
// The same for the list's first frame alone.
int Relplist_dump_first(const Relplist& list, const std::string& directory);
