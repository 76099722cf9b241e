// Duration_Model: gives every sound of a sentence its duration in ms, from
// log-normal sound statistics stretched to a syllable target, and the
// pauses at boundaries.
#pragma once

#include <array>
#include <string>
#include <vector>

class Syllablelist;
class Soundlist;
struct Soundinfo;
class Proslist;
class PhonNet;
class DBSyllist;
struct Syllableinfo;

struct D_Sound {
    std::string name;
    float mu = 0.0f;     // mean of ln(duration in ms)
    float sigma = 0.0f;  // its standard deviation
};

// Process-wide tempo of sung notes in beats per minute (initially 112).
extern thread_local int singing_tempo;

// Length in ms of a note of value 1/value at the tempo.
int note_duration(int tempo, int value);

class Duration_Model {
public:
    // The statistics of every sound, in file order; lookups by name.
    class D_Soundlist {
    public:
        D_Soundlist();
        void append(const D_Sound& s);
        // Copy of the first element of that name; the end element when none.
        D_Sound find_sound(const char* name) const;
        // The first element of that name, or null; nothing is reported.
        const D_Sound* lookup(const std::string& name) const;
        // *found, or the end element with the miss reported as find_sound does.
        const D_Sound& or_missing(const D_Sound* found, const std::string& name) const;
        const std::vector<D_Sound>& sounds() const { return items; }
        void clear() {
            items.clear();
            for (auto& group : by_first) group.clear();
        }
        const D_Sound& end() const { return end_element; }

    private:
        std::vector<D_Sound> items;
        // The elements of each first character of a name, in file order: a
        // voice has few sounds, so a short walk finds a name.
        std::array<std::vector<size_t>, 256> by_first;
        D_Sound end_element;
    };

    Duration_Model(const char* voice, const char* inv_path, int word_timing);
    ~Duration_Model();
    Duration_Model(const Duration_Model&) = delete;
    Duration_Model& operator=(const Duration_Model&) = delete;

    bool loaded() const { return model_loaded; }

    float get_speechrate() const { return speech_rate; }
    // Values outside [0.5, 5] give 1.0.
    void set_speechrate(float rate);
    // Adds to the rate unless the sum leaves [0.5, 5].
    void change_speechrate(float delta);
    float get_duration_factor() const { return duration_factor; }
    void set_duration_factor(float f);
    float get_accent_weight() const { return accent_weight; }
    void set_accent_weight(float w);
    float get_lengthening_weight() const { return lengthening_weight; }
    void set_lengthening_weight(float w);
    int get_utterance_duration() const { return utterance_duration; }

    // Word count in element 0, then the start times; a new array (new[],
    // the caller deletes it) when none is given.
    int* get_word_times(int* array);
    int reset_word_times();
    int word_at_time(int ms) const;

    // Sets every sound's duration; always 1. prosody may be null (no trees);
    // a method above 0 hands the sounds to the networks, and the sentence
    // gets method 0's durations when they cannot compute them.
    int compute(Syllablelist& syllables, Soundlist& sounds, Proslist* prosody, int method, PhonNet* networks,
                DBSyllist* features);

    const D_Soundlist& statistics() const { return stats; }
    float get_clock() const { return clock; }

    // The stretch value k that makes the sum of e^(mu + k sigma) over the
    // list come closest to target (ms): the sentence's search without its
    // kept durations, the reference a test compares the sentence's
    // durations against.
    static float elasticity(const std::vector<D_Sound>& list, int count, float target);

private:
    // Why the file cannot be used, or empty.
    std::string read_file(FILE* f);
    void syllable_durations(const Syllableinfo& syl, Soundlist& sounds, int lengthening, int prominence,
                            int plosive_flag, int given);
    void read_command(const std::string& text, std::vector<int>& notes, int& note_index, int& plosive_flag);
    // A sound of the stretch search (one of some length) with its durations
    // at the points of the search's grid, each computed once per run (NaN
    // until then); null where none are kept.
    struct Stretchable {
        const D_Sound* sound;
        float* table;
    };
    float* stretch_table_of(const D_Sound& s);
    // The written milliseconds of sound s (its statistics `known`, or null)
    // stretched by k, whose point on the grid is `point` (-1 off the grid).
    int stretched_ms(const D_Sound* known, const D_Sound& s, float k, int point);
    // The sum of the sounds' durations stretched by k.
    static float stretched_sum(const std::vector<Stretchable>& list, float k);
    int network_durations(Syllablelist& syllables, Soundlist& sounds, DBSyllist* features, int method,
                          PhonNet* networks);
    void set_pause(const Syllableinfo& entry, Soundlist& sounds, Proslist* prosody);

    bool model_loaded = false;
    float speech_rate = 1.0f;
    float spare_parameter_2 = 0.0f;
    float lengthening_weight = 0.0f;
    float sound_norm = 0.0f;
    float accent_weight = 0.0f;
    float accent_offset = 0.0f;
    float formula_divisor = 0.0f;
    float formula_addend = 0.0f;
    float spare_parameter_9 = 0.0f;
    float spare_parameter_10 = 0.0f;
    float duration_factor = 1.0f;
    float clock = 0.0f;
    int word_index = 0;
    int word_count = 0;
    std::vector<int> word_times;
    int utterance_duration = 0;
    int previous_word_count = 0;
    std::vector<int> previous_word_times;
    int word_timing = 0;
    D_Soundlist stats;
    // Per element of stats: its stretch table, empty until first needed.
    std::vector<std::vector<float>> stretch_tables;
    // Per element of stats: its written milliseconds at the grid's points
    // (-1 until computed), empty until first needed.
    std::vector<std::vector<int>> stretch_ms_tables;
    // Scratch of syllable_durations, kept to spare the allocations.
    struct Member {
        Soundinfo* sound;
        const D_Sound* stats;  // null without statistics
    };
    std::vector<Member> members;
    std::vector<Stretchable> stretchable;
    // The stretch values found, by the sounds searched (their statistics'
    // numbers), the count and the target: the same syllables come back
    // towards the same targets often, and a search costs far more than a
    // look-up. One slot of one cache line for each key, a new key taking
    // the place of the one there: a look-up touches one line of memory.
    struct StretchSlot {
        static constexpr size_t kKeyRoom = 55;
        unsigned char length = 0;  // of key; 0 for an empty slot
        unsigned char key[kKeyRoom] = {};
        float value = 0.0f;
        unsigned check = 0;  // more bits of the key's hash
    };
    static_assert(sizeof(StretchSlot) == 64, "one slot, one cache line");
    // The slot for the search of count and target over stretchable, its
    // key in place and value set when found; null for a key too long.
    StretchSlot* remembered_stretch(int count, float target, bool& found);
    std::vector<StretchSlot> stretch_slots;
};
