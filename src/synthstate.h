// The synthesis state shared by concatenation, unit fetch and PSOLA during
// one driver run; the tabulated ramp window and the cross-fade built on it;
// unit fetch, which cuts the next unit's samples out of the inventory.
#pragma once

#include "periods.h"
#include "relp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Inventory;

// Bytes made for the output and not yet written: grown without clearing,
// kept from call to call.
struct Bytebuffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0, capacity = 0;
    // Room for n more bytes behind the used ones.
    uint8_t* room(size_t n);
};

struct Synthstate {
    // Unit fetch: the join waiting between the previous unit and the next.
    std::vector<int16_t> join_samples;
    int32_t join_length = 0;
    int32_t join_count = 0;
    int32_t join_position = 0;
    int16_t join_sample = 0;
    std::unique_ptr<Relplist> join_frames;

    // PSOLA.
    std::unique_ptr<Relplist> psola_frames;
    Periodinfo current_period;
    Periodinfo analysis_period;
    std::vector<int16_t> carried_analysis;  // its size is the carried analysis count
    bool has_pending = false;
    std::vector<int16_t> pending_window;
    Relpframe current_frame;
    std::vector<int16_t> input;  // carried samples, then the new unit's
    int32_t carried = 0;
    int16_t preemphasis_history = 0;
    int32_t next_analysis_index = 0;
    bool has_previous_window = false;
    std::vector<int16_t> previous_window;  // duration correction
    double duration_error = 0;  // samples the output owes; fractions kept
    int32_t window_length = 0;
    int32_t residual_position = 0;
    int32_t analysis_position = 0;
    int32_t output_count = 0;
    std::string last_label;
    Bytebuffer coded;  // output of the call, written once at its end
    // Position of input[0] in the sentence's analysed sample stream, so that
    // RELP residual lookups by analysis position find their own frames.
    long input_base = 0;
    // Output position up to which the periods' shares of the length change are set.
    long spread_until = 0;

    // Concatenation: the carried smoothing.
    int32_t smoothing_length = 0;
    int32_t smoothing_count = 0;
    // The consonant in whose middle the last unit ended, for the next unit
    // to begin there; empty when the last unit ended at a border.
    std::string consonant_join;

    // Every field back to 0 or none, as at the start of a run.
    void clear() { *this = Synthstate(); }
    // Drops the join that waits for the next unit.
    void drop_join();
};

// A falling window of n values (65535 down to 0) made from the stored ramps.
std::vector<uint16_t> ramp_window(int n);
// Overlaps the first n samples of a (fading out) with the first n of b
// (fading in), in place in b. Returns n.
int crossfade(const int16_t* a, int16_t* b, int n);

// The next unit's samples from the sentence's output markers (cursor on the
// first marker). False when there are none (end of the markers, a missing
// unit). `length` receives the unit's part; `samples` may hold more behind it.
// `first` is nonzero for the sentence's first unit and clears the join; it is
// set to 0, or 1 after a pause. `skip` passes over the previous unit's markers
// first; the synthesis loop decides it apart from `first`.
bool fetch_unit_signal(Synthstate& state, Inventory& inventory, Periodlist& periods, Marklist& markers,
                       std::vector<int16_t>& samples, int& length, int& first, bool skip);
