// The normaliser's German word lists, read at start-up from "morvent.wls"
// in the data directory, and its acronyms spoken as words from
// "morvent.akr". Each list answers one question of the token pass (is this
// word a determiner, a month, a word that takes a cardinal ...); the pass
// keeps the mechanisms.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class VVWordLists {
public:
    // A named list: its words, and for keyed lists the value of each key
    // (the rest of its line).
    struct List {
        std::unordered_set<std::string> words;
        std::unordered_map<std::string, std::string> values;
        std::string first;  // the list's first word, for lists of one word said
        bool has(const std::string& word) const { return words.count(word) != 0; }
        const std::string* value(const std::string& key) const {
            auto found = values.find(key);
            return found == values.end() ? nullptr : &found->second;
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
