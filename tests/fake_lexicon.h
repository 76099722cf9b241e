// A small in-memory lexicon with the front end's lookup rules, for driving
// the inflection rules and the compound decomposition without lexicon files.
#pragma once

#include "flexion.h"
#include "lexem.h"
#include "newtable.h"
#include "shipped_lists.h"
#include "wrdclass.h"

#include <map>
#include <string>
#include <vector>

class FakeLexicon {
public:
    struct Entry {
        std::string word;
        std::vector<TWordClass> classes;
        std::string transcription;
    };

    FakeLexicon(std::initializer_list<Entry> list) : entries(list) {}
    // The words every user shares, then the given ones.
    FakeLexicon(const std::vector<Entry>& shared, std::initializer_list<Entry> list) : entries(shared) {
        entries.insert(entries.end(), list);
    }

    void Add(const Entry& e) { entries.push_back(e); }

    // The whole-word lookup: onset test, exact then inexact search by key,
    // only the first entry found is tested against the class.
    bool Literally(TLexem& lexem, TWordClass c) {
        ++lookups;
        const std::string& w = lexem.Chars();
        if (!(w.size() <= 1 && c == WCL_ANY) && !lexem.HasPronounceableOnset()) return false;
        const Entry* e = Find(w);
        if (!e) return false;
        bool fits = c == WCL_ANY || c == KMP;
        if (!fits)
            for (TWordClass k : e->classes)
                if (k == c || k == WCL_ANY) fits = true;
        if (!fits) return false;
        lexem.SetTranscription(e->transcription.find('\'') != std::string::npos ? e->transcription
                                                                                : "'" + e->transcription);
        lexem.SetLemma(e->word);
        if (c == WCL_ANY || c == KMP)
            lexem.SetWordClasses(static_cast<int16_t>(e->classes.size()), e->classes.data());
        else
            lexem.SetWordClass(c);
        return true;
    }

    static bool Prefix(TLexem& lexem) {
        static const std::map<std::string, std::string> prefixes = {
            {"be", "b@"},    {"Be", "b@"},    {"er", "?E6"},   {"Er", "?E6"},   {"de", "d@"},
            {"De", "d@"},    {"ge", "g@"},    {"Ge", "g@"},    {"ent", "?Ent"}, {"Ent", "?Ent"},
            {"ver", "fE6"},  {"Ver", "fE6"},  {"zer", "tsE6"}, {"Zer", "tsE6"},
            {"un", "'?Un"},  {"Un", "'?Un"},  {"ur", "'?u:6"}, {"Ur", "'?u:6"},
        };
        auto it = prefixes.find(lexem.Chars());
        if (it == prefixes.end()) return false;
        lexem.SetTranscription(it->second);
        lexem.SetLemma("Praefix");
        lexem.SetWordClass(ART);
        return true;
    }

    LexiconAccess Access() {
        LexiconAccess a;
        a.literally = [this](TLexem& l, TWordClass c) { return Literally(l, c); };
        a.as_prefix = [](TLexem& l) { return Prefix(l); };
        a.email = [this] { return email; };
        a.compound_lists = compounds;
        if (answers_may_know)
            a.may_know = [this](const std::string& w, size_t keep, const std::string& ending) {
                return Find(w.substr(0, keep) + ending) != nullptr;
            };
        return a;
    }

    int email = 1;
    // The shipped refusals of compound decomposition.
    const CompoundLists* compounds = &shipped_compound_lists();
    long lookups = 0;
    // Also tell the rules which words have no entry, as the front end does.
    bool answers_may_know = false;

private:
    const Entry* Find(const std::string& w) const {
        const std::string key = make_search_key(w, true, true);
        const std::string upper = make_search_key(w, true, false);
        const Entry* first = nullptr;
        const Entry* same_upper = nullptr;
        for (const Entry& e : entries) {
            if (make_search_key(e.word, true, true) != key) continue;
            if (e.word == w) return &e;
            if (!first) first = &e;
            if (!same_upper && make_search_key(e.word, true, false) == upper) same_upper = &e;
        }
        if (same_upper) return same_upper;
        return first;  // the inexact search
    }

    std::vector<Entry> entries;
};

// The nouns and the verb that both the inflection and the compound tests
// look up.
inline const std::vector<FakeLexicon::Entry>& shared_test_words() {
    static const std::vector<FakeLexicon::Entry> words{
        {"Haus", {NOM}, "'haUs"},   {"Buch", {NOM}, "'bu:x"},     {"Kind", {NOM}, "'kInt"},
        {"Arbeit", {NOM}, "'aRbaIt"}, {"Schule", {NOM}, "'Su:l@"}, {"machen", {VRB}, "'max=n"},
    };
    return words;
}
