// The per-sentence lists: syllables, boundaries and commands (Syllablelist),
// sounds (Soundlist) and the prosody trees' values (Proslist).
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "list.h"
#include "phonemes.h"

// Label of a syllable: at most this many characters (a buffer of 8 with its NUL).
constexpr size_t kLabelMaxLength = 7;
// Sound name: at most this many characters.
constexpr size_t kSoundNameMaxLength = 7;
constexpr int kMaxPitchPoints = 30;

struct Syllableinfo {
    std::string text;   // phonemes ("#"/"##" at a word start), "SATZ"/"GRUPPE", or "{Name:value"
    std::string label;  // accent label, boundary label, or empty for a command
    std::string kind;   // "SIL", "PGR" or "COM"
    int first_sound_index = 0;
    int sound_count = 0;  // before the sound list: a boundary's pause level
    int word_start = 0;
    int prominence = 0;   // -1 only in the end element

    // The kind tests, asked for every entry in every walk: inline compares.
    bool is_command() const { return std::string_view(kind) == "COM"; }
    bool is_boundary() const { return std::string_view(kind) == "PGR"; }
    bool is_syllable() const { return std::string_view(kind) == "SIL"; }
};

// The prominence tree's input: one record per syllable. Slots 5 and 6 are
// numbers, the others texts; slot 0 is not used.
struct ProminenceFeatures {
    // The slots as the tree numbers them.
    enum Slot : int {
        WordAccent = 1,       // "1" on the word's most prominent syllable
        Vowel = 2,            // the nucleus, "0" for none
        WordSyllables = 3,
        SyllablePosition = 4,  // from 1
        SoundCount = 5,
        SyllablesToBoundary = 6,
        Seventh = 7,          // always "1"; the tree does not ask it
        NextFullVowel = 8,    // FACCE
        PreviousFullVowel = 9,  // PACCE
        SoundsBehind = 10,    // after the nucleus
        SoundsBefore = 11,
        WordClass = 12,       // word_class_code of the word's tag
        SlotCount = 13,
    };
    std::array<std::string, SlotCount> text;
    float sound_count = 0;            // SoundCount
    float syllables_to_boundary = 0;  // SyllablesToBoundary
};
// The prominence tree (returns a prominence for one syllable).
using ProminenceTree = float (*)(const ProminenceFeatures&);

class Soundlist;

// The sound pairs that need a bridge, read once from the "-a-b-" text of
// "imppairs.xxx": a pair is impossible when "-a-b-" occurs in the text.
class ImpossiblePairs {
public:
    explicit ImpossiblePairs(std::string text);
    // The index holds views of the text it owns.
    ImpossiblePairs(const ImpossiblePairs&) = delete;
    ImpossiblePairs& operator=(const ImpossiblePairs&) = delete;
    // 1 when "-first-second-" occurs (logs "FOUND"); 0 otherwise. A name
    // ends at a NUL, as the key's C string would.
    int find(std::string_view first, std::string_view second) const;
    // The same for the MBROLA names of two phoneme codes (PHONEME_COUNT the
    // pause): every sound of a sentence asks, so each pair is searched once.
    int find_codes(int first, int second) const;

private:
    std::string text;  // up to its first NUL, all that a C string search sees
    // By first code * (PHONEME_COUNT + 1) + second: -1 not yet searched.
    mutable std::vector<signed char> code_pairs;
    // Each "-a-b-" between three neighbouring '-' of the text, with the
    // offsets it stands at: a key occurs only where its own part up to its
    // third '-' does.
    std::unordered_map<std::string_view, std::vector<size_t>> starts;
};

// The longest token read_token() keeps: a longer one is cut, with a log line.
constexpr size_t kTokenBufferSize = 256;

class Syllablelist : public List<Syllableinfo> {
public:
    Syllablelist();
    ~Syllablelist() override;

    using List<Syllableinfo>::append;
    int append(std::string text, std::string_view label, std::string_view kind, int first_sound_index,
               int sound_count, int word_start, int prominence);
    using List<Syllableinfo>::remove;
    // Removes entry n; later entries move down. Gives the entry now at n.
    Syllableinfo remove(int n);
    // The entry at the cursor, for changes in place; null without one.
    Syllableinfo* current_ptr();
    // The entry n for changes in place; null when it does not exist.
    Syllableinfo* at(int n) { return in_place(n); }

    // Empty again and as a new list is, its nodes kept for the next sentence.
    void restart();

    // Steps from the cursor to the next boundary; 0 on a boundary. The end
    // of the list counts as a boundary. The cursor stays.
    int count_to_boundary();
    // The value of the sentence's first "{Voice:" command, or null.
    const char* get_voice();
    // The value of the first command whose name begins with `name`, or null.
    const char* get_option(const char* name);
    // get_option of each of `count` names in one walk; the cursor ends where
    // get_option of the last name leaves it.
    void get_options(const char* const names[], const char* values[], size_t count);
    void print(FILE* out);
    // Copies of the entries in order, up to the end element; moves the cursor.
    std::vector<Syllableinfo> entries();
    // What entries() copies, in place: valid while no entry is removed.
    std::vector<const Syllableinfo*> entries_in_place();

    // Syllable module steps, in the order the driver runs them.
    // Leaves the prominences as they are while no tree is given.
    void cart_prominence(ProminenceTree tree = nullptr);
    int check_sentence();
    void pause_commands();
    int reduction(int level);
    int intonation_features();
    int make_soundlist(Soundlist& sounds);

    // Output of a finished sentence, handed to the stream in one write.
    // `impossible_pairs` may be null.
    int write_pho(Soundlist& sounds, FILE* out, const ImpossiblePairs* impossible_pairs);
    int write_pho(Soundlist& sounds, FILE* out, const char* impossible_pairs);
    int write_marks(Soundlist& sounds, FILE* out);
    // "##" for every "{WordClass:" command and the names of every
    // syllable's sounds, one a line.
    void print_sounds(Soundlist& sounds, FILE* out);

    // Readers of a sentence kept as text, appending to the list; each gives
    // the number of entries added. read() takes the word module's text, as
    // a leading sentence boundary and one entry per token of read_token().
    int read(FILE* in);
    // The next token of the word module's text in token_buffer: blanks are
    // skipped, a token ends at '}' (not kept) or, outside braces, after '|'.
    // Null at the end of the stream.
    const char* read_token(FILE* in);
    // Entries written as "-" with the kind, then lines "val" (text), "pros"
    // (label), "bet" (prominence) and "pos" (sound count), each key followed
    // by blanks or colons and the value.
    int parse(const std::string& text);

private:
    // False once pos has reached the end of the text.
    static bool check_value(const std::string& text, size_t pos);
    // The line at pos without its line end; pos moves past it.
    static std::string next_line(const std::string& text, size_t& pos);

    std::string token_buffer;  // of read_token()
};

struct Soundinfo {
    std::string name;   // phoneme symbol, closure ("_p", ...) or "pau"
    int duration = 0;   // ms; -1 in the end element
    int level = 0;
    int prominence = 0;
    int point_count = 0;
    std::array<float, kMaxPitchPoints> point_time{};  // ms from the sound's start
    std::array<float, kMaxPitchPoints> point_f0{};    // Hz
};

class Soundlist : public List<Soundinfo> {
public:
    Soundlist();
    ~Soundlist() override;

    long running_time = 0;

    int append(const Soundinfo& sound) { return List<Soundinfo>::append(sound); }
    int append(Soundinfo&& sound) { return List<Soundinfo>::append(std::move(sound)); }
    // A sound without pitch points, filled in its node.
    int append(const char* name, int duration, int level, int prominence);
    int append(const std::string& name, int duration, int level, int prominence);
    // Sound n (1-based) in place, the cursor on it. An index outside the list
    // gives a scratch record (reset to the end element), never a stray pointer.
    Soundinfo* get(int n) {
        if (Soundinfo* s = in_place(n)) return s;
        return missing_sound();
    }
    Soundinfo get() { return List<Soundinfo>::get(); }
    // The sound before the cursor; the end element when there is none.
    Soundinfo previous();

    // Empty again and as a new list is, its nodes kept for the next sentence.
    void restart();

    void print(FILE* out);
    // Appends one sound per listing line; returns the number of sounds read.
    int read(FILE* in);
    // Overwrites the sounds from the cursor on, one a listing line: their
    // durations, levels and pitch points; the names stay. Gives the number
    // of sounds changed.
    int reread(FILE* in);
    void print_pitch(FILE* out);
    // The MBROLA lines of the sounds alone, as Syllablelist::write_pho
    // writes them, after the first sound (which only counts as the one
    // before); no comments, and a repeated pause is dropped too.
    int write_pho(FILE* out, const ImpossiblePairs* impossible_pairs);

    // Removes every sound of no duration (0 or less).
    void drop_empty();
    // Removes a sound named as the one before it (unless that one is a
    // pause) and a one-letter sound after its own devoiced form ("b" after
    // "b0").
    void drop_repeats();

private:
    // What get(n) gives for a sound that does not exist: a scratch record,
    // reset to the end element.
    Soundinfo* missing_sound();
    // Keeps the sounds for which keep(sound, last sound kept or null) holds.
    template <class Keep>
    void keep_only(Keep keep);
    Soundinfo scratch;
};

struct Prosinfo {
    float syldur = 0;
    float delay = 0;
    float amplitude = 0;
    float betali = 0;
    float betare = 0;
};

class Proslist : public List<Prosinfo> {
public:
    Proslist();
    ~Proslist() override;
    using List<Prosinfo>::append;
    int append(float syldur, float delay, float amplitude, float betali, float betare);
    void print(FILE* out);
    // Empty again, as a new list; the nodes are kept for reuse.
    void restart();
};

// 1 when the impossible-pairs text holds `key` (logs "FOUND"); 0 otherwise.
// The plain search of the text: the form the tests hold ImpossiblePairs to.
int find_impossible_pair(const char* impossible_pairs, const char* key);

// Decimal value at `text` (leading blanks allowed), clamped to the int range;
// 0 when there is no number.
int parse_decimal(const char* text);

// The decimal value of an inline command kept within [low, high]: a value
// outside is clamped, with a log line naming the command.
int bounded_value(const char* command, const char* text, int low, int high);

// Ranges of the numeric inline commands (see the README's list).
constexpr int kMaxProminence = 31;      // "{WordProminence:" 0..31, "{ChangeWordProminence:" -31..31
constexpr int kMaxBoundaryStrength = 99;  // "{BoundaryStrength:" 0..99
// "{BorderProminence:" 0..999: a strength above 20 is the pause in ms, above
// 300 it also lengthens the syllable before it; the bound matches the
// longest "{Pause:".
constexpr int kMaxBorderProminence = 999;
constexpr int kMaxReductionLevel = 5;     // "{SetReductionLevel:" 0..5
