// The word lists of the lexical transcription that a linguist edits:
// "loan-stress.lst" (the stress of loan words read by the letter-to-sound
// rules), "compound-parts.lst" (what compound decomposition refuses) and
// "homographs.lst" (readings the previous word decides).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

class WordLists;

// Whether the word ends in the ending, or in one of the endings, and is
// longer than it (a word that is the ending alone does not count).
bool ends_in(const std::string& word, std::string_view ending);
bool ends_in_one_of(const std::string& word, const std::vector<std::string>& endings);

struct LoanStress {
    static const char* const kFile;
    struct Ending {
        std::string spelling;
        int from_end;  // the stressed syllable, 0 the last, or kLatin
    };
    // Stressed by the syllables' weight: the last but one when it is heavy
    // (closed or long), else the one before it (Aga'memnon, 'Epsilon).
    static constexpr int kLatin = 10;
    std::vector<Ending> stressed;         // endings that carry the stress
    std::vector<std::string> native;      // native words with such an ending
    std::vector<std::string> native_stressed;  // native endings that carry the stress themselves
    std::vector<std::string> long_i;      // endings whose stressed i is long before a consonant
    std::vector<std::string> full_e;      // endings before which a schwa is a full e
    std::vector<std::string> zu_adverbs;  // words in zu- stressed after it
    struct Prefix {
        std::string spelling;
        std::string syllable;  // as the rules write it, syllabified
    };
    std::vector<Prefix> prefixes;  // unstressed prefixes
    std::vector<std::string> schwa_prefixes;  // native prefixes whose schwa stays before a loan stress
    std::vector<std::string> er_prefixes;     // prefixes whose -er stays a schwa before the stress
    std::vector<std::string> latin_prefixes;  // prefixes after which -er- is the loan's

    // From the lists; false with a message when a section is missing or malformed.
    bool Take(const WordLists& lists, std::string& error);
};

struct CompoundLists {
    static const char* const kFile;
    std::vector<std::string> endings;        // rests that are endings, not words
    std::vector<std::string> no_part;        // words that begin no part
    std::vector<std::string> no_first;       // words that begin no compound
    std::vector<std::string> no_later;       // words that begin no later part
    struct ShortHead {
        std::string lemma;          // a first part
        std::string transcription;  // its sound before the particle
        std::string particle;
    };
    std::vector<ShortHead> short_heads;  // particles short and unstressed before a further particle
    std::vector<std::string> unwanted;       // lemmas no part may have
    std::vector<std::string> unstressed_heads;  // particles unstressed and short before a part
    std::vector<std::string> linking_s;      // noun endings that always take the linking s
    std::vector<std::string> ending_rests;   // endings that make no part after their consonants
    std::vector<std::string> loan_letters;   // letter groups of loan spellings
    std::vector<std::string> loan_endings;   // endings of loan spellings
    std::vector<std::string> zu_adverbs;     // LoanStress's list of the same name, read with it
    struct Prefix {
        std::string spelling;       // lower case
        std::string transcription;  // unstressed unless it holds a stress mark
    };
    std::vector<Prefix> prefixes;  // fixed prefixes that begin parts
    std::vector<std::string> no_verb_after;  // prefixes that stand before no verb
    size_t longest_prefix = 0;

    bool Take(const WordLists& lists, std::string& error);
};

struct Homographs {
    static const char* const kFile;
    struct Reading {
        std::string word;
        std::string previous;       // lower case
        std::string transcription;  // the lexicon's notation
    };
    std::vector<Reading> after;   // the reading after a previous word
    std::vector<Reading> before;  // the reading before a next word (`previous` holds it)
    // The first bytes of the listed words: every word of the text is asked
    // about, and nearly all begin as no listed word does.
    std::array<bool, 256> after_first{}, before_first{};

    bool Take(const WordLists& lists, std::string& error);
    // The reading of the word after the previous word, or none.
    const std::string* ReadingAfter(const std::string& word, const std::string& previous) const;
    // The reading of the word before the next word, or none; whether any next word decides the word.
    const std::string* ReadingBefore(const std::string& word, const std::string& next) const;
    bool DecidedByNext(const std::string& word) const;
};

// Reads dir + the list's file into `out`. A missing or malformed file is
// reported on standard error and leaves the lists empty: the words are then
// read without them.
bool load_lexical_list(const std::string& dir, LoanStress& out);
bool load_lexical_list(const std::string& dir, CompoundLists& out);
bool load_lexical_list(const std::string& dir, Homographs& out);
