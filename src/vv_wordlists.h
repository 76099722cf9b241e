// The normaliser's German word lists, read at start-up from "morvent.wls"
// in the data directory, and its acronyms spoken as words from
// "morvent.akr". Each list answers one question of the token pass (is this
// word a determiner, a month, a word that takes a cardinal ...); the pass
// keeps the mechanisms.
#pragma once

#include <bitset>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Which words a set may hold, by their length and first and last
// characters: most words the token pass asks about are in no list, and
// this answers for them without hashing the word.
class KeyFilter {
public:
    void add(const std::string& key) { bits.set(slot(key)); }
    bool may_hold(const std::string& key) const { return bits.test(slot(key)); }
    void clear() { bits.reset(); }

private:
    static constexpr unsigned kSlotBits = 13;
    static size_t slot(const std::string& key) {
        if (key.empty()) return 0;
        const unsigned length = key.size() < 255 ? static_cast<unsigned>(key.size()) : 255u;
        const unsigned mixed = (static_cast<unsigned char>(key.front()) | static_cast<unsigned char>(key.back()) << 8 |
                                length << 16) * 2654435761u;
        return mixed >> (32 - kSlotBits);
    }
    std::bitset<size_t{1} << kSlotBits> bits;
};

class VVWordLists {
public:
    // A named list: its words, and for keyed lists the value of each key
    // (the rest of its line).
    struct List {
        std::unordered_set<std::string> words;
        std::unordered_map<std::string, std::string> values;
        std::string first;  // the list's first word, for lists of one word said
        KeyFilter word_filter, value_filter;  // of words and of the values' keys
        bool has(const std::string& word) const { return word_filter.may_hold(word) && words.count(word) != 0; }
        const std::string* value(const std::string& key) const {
            if (!value_filter.may_hold(key)) return nullptr;
            auto found = values.find(key);
            return found == values.end() ? nullptr : &found->second;
        }
        void add_word(const std::string& word) {
            words.insert(word);
            word_filter.add(word);
        }
        // False when the key has a value already, which stays.
        bool add_value(const std::string& key, const std::string& value) {
            value_filter.add(key);
            return values.emplace(key, value).second;
        }
    };

    // Reads both files; every problem is one line in `problems` (file, line
    // number, what is wrong). A missing file leaves its lists empty.
    void load(const std::string& data_dir, std::vector<std::string>& problems);
    // The same for one file of each kind, for the checking tool.
    void load_lists(const std::string& path, std::vector<std::string>& problems);
    void load_acronyms(const std::string& path, std::vector<std::string>& problems);

    List ordinal_determiners;  // after them a number before a dot is an ordinal ("der 3.")
    List weak_ordinal_words;   // after them an ordinal takes -en ("am dritten")
    List ordinal_links;        // between two ordinals ("3. und 4.")
    List ordinal_endings;      // the endings that mark the first of them
    List cardinal_nouns;       // their number is a cardinal ("Seite 5")
    List cardinal_endings;     // endings of such nouns ("Hausnummer")
    List year_words;           // after them 1100 to 1999 is a year
    List months;               // month names and short forms; keyed by number too
    List fractions;            // denominator: the name of the part
    List clock_words;          // the word said after a time ("Uhr")
    List score_words;          // before them "2:10" is a score, not a time
    List dative_words;         // before a ruler's name they give the dative ("unter Ludwig dem ...")
    List accusative_words;     // and the accusative ("gegen Heinrich den ...")
    List feminine_names;       // rulers' names that take "die Zweite"
    List feminine_endings;     // endings and nouns that make a noun feminine ("-ung", "katze")
    List masculine_endings;    // and masculine ("-ling", "hund")
    List neuter_endings;       // and neuter ("-chen", "jahr")
    List object_verbs;         // verb forms whose object a following "1" begins ("habe 1 Hund")
    List street_endings;       // short form: the word it ends a street name with ("Goethestr." "Goethestra\xDFe")

    // Acronyms spoken as words, with their syllabified transcription.
    List acronyms;

private:
    std::unordered_map<std::string, List*> by_name();
};
