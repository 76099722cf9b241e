// PhonNet: sound durations from feed-forward networks, regression trees or
// the duration decision tree, over input variables taken from the syllable
// feature records, the sounds and their neighbours, and the word class.
#pragma once

#include "phonemes.h"
#include "tsr.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class Syllablelist;
class Soundlist;
class DBSyllist;
struct DBSyll;

constexpr int kNetVariableCount = 33;
constexpr int kMaxNetInputs = 40;
constexpr int kMaxNetOutputs = 5;
constexpr int kVowelNetInputs = 30;
constexpr int kConsonantNetInputs = 27;
// Longest line of a variable list, its line end not counted.
constexpr size_t kVariableLineLimit = 2047;

// The input variables, indexed by their number, and the one output.
extern const char* const net_variable_names[kNetVariableCount];
extern const char* const net_output_names[1];

struct NetVariable {
    int number = -1;  // index into the name table; -1 for an unknown name
    int spare = 0;
    float min = 0.0f, max = 0.0f;
};

// The values of one sound as the networks and trees see them.
struct SoundInputs {
    int sound_index = 0;  // in the sound list, from 1
    std::string name;
    int vowel = 0;
    int syllable_sounds = 0;
    float rate = 1.0f;                            // local rate in force
    std::array<int, kNetVariableCount> value{};  // raw, by variable number
};

// A fully connected network with two hidden layers and one output unit.
struct Network {
    std::string name;
    int inputs = 0, hidden1 = 0, hidden2 = 0;
    std::vector<float> layer1, layer2, layer3;  // per unit: bias, then one weight per source unit
};

class PhonNet {
public:
    PhonNet(const char* vowel_list, const char* consonant_list, const char* data_path);
    ~PhonNet();
    PhonNet(const PhonNet&) = delete;
    PhonNet& operator=(const PhonNet&) = delete;

    // Sets the duration of every sound of every syllable. 1; -1 without a
    // vowel list, or when the data the method needs could not be loaded
    // (the durations are then left as they were).
    int compute_durations(Syllablelist& syllables, Soundlist& sounds, DBSyllist& features, float rate, int method);

    // Whether the method has all it needs (lists, networks, its tree).
    bool usable(int method) const;
    bool has_lists() const { return lists_read; }
    const std::string& problem() const { return fault; }

    int vowel_input_count() const { return static_cast<int>(vowel_inputs.size()); }
    int consonant_input_count() const { return static_cast<int>(consonant_inputs.size()); }
    const std::vector<NetVariable>& vowel_variables() const { return vowel_inputs; }
    const std::vector<NetVariable>& consonant_variables() const { return consonant_inputs; }
    const std::vector<NetVariable>& output_variables() const { return outputs; }
    const TSR& vowel_tree() const { return vowel_tsr; }
    const TSR& consonant_tree() const { return consonant_tsr; }
    const std::vector<Network>& networks() const { return nets; }

    // The normalised input vector of a sound for the vowel or consonant list.
    void input_vector(const SoundInputs& s, bool vowel, std::vector<float>& out) const;
    // Normalised duration of a sound under a method (1 to 3).
    float network_output(const SoundInputs& s, int method) const;

private:
    bool read_list(FILE* f, const std::string& path, bool vowel_file);
    bool read_networks(const std::string& path);
    void fail(const std::string& message);
    const Network* per_sound_network(const std::string& name, bool vowel) const;

    TSR vowel_tsr;
    TSR consonant_tsr;
    std::vector<NetVariable> consonant_inputs;
    std::vector<NetVariable> vowel_inputs;
    std::vector<NetVariable> outputs;
    std::vector<Network> nets;  // general vowel, general consonant, then per-sound networks
    bool lists_read = false;
    bool lists_sound = false;  // both lists well formed
    bool data_sound = false;   // lists and networks loaded and consistent
    bool reported = false;
    std::string fault;
    mutable std::vector<float> input_scratch, unit1, unit2;
};

// 0 when max equals min, else the value clamped to [min, max], less min, over max - min.
float normalize(int value, float min, float max);
float denormalize(float value, float min, float max);
// Fills the eight features of a sound name from its phoneme record (a name
// that is no symbol, like the pause, takes the symbol it begins with);
// returns the vowel flag.
int phone_features(const char* name, PhoneFeatures& f);
// The record's field for the variables that come from it; 1 for the others.
int DBSyll_variable(const DBSyll& record, int number);
int find_variable(const char* const* table, int size, const char* name);

// One network's output for an input vector of its input count.
float evaluate_network(const Network& net, const float* inputs, float* hidden1, float* hidden2);

// Walks a sentence as the networks do and hands every syllable sound's
// values to `visit`.
void for_each_sound(Syllablelist& syllables, Soundlist& sounds, DBSyllist& features, float rate,
                    const std::function<void(const SoundInputs&)>& visit);

// The duration decision tree's record of a sound.
DurationTreeRecord duration_tree_record(const SoundInputs& s);
