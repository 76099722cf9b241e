// Newtable: one lexicon file held whole in memory (decoded), with the start
// of every line, searched by binary search over a folded key.
#pragma once

#include "wrdclass.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Limits of the lexicon format.
constexpr size_t kLexiconPathLimit = 1023;
constexpr size_t kLexiconWordLimit = 255;  // for the word and for its search key
constexpr size_t kLexiconLineLimit = 1022;  // characters before the line feed

// The key of a text: with upper, letters upper-cased ('\xDF' to 'S');
// with expand, accents stripped and umlauts and '\xDF' spelled out
// ('\xFC' gives "ue", '\xDF' "ss"). Both: the search key ("M\xFCller" gives
// "MUELLER").
void make_search_key(const std::string& source, std::string& destination, bool upper, bool expand);
std::string make_search_key(const std::string& source, bool upper, bool expand);

class Newtable {
public:
    // Mode of CompareLine: the stored word as its search key, in its
    // upper-case form, or as it is.
    enum CompareMode { by_key = 0, by_upper = 1, as_stored = 2 };

    struct TRecord {
        std::string word;
        std::string key;
        std::string transcription;
        std::vector<TWordClass> word_classes;  // in file order

        int16_t WordClassCount() const { return static_cast<int16_t>(word_classes.size()); }
        // Parses one lexicon line: word, classes, transcription.
        void FromLine(const char* line, size_t length);
        // FromLine without the key, which a table already holds.
        void FieldsFromLine(const char* line, size_t length);
        std::string MakeKey(bool upper, bool expand) const { return make_search_key(word, upper, expand); }
        bool HasWordClass(TWordClass wcl) const;
    };

    // Loads directory + name + ".sce"; a missing file gives an empty table.
    Newtable(const std::string& directory, const std::string& name);
    Newtable(const Newtable&) = delete;
    Newtable& operator=(const Newtable&) = delete;

    // Index of the record found, or -1: with exact, the word as written or
    // in upper case among those with its search key; else the first of them.
    int Lexsearch(const std::string& word, bool exact) const;
    // The exact record where there is one, else the first with the key: one
    // search for what Lexsearch(word, true), then Lexsearch(word, false) find.
    int Find(const std::string& word) const;
    // Of the first keep letters of word followed by ending: false when no
    // record has its search key; true when one may have it. The key of
    // every beginning of the word is kept for the next call.
    bool MayHold(const std::string& word, size_t keep, const std::string& ending) const;
    // Record i, 0 <= i < Words(); valid until the next fetch on this table.
    const TRecord& operator[](int i);
    int Words() const { return wordcount > 0 ? wordcount - 1 : 0; }
    int Size() const { return size; }
    int WordCount() const { return wordcount; }
    bool Loaded() const { return size >= 0; }
    // Why the file was refused (out of order, NUL bytes, most records
    // damaged), or empty; a refused file leaves the table empty.
    const std::string& Damage() const { return damage; }
    // Damaged records left out of a table that loaded (each reported).
    int Skipped() const { return skipped; }

    int BinarySearch(const std::string& key, int low, int high) const;
    // strcmp-like comparison of text with the word of record i in the mode's form.
    int CompareLine(const std::string& text, int i, int mode) const;

private:
    std::vector<int32_t> line_start;
    std::string text;
    // The search key of every stored word, one after another; word i's key
    // starts at key_start[i] and ends where word i + 1's starts.
    std::string keys;
    std::vector<int32_t> key_start;
    // Open-addressed hash of every distinct key to the first word with it:
    // word + 1 in the low index_bits of a slot (0: free), the key's hash in
    // the bits above, so that most other keys are passed without comparing.
    std::vector<uint32_t> key_index;
    unsigned index_bits = 0;
    // One bit per value of the top bits of the hash, set for every key.
    std::vector<uint64_t> key_filter;
    unsigned filter_bits = 0;
    void build_key_index();
    bool may_hold(uint32_t hash) const;
    int find_key(std::string_view key, uint32_t hash) const;
    // The search key of the word, in search_key, with its hash.
    std::string_view fold_key(const std::string& word, uint32_t& hash) const;
    std::string_view stored_key(int i) const;
    int first_with_key(const std::string& word) const;
    int as_written(const std::string& word, int first) const;
    mutable std::string search_key;  // reused, so a look-up allocates nothing
    // The search-key rows of the fold table (the one or two key characters
    // of every byte, and how many), found once for the look-ups.
    const unsigned char (*key_chars)[2] = nullptr;
    const unsigned char* key_count = nullptr;
    // The word MayHold was last asked about, and the hash of the key of its
    // first k letters at k.
    mutable std::string probed_word;
    mutable std::vector<uint32_t> probed_hash;
    int32_t size = -1;
    int32_t wordcount = -1;
    // Records fetched lately, parsed, in slots by their index: the words
    // found are mostly found again soon (the parts of compounds above all).
    // The text never changes after the load, so a slot stays right.
    static constexpr size_t kRecordSlots = 256;
    std::vector<TRecord> records;
    std::vector<int32_t> record_of;  // the index each slot holds, or -1
    std::string damage;
    int skipped = 0;

    // Removes the damaged records from text, reporting each; false when
    // more than half of them are damaged.
    bool drop_damaged_records(const std::string& path);
    std::string check_order() const;
};
