// TLexicon: the lexicon front end. Gives every word form its transcription,
// lemma and word classes from the first strategy that succeeds: whole-word
// lookup, inflection, compound decomposition, spelling, letter-to-sound rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "flexion.h"
#include "lexem.h"
#include "newtable.h"
#include "wrdclass.h"

class PTRA;

// Spoken letter names for spelling, A to Z, then Ä, Ö, Ü.
extern const char* const letter_names[29];

class TLexicon {
public:
    explicit TLexicon(const char* data_path);
    virtual ~TLexicon();
    TLexicon(const TLexicon&) = delete;
    TLexicon& operator=(const TLexicon&) = delete;

    // Transcribes the lexeme in place (word forms and markers; other types
    // pass unchanged). The driver passes email = 1.
    void transcribe(TLexem& lexem, int email);

    bool transcribe_literally(TLexem& lexem, TWordClass wcl);
    bool transcribe_as_abbreviation(TLexem& lexem);
    bool transcribe_as_prefix(TLexem& lexem);
    bool transcribe_with_PTRA(TLexem& lexem);

    // Forgets every finished word kept for reuse; called by whatever may
    // change how a word form is transcribed.
    void forget_words();
    // A word whose reading the next word decides (der Tenor des Berichts), and
    // its reading once the next word is known.
    bool decided_by_next(const TLexem& lexem) const;
    void read_before(TLexem& lexem, const TLexem& next) const;

    const Newtable::TRecord& operator[](int i) { return main_lexicon[i]; }
    int Words() const { return main_lexicon.Words(); }
    const PTRA* Rules() const { return ptra.get(); }
    const LoanStress& Loans() const { return loan_stress; }

    int32_t lookup_flag = 0;
    int32_t email = 0;

private:
    bool transcribe_compound(TLexem& lexem);
    bool transcribe_known_last_part(TLexem& lexem);
    bool transcribe_known_first_part(TLexem& lexem);
    bool read_part_by_rules(TLexem& part);
    bool has_loan_ending(const std::string& word, size_t shortest = 3) const;
    bool transcribe_letter_compound(TLexem& lexem, int email_flag);
    void transcribe_reused(TLexem& lexem, int email_flag);
    void transcribe_anew(TLexem& lexem, int email_flag);
    // The reading the previous word decides, for a homograph.
    void read_in_context(TLexem& lexem);

    // Most tokens of running text repeat an earlier word form: the finished
    // lexemes of recent word forms, in two generations so that the memory
    // stays bounded while frequent words survive a change of generation.
    struct Finished {
        TLexem result;
        TLexemType type_after;  // copying a lexeme classifies it afresh
        TLexemType type_before;
        int32_t email;
    };
    // One generation: its entries in order of arrival and an open-addressed
    // index of their hashes, so that a look-up reads a few bytes of one line
    // before it touches an entry (node maps chase pointers over the heap for
    // every word). Only the older generation loses entries, and is only
    // emptied afterwards.
    class Generation {
    public:
        Generation();
        // The index of the entry of this key, or -1.
        int find(const std::string& key, size_t hash) const;
        Finished& value(int at) { return entries[static_cast<size_t>(at)].value; }
        // Adds the entry, or replaces the one of the same key; nothing when full.
        void put(std::string key, size_t hash, Finished value);
        // Hands the entry over; it is found no more.
        void take(int at, std::string& key, Finished& value);
        size_t size() const { return entries.size(); }
        void clear();
        void swap(Generation& other) noexcept;

    private:
        struct Entry {
            std::string key;
            Finished value;
            bool taken;
        };
        size_t slot_of(const std::string& key, size_t hash, bool& found) const;
        std::vector<Entry> entries;
        std::vector<uint32_t> slots;  // 0 empty, else a tag of the hash above the entry's index + 1
    };
    Generation recent_words, older_words;

    Newtable main_lexicon;
    Newtable second_lexicon;
    std::unique_ptr<TFlexion> flexion;
    std::unique_ptr<PTRA> ptra;
    LexiconAccess access;  // what the inflection rules and compounds call back
    LoanStress loan_stress;
    CompoundLists compound_lists;
    Homographs homographs;
    std::string previous_word;  // lower case; empty after punctuation
};
