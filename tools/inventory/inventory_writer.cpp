// Writes a unit inventory (".ind", ".hsh", ".pm", ".mrk", ".ts" and with -m
// also "ml.ts") from a list of units, one a line:
//   name kind signal-file [marker:position ...]
// The signal is a 16-bit mono WAV file or, with the suffix ".raw", bare
// 16-bit little-endian samples at the rate given by -r. Files are named
// relative to the list's directory; '#' starts a comment line.
//   inventory_writer [-m] [-r rate] [-l listing] [-f hz] [-e c] [-g db] [-a place] unit-list voice-directory/ voice
// -f: the units were recorded at this flat pitch, so voiced periods lie on
// its period grid (whole samples, as mbrola renders it); -e: store the signals through the inverse of an
// output preemphasis of c; -g: scale them by db (lowered where it would clip);
// -a: with -f, each voiced mark lies this fraction of a period after the
// peak of the period's pulse (default -0.15, just before the pulse).
#include "inventory.h"
#include "listing.h"
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr int kMinSpacing = 40;  // the reader merges periods shorter than this

struct Unit {
    std::string where;  // file and line of the unit list
    UnitRecord record;
    std::vector<int16_t> samples;
};

// Names the file (and line) and the unit, then ends the program.
[[noreturn]] void fail(const std::string& where, const std::string& unit, const std::string& what) {
    std::fprintf(stderr, "inventory_writer: %s%s: %s\n", where.c_str(), unit.empty() ? "" : (": unit " + unit).c_str(),
                 what.c_str());
    std::exit(1);
}

// ---- Pitch marks ----

// Normalised autocorrelation peak of a frame over the lags of 60 to 400 Hz,
// and the lag where it lies.
double voicing(const std::vector<int16_t>& x, size_t start, size_t length, int rate, int& best_lag) {
    int min_lag = rate / 400, max_lag = rate / 60;
    double energy = 0;
    for (size_t i = start; i < start + length; ++i) energy += double(x[i]) * x[i];
    best_lag = 0;
    if (energy / static_cast<double>(length) < 100.0 * 100.0) return 0;  // silence
    std::vector<double> r(static_cast<size_t>(max_lag) + 1, 0.0);
    double best = 0;
    for (int lag = min_lag; lag <= max_lag && static_cast<size_t>(lag) < length; ++lag) {
        double s = 0, e1 = 0, e2 = 0;
        for (size_t i = start; i + static_cast<size_t>(lag) < start + length; ++i) {
            double a = x[i], b = x[i + static_cast<size_t>(lag)];
            s += a * b;
            e1 += a * a;
            e2 += b * b;
        }
        r[static_cast<size_t>(lag)] = (e1 > 0 && e2 > 0) ? s / std::sqrt(e1 * e2) : 0;
        best = std::max(best, r[static_cast<size_t>(lag)]);
    }
    // The shortest lag that is nearly as good: a periodic signal matches
    // itself at every multiple of its period too.
    for (int lag = min_lag + 1; lag < max_lag; ++lag) {
        double v = r[static_cast<size_t>(lag)];
        if (v >= 0.9 * best && v >= r[static_cast<size_t>(lag) - 1] && v >= r[static_cast<size_t>(lag) + 1]) {
            best_lag = lag;
            return best;
        }
    }
    best_lag = max_lag;
    return best;
}

struct Stretch {
    size_t start, end;
    bool voiced;
    int period;  // samples, for voiced stretches
};

std::vector<Stretch> stretches_of(const std::vector<int16_t>& x, int rate) {
    const size_t hop = static_cast<size_t>(rate / 100);
    const size_t frame = static_cast<size_t>(2 * (rate / 60) + 1);
    std::vector<Stretch> out;
    for (size_t block = 0; block < x.size(); block += hop) {
        size_t end = std::min(x.size(), block + hop);
        // The frame centred on the block, kept inside the signal.
        size_t centre = block + hop / 2;
        size_t start = centre > frame / 2 ? centre - frame / 2 : 0;
        size_t length = std::min(frame, x.size() - std::min(start, x.size()));
        if (length < frame && x.size() >= frame) {
            start = x.size() - frame;
            length = frame;
        }
        int lag = 0;
        bool voiced = length >= frame / 2 && voicing(x, start, length, rate, lag) > 0.6;
        if (!out.empty() && out.back().voiced == voiced) {
            out.back().end = end;
            if (voiced && out.back().period == 0) out.back().period = lag;
        } else {
            out.push_back({block, end, voiced, voiced ? lag : 0});
        }
    }
    return out;
}

size_t peak_in(const std::vector<int16_t>& x, size_t from, size_t to) {
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::abs(x[i]) > std::abs(x[best])) best = i;
    return best;
}

// Glottal epochs of a voiced stretch: the strongest sample of each period,
// each searched around one period from the last, anchored on a peak at least
// half as strong as the stretch's strongest and followed forward and back
// through the whole stretch while the peaks keep an eighth of the last one's
// strength (a nasal after a vowel is much weaker, yet voiced), and into
// neighbouring stretches while they stay half as strong as the strongest.
std::vector<size_t> epochs_of(const std::vector<int16_t>& x, const Stretch& s) {
    const size_t t = static_cast<size_t>(s.period);
    const int strong = std::abs(x[peak_in(x, s.start, s.end)]) / 2;
    std::vector<size_t> out;
    size_t first = s.start;
    while (first < s.end && std::abs(x[first]) < strong) ++first;
    if (first >= s.end || strong == 0) return out;
    out.push_back(peak_in(x, first, std::min(x.size(), first + t / 4 + 1)));
    auto keeps = [&](size_t e, size_t last, bool inside) {
        const int a = std::abs(x[e]);
        return a >= strong || (inside && a > 0 && a >= std::abs(x[last]) / 8);
    };
    for (;;) {
        size_t from = out.back() + t * 6 / 10, to = std::min(x.size(), out.back() + t * 14 / 10);
        if (from >= to) break;
        size_t e = peak_in(x, from, to);
        if (!keeps(e, out.back(), e < s.end)) break;
        out.push_back(e);
    }
    std::vector<size_t> before;
    for (size_t e = out.front(); e >= t * 14 / 10;) {
        size_t from = e - t * 14 / 10, to = e - t * 6 / 10;
        size_t p = peak_in(x, from, to);
        if (!keeps(p, e, p >= s.start)) break;
        before.push_back(p);
        e = p;
    }
    out.insert(out.begin(), before.rbegin(), before.rend());
    return out;
}

// Voiced regions of a unit recorded at a flat pitch of `period` samples
// (fractional): epochs on the exact period grid, phased once per voiced
// stretch. A stretch is voiced where the signal matches itself one period
// later; its phase follows the positive peak of its samples folded onto one
// period, where each period's excitation lies.
void grid_epochs(const std::vector<int16_t>& x, int rate, double period, double mark_place,
                 std::vector<int32_t>& epochs, std::vector<std::pair<size_t, size_t>>& regions) {
    const size_t hop = static_cast<size_t>(rate / 200);
    const size_t lag = static_cast<size_t>(std::lround(period));
    const size_t frame = std::max(static_cast<size_t>(rate / 50), 2 * lag);  // 20 ms, at least two periods
    if (x.size() < frame + lag + 2) return;
    // Voicing per hop, by the normalised autocorrelation at the period.
    std::vector<bool> voiced;
    for (size_t centre = 0; centre < x.size(); centre += hop) {
        const size_t half = (frame + lag) / 2;
        size_t start = centre > half ? centre - half : 0;
        start = std::min(start, x.size() - frame - lag - 2);
        double best = 0, energy = 0;
        for (size_t i = start; i < start + frame; ++i) energy += double(x[i]) * x[i];
        if (energy / static_cast<double>(frame) >= 100.0 * 100.0)
            for (size_t l = lag - 1; l <= lag + 1; ++l) {
                double xy = 0, yy = 0;
                for (size_t i = start; i < start + frame; ++i) {
                    xy += double(x[i]) * x[i + l];
                    yy += double(x[i + l]) * x[i + l];
                }
                best = std::max(best, xy / std::sqrt(energy * yy + 1.0));
            }
        voiced.push_back(best >= 0.5);
    }
    // A dip shorter than two periods does not end a voiced stretch, whose
    // periods go on on the same grid.
    const size_t dip = static_cast<size_t>(std::ceil(2 * period / static_cast<double>(hop)));
    for (size_t k = 0; k < voiced.size();) {
        size_t j = k;
        while (j < voiced.size() && !voiced[j]) ++j;
        if (k > 0 && j < voiced.size() && j - k <= dip) std::fill(voiced.begin() + k, voiced.begin() + j, true);
        k = j + 1;
    }
    for (size_t k = 0; k < voiced.size();) {
        if (!voiced[k]) {
            ++k;
            continue;
        }
        size_t j = k;
        while (j < voiced.size() && voiced[j]) ++j;
        const size_t from = k * hop, to = std::min(x.size(), j * hop);
        k = j;
        if (static_cast<double>(to - from) < 2 * period) continue;
        // The stretch folded onto one period of the grid that starts at sample 0.
        std::vector<double> folded(lag + 2, 0.0);
        std::vector<int> counts(lag + 2, 0);
        for (size_t i = from; i < to; ++i) {
            const size_t bin = static_cast<size_t>(std::fmod(static_cast<double>(i), period));
            folded[bin] += x[i];
            ++counts[bin];
        }
        // Its positive peak after a 1 ms moving average: the excitation's
        // slow pulse rather than the formants' ringing, which tips the raw
        // peak from one cycle to the next between units of the same vowel.
        const size_t bins = static_cast<size_t>(std::ceil(period));
        for (size_t b = 0; b < bins; ++b)
            if (counts[b]) folded[b] /= counts[b];
        const size_t w = static_cast<size_t>(rate / 2000);
        size_t peak = 0;
        double best = -1e300;
        for (size_t b = 0; b < bins; ++b) {
            double sum = 0;
            for (size_t d = 0; d <= 2 * w; ++d) sum += folded[(b + bins * (w / bins + 1) + d - w) % bins];
            if (sum > best) {
                best = sum;
                peak = b;
            }
        }
        // Each output period starts after one mark and ends before the next,
        // its middle cross-faded: by default the mark goes 15 % of a period
        // before the peak, where the pulse begins, so that the pulse and its
        // ringing stay whole and the fade falls on the period's quiet end.
        const double phase = std::fmod(static_cast<double>(peak) + (1.0 + mark_place) * period, period);
        const double first = phase + std::ceil((static_cast<double>(from) - phase) / period) * period;
        size_t last = 0;
        for (double at = first; at < static_cast<double>(to); at += period) {
            const int32_t p = static_cast<int32_t>(std::lround(at));
            if (epochs.empty() || p - epochs.back() >= kMinSpacing) epochs.push_back(p);
            last = static_cast<size_t>(p);
        }
        if (first < static_cast<double>(to)) regions.push_back({static_cast<size_t>(std::lround(first)), last + lag});
    }
}

// Voiced regions found in the signal alone, for units of no known pitch.
void found_epochs(const std::vector<Stretch>& stretches, const std::vector<int16_t>& x, std::vector<int32_t>& epochs,
                  std::vector<std::pair<size_t, size_t>>& regions) {
    for (const Stretch& s : stretches) {
        if (!s.voiced || s.period <= 0) continue;
        std::vector<size_t> e = epochs_of(x, s);
        if (e.empty()) continue;
        regions.push_back({e.front(), e.back() + static_cast<size_t>(s.period)});
        for (size_t p : e)
            if (epochs.empty() || static_cast<int32_t>(p) - epochs.back() >= kMinSpacing)
                epochs.push_back(static_cast<int32_t>(p));
    }
}

// Pitch marks of a unit: its epochs in voiced regions, fixed steps elsewhere.
// `period` is the recording's flat pitch period in samples, 0 when unknown.
std::vector<PitchMark> pitch_marks(const std::vector<int16_t>& x, int rate, double period, double mark_place) {
    const size_t step = static_cast<size_t>(rate / 200);  // 5 ms through unvoiced and silent stretches
    const int32_t n = static_cast<int32_t>(x.size());
    // Epochs first; a voiced region runs from its first epoch to one period after its last.
    std::vector<int32_t> epochs;
    std::vector<std::pair<size_t, size_t>> regions;
    std::vector<Stretch> stretches;
    if (period > 0) {
        grid_epochs(x, rate, period, mark_place, epochs, regions);
        stretches.push_back({0, x.size(), false, 0});
    } else {
        stretches = stretches_of(x, rate);
        found_epochs(stretches, x, epochs, regions);
    }
    auto voiced_at = [&](size_t p) {
        for (const auto& r : regions)
            if (p >= r.first && p < r.second) return true;
        return false;
    };
    // Fixed steps outside the voiced regions, and the start of every stretch.
    std::vector<PitchMark> others;
    for (const Stretch& s : stretches) {
        for (size_t p = s.start; p < s.end; p += s.voiced ? s.end - s.start : step)
            if (p == 0 || !voiced_at(p))
                others.push_back({static_cast<int32_t>(p), s.voiced || voiced_at(p) ? int16_t(kPeriodVoiced) : int16_t(kPeriodUnvoiced), 0});
    }
    std::vector<PitchMark> marks;
    for (int32_t e : epochs) marks.push_back({e, kPeriodVoiced, 0});
    // The unit's first sample always starts a period; epochs closer to it or
    // to the end than the reader's shortest period give way.
    auto near_epoch = [&](int32_t p) {
        auto it = std::lower_bound(epochs.begin(), epochs.end(), p - kMinSpacing + 1);
        return it != epochs.end() && *it < p + kMinSpacing;
    };
    int32_t last_other = -kMinSpacing;
    for (const PitchMark& m : others) {
        if (m.position != 0 && (near_epoch(m.position) || m.position - last_other < kMinSpacing)) continue;
        marks.push_back(m);
        last_other = m.position;
    }
    std::sort(marks.begin(), marks.end(), [](const PitchMark& a, const PitchMark& b) { return a.position < b.position; });
    std::vector<PitchMark> kept;
    for (const PitchMark& m : marks) {
        if (!kept.empty() && m.position - kept.back().position < kMinSpacing) continue;
        if (m.position > n - kMinSpacing && !kept.empty()) continue;
        kept.push_back(m);
    }
    if (kept.empty() || kept.back().position != n) kept.push_back({n, kPeriodUnvoiced, 0});
    return kept;
}

// Each period's level: the root mean square of its samples.
void set_levels(std::vector<PitchMark>& marks, const std::vector<int16_t>& x) {
    for (size_t i = 0; i + 1 < marks.size(); ++i) {
        double sum = 0;
        size_t a = static_cast<size_t>(marks[i].position), b = static_cast<size_t>(marks[i + 1].position);
        for (size_t k = a; k < b; ++k) sum += double(x[k]) * x[k];
        double rms = b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
        marks[i].level = static_cast<int16_t>(std::min(32767.0, std::floor(rms + 0.5)));
    }
}

// What the writer does to the recorded signals.
struct Shaping {
    double flat_hz = 0;     // the recordings' flat pitch, 0 when unknown
    double deemphasis = 0;  // coefficient of the inverse of the output's preemphasis, 0 for none
    double gain_db = 0;
    double mark_place = -0.15;  // a flat pitch's marks after the pulse's peak, in periods
};

// The gain of each sample that keeps `y` below `limit`: 1 where it stays
// below anyway, elsewhere the ratio to the peak of the 5 ms block around
// it, interpolated between the blocks' centres so that it changes slowly.
std::vector<double> limiting_gain(const std::vector<double>& y, double limit) {
    const size_t block = 80;
    const size_t blocks = (y.size() + block - 1) / block;
    std::vector<double> peak(blocks, 0.0), g(blocks, 1.0);
    for (size_t i = 0; i < y.size(); ++i) peak[i / block] = std::max(peak[i / block], std::fabs(y[i]));
    for (size_t b = 0; b < blocks; ++b) {
        double around = peak[b];
        if (b > 0) around = std::max(around, peak[b - 1]);
        if (b + 1 < blocks) around = std::max(around, peak[b + 1]);
        g[b] = around > limit ? limit / around : 1.0;
    }
    std::vector<double> gain(y.size());
    for (size_t i = 0; i < y.size(); ++i) {
        const double at = (static_cast<double>(i) - block / 2.0) / block;
        const size_t b = at <= 0 ? 0 : std::min(blocks - 1, static_cast<size_t>(at));
        const double f = std::min(1.0, std::max(0.0, at - static_cast<double>(b)));
        const double interpolated = b + 1 < blocks ? g[b] + f * (g[b + 1] - g[b]) : g[b];
        // The block's own gain bounds it: its peak must stay below the limit.
        gain[i] = std::min(interpolated, g[i / block]);
    }
    return gain;
}

// The recordings are final signals; the synthesis will emphasise its output
// by `c`, so they are stored with the inverse filter y[n] = x[n] + c y[n-1]
// applied and scaled by the gain. The inverse filter raises low frequencies
// by up to 1 / (1 - c): where that would leave the 16 bits, a unit's loud
// stretch is turned down smoothly rather than clipped.
void shape_signals(std::vector<Unit>& units, const Shaping& shaping) {
    if (shaping.deemphasis == 0 && shaping.gain_db == 0) return;
    const double gain = std::pow(10.0, shaping.gain_db / 20.0), limit = 32000.0;
    int limited = 0;
    for (Unit& u : units) {
        std::vector<double> y(u.samples.size());
        double last = 0, peak = 0;
        for (size_t i = 0; i < y.size(); ++i) {
            last = u.samples[i] + shaping.deemphasis * last;
            y[i] = gain * last;
            peak = std::max(peak, std::fabs(y[i]));
        }
        std::vector<double> g;
        if (peak > limit) {
            g = limiting_gain(y, limit);
            ++limited;
        }
        for (size_t i = 0; i < y.size(); ++i) {
            const double v = g.empty() ? y[i] : g[i] * y[i];
            u.samples[i] = static_cast<int16_t>(std::lround(std::max(-32767.0, std::min(32767.0, v))));
        }
    }
    if (limited) std::fprintf(stderr, "inventory_writer: %d units turned down where they would clip\n", limited);
}

// ---- Mu-law ----

uint8_t mulaw_compress(int16_t sample) {
    int s = sample;
    int sign = s < 0 ? 0x80 : 0;
    int mag = std::min(s < 0 ? -s : s, 32635) + 0x84;
    int exponent = 7;
    for (int mask = 0x4000; (mag & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    int mantissa = (mag >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | exponent << 4 | mantissa));
}

// ---- Reading the unit list ----

std::vector<Unit> read_units(const std::string& list_path, int& rate) {
    std::ifstream in(list_path);
    if (!in) fail(list_path, "", "cannot be read");
    std::string dir = list_path.substr(0, list_path.find_last_of('/') + 1);
    std::vector<Unit> units;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = list_path + ":" + std::to_string(number);
        std::istringstream words(line);
        std::string name, kind, signal;
        if (!(words >> name) || name[0] == '#') continue;
        if (!(words >> kind >> signal) || kind.size() != 1) fail(where, name, "needs a kind letter and a signal file");
        if (name.size() > kUnitNameMax)
            fail(where, name, "name over " + std::to_string(kUnitNameMax) + " characters");
        Unit u;
        u.where = where;
        u.record.name = name;
        u.record.kind = kind[0];
        std::string path = signal[0] == '/' ? signal : dir + signal;
        std::string error;
        int file_rate = rate;
        bool raw = path.size() > 4 && path.compare(path.size() - 4, 4, ".raw") == 0;
        if (raw ? !wav::read_raw(path, u.samples) : !wav::read(path, u.samples, file_rate, error))
            fail(where, name, path + " " + (error.empty() ? "cannot be read" : error));
        if (rate == 0) rate = file_rate;
        if (file_rate != rate) fail(where, name, path + " has the rate " + std::to_string(file_rate) + ", not " +
                                                    std::to_string(rate));
        for (std::string m; words >> m;) {
            size_t colon = m.rfind(':');
            if (colon == std::string::npos || colon == 0) fail(where, name, "marker " + m + " is not name:position");
            NamedMark mark;
            mark.name = m.substr(0, colon);
            char* end = nullptr;
            long pos = std::strtol(m.c_str() + colon + 1, &end, 10);
            if (*end || end == m.c_str() + colon + 1) fail(where, name, "marker " + m + " has no position");
            if (mark.name.size() > kMarkerFileNameMax)
                fail(where, name, "marker name " + mark.name + " over " + std::to_string(kMarkerFileNameMax) +
                                      " characters");
            if (pos < 0 || pos > static_cast<long>(u.samples.size()))
                fail(where, name, "marker " + m + " outside the unit's " + std::to_string(u.samples.size()) +
                                      " samples");
            if (!u.record.markers.empty() && pos < u.record.markers.back().position)
                fail(where, name, "marker " + m + " before the marker in front of it");
            mark.position = static_cast<int32_t>(pos);
            u.record.markers.push_back(mark);
        }
        if (u.record.markers.size() > 32767) fail(where, name, "more markers than a 16-bit count holds");
        units.push_back(std::move(u));
    }
    if (rate == 0) rate = 16000;
    return units;
}

// ---- Writing ----

void put32(std::string& out, int64_t v) { wav::put(out, static_cast<uint32_t>(v), 4); }
void put16(std::string& out, int v) { wav::put(out, static_cast<uint16_t>(v), 2); }

void write_file(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fail(path, "", "cannot be created");
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) fail(path, "", "cannot be written");
}

void write_inventory(std::vector<Unit>& units, int rate, const std::string& base, bool mulaw,
                     const std::string& listing_path, const Shaping& shaping) {
    if (units.size() > static_cast<size_t>(kMaxIndexRecords))
        fail(base + ".ind", "", "more than " + std::to_string(kMaxIndexRecords) + " units");
    // The rate field is 16-bit: Hz while it fits, else kHz.
    std::string ind, pm, mrk, ts, ml;
    put32(ind, 0);
    put32(ind, 0);
    put16(ind, 0);
    ind += '\0';
    ind += '\1';
    put16(ind, rate <= 32767 ? rate : rate / 1000);
    // Marks from the signals as recorded, levels from the signals as stored.
    // mbrola renders a flat pitch in whole-sample periods, the rate over the
    // pitch cut down (110 Hz gives 145 samples, not 145.45): a grid of the
    // fractional period drifts off the pulses by half a sample a period.
    const double period = shaping.flat_hz > 0 ? std::floor(rate / shaping.flat_hz + 1e-6) : 0.0;
    for (Unit& u : units) u.record.marks = pitch_marks(u.samples, rate, period, shaping.mark_place);
    shape_signals(units, shaping);
    for (Unit& u : units) {
        UnitRecord& r = u.record;
        set_levels(r.marks, u.samples);
        if (r.marks.size() > 32767 || r.markers.size() > 32767)
            fail(u.where, r.name, "more pitch marks or markers than a 16-bit count holds");
        if (ts.size() + 2 * u.samples.size() > 0x7FFFFFFEu || pm.size() + 8 * r.marks.size() > 0x7FFFFFFFu)
            fail(u.where, r.name, "the inventory outgrows 32-bit offsets");
        r.signal_offset = static_cast<int32_t>(ts.size());
        r.signal_length = static_cast<int32_t>(u.samples.size());
        r.pm_offset = static_cast<int32_t>(pm.size());
        r.pm_count = static_cast<int32_t>(r.marks.size());
        r.mrk_offset = static_cast<int32_t>(mrk.size());
        r.mrk_count = static_cast<int32_t>(r.markers.size());
        for (int16_t s : u.samples) {
            put16(ts, s);
            ml += static_cast<char>(mulaw_compress(s));
        }
        for (const PitchMark& m : r.marks) {
            put32(pm, m.position);
            put16(pm, m.type);
            put16(pm, m.level);
        }
        for (const NamedMark& m : r.markers) {
            put32(mrk, m.position);
            std::string field = m.name;
            field.resize(10, '\0');
            mrk += field;
        }
        Unitindexentry e;
        e.name = r.name;
        e.kind = r.kind;
        e.signal_offset = r.signal_offset;
        e.signal_length = r.signal_length;
        e.pm_offset = r.pm_offset;
        e.pm_count = r.pm_count;
        e.mrk_offset = r.mrk_offset;
        e.mrk_count = r.mrk_count;
        ind += index_record_bytes(e);
    }
    // One sample more, so a unit's right border may name the sample after it.
    put16(ts, 0);
    ml += static_cast<char>(mulaw_compress(0));
    write_file(base + ".pm", pm);
    write_file(base + ".mrk", mrk);
    write_file(base + ".ts", ts);
    if (mulaw) write_file(base + "ml.ts", ml);
    write_file(base + ".ind", ind);
    if (Unitindexlist::make_hash(base + ".ind", base + ".hsh") < 0) fail(base + ".hsh", "", "cannot be built");
    if (!listing_path.empty()) {
        std::vector<UnitRecord> records;
        for (const Unit& u : units) records.push_back(u.record);
        write_file(listing_path, listing(rate <= 32767 ? rate : rate / 1000, 1, records));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool mulaw = false;
    int rate = 0;
    Shaping shaping;
    std::string listing_path;
    const char* usage =
        "usage: inventory_writer [-m] [-r rate] [-l listing] [-f flat-pitch-hz] [-e deemphasis] [-g gain-db] "
        "[-a mark-place] "
        "unit-list voice-directory/ voice\n";
    auto number = [&](const char* text, double low, double high, double& out) {
        char* end = nullptr;
        out = std::strtod(text, &end);
        return end != text && !*end && out >= low && out <= high;
    };
    for (int c; (c = getopt(argc, argv, "mr:l:f:e:g:a:")) != -1;) {
        bool ok = true;
        if (c == 'm') mulaw = true;
        else if (c == 'r') rate = std::atoi(optarg);
        else if (c == 'l') listing_path = optarg;
        else if (c == 'f') ok = number(optarg, 40, 1000, shaping.flat_hz);
        else if (c == 'e') ok = number(optarg, 0, 0.95, shaping.deemphasis);
        else if (c == 'g') ok = number(optarg, -40, 40, shaping.gain_db);
        else if (c == 'a') ok = number(optarg, -0.5, 0.5, shaping.mark_place);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (argc - optind != 3) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    std::vector<Unit> units = read_units(argv[optind], rate);
    write_inventory(units, rate, std::string(argv[optind + 1]) + argv[optind + 2], mulaw, listing_path, shaping);
    return 0;
}
