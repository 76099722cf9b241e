/*
 * Fills the three linguist-edited list structures from sectioned word files read through
 * WordLists. Each Take pulls its sections in a fixed order and stops at the first one Require
 * rejects. When that happens, the shared load template resets the structure to its defaults and
 * reports the file, so a half-filled list never survives. Homographs also keeps a first-byte table
 * for each direction, which each lookup checks before it scans the readings. The compound lists
 * take their zu- adverbs from a second load of the loan-stress file.
 */
#include "lexical_lists.h"

#include "diag.h"
#include "word_lists.h"

#include <algorithm>

const char* const LoanStress::kFile = "loan-stress.lst";
const char* const CompoundLists::kFile = "compound-parts.lst";
const char* const Homographs::kFile = "homographs.lst";

namespace {

// Asks for the section with a field count of 1, where the prefix sections ask for 2 and the
// readings for 3. On failure `out` is left as it was and `error` holds Require's message.
bool take_words(const WordLists& lists, const char* section, std::vector<std::string>& out, std::string& error) {
    if (!lists.Require(section, 1, error)) return false;
    out = lists.Words(section);
    return true;
}

template <class Lists>
bool load(const std::string& dir, Lists& out) {
    const std::string path = dir + Lists::kFile;
    WordLists lists;
    std::string error;
    // Read and Take share one error string, so the report names whichever step failed.
    if (lists.Read(path, error) && out.Take(lists, error)) return true;
    // Take may have filled some sections before it failed. A default object empties them all and
    // sets longest_prefix back to 0.
    out = Lists();
    report_unusable_file(path, error, false);
    return false;
}

bool take_prefixes(const WordLists& lists, CompoundLists& out, std::string& error) {
    if (!lists.Require("prefixes", 2, error)) return false;
    out.prefixes.clear();
    out.longest_prefix = 0;
    for (const auto& e : lists.Section("prefixes")) {
        out.prefixes.push_back({e[0], e[1]});
        // The length of the longest spelling, which lets the prefix lookup reject any longer word
        // without scanning. For example, the spellings "ab" and "ueber" give 5.
        out.longest_prefix = std::max(out.longest_prefix, e[0].size());
    }
    return true;
}

bool take_short_heads(const WordLists& lists, CompoundLists& out, std::string& error) {
    if (!lists.Require("short-heads", 3, error)) return false;
    out.short_heads.clear();
    for (const auto& e : lists.Section("short-heads")) out.short_heads.push_back({e[0], e[1], e[2]});
    return true;
}

}  // namespace

bool ends_in(const std::string& word, std::string_view ending) {
    // The strict size check leaves out the ending on its own: "en" does not end in "en", but
    // "Laden" does.
    return word.size() > ending.size() && word.compare(word.size() - ending.size(), ending.size(), ending) == 0;
}

bool ends_in_one_of(const std::string& word, const std::vector<std::string>& endings) {
    for (const std::string& e : endings)
        if (ends_in(word, e)) return true;
    return false;
}

bool LoanStress::Take(const WordLists& lists, std::string& error) {
    if (!lists.Require("stressed", 2, error)) return false;
    stressed.clear();
    for (const auto& e : lists.Section("stressed")) {
        const std::string& n = e[1];
        // "L" marks a Latin-weight stress. kLatin is 10, one past the digits, so it never clashes
        // with a count.
        if (n == "L") {
            stressed.push_back({e[0], kLatin});
            continue;
        }
        // Only a single digit is accepted, so an entry such as "12" makes the whole file fail.
        if (n.size() != 1 || n[0] < '0' || n[0] > '9') {
            error = std::string(kFile) + ": [stressed] \"" + e[0] + "\" needs a syllable count 0 to 9 or L";
            return false;
        }
        // The digit '3' becomes 3, which stresses the fourth syllable from the end, where 0 is the
        // last.
        stressed.push_back({e[0], n[0] - '0'});
    }
    // The sections are taken in this order and the first failure stops the rest. The prefixes need
    // two fields, spelling and syllable.
    if (!take_words(lists, "native", native, error) ||
        !take_words(lists, "native-stressed", native_stressed, error) || !take_words(lists, "long-i", long_i, error) ||
        !take_words(lists, "full-e", full_e, error) || !take_words(lists, "zu-adverbs", zu_adverbs, error) ||
        !take_words(lists, "schwa-prefixes", schwa_prefixes, error) ||
        !take_words(lists, "er-prefixes", er_prefixes, error) ||
        !take_words(lists, "latin-prefixes", latin_prefixes, error) || !lists.Require("prefixes", 2, error))
        return false;
    prefixes.clear();
    for (const auto& e : lists.Section("prefixes")) prefixes.push_back({e[0], e[1]});
    return true;
}

bool CompoundLists::Take(const WordLists& lists, std::string& error) {
    // The && chain stops at the first failing section, whose message stays in error. zu_adverbs is
    // not taken here; load_lexical_list fills it.
    return take_words(lists, "endings", endings, error) && take_words(lists, "no-part", no_part, error) &&
           take_words(lists, "no-first", no_first, error) && take_words(lists, "no-later", no_later, error) &&
           take_short_heads(lists, *this, error) && take_words(lists, "unwanted", unwanted, error) &&
           take_words(lists, "unstressed-heads", unstressed_heads, error) &&
           take_words(lists, "linking-s", linking_s, error) && take_words(lists, "ending-rests", ending_rests, error) &&
           take_words(lists, "loan-letters", loan_letters, error) &&
           take_words(lists, "loan-endings", loan_endings, error) && take_prefixes(lists, *this, error) &&
           take_words(lists, "no-verb-after", no_verb_after, error);
}

namespace {

// Whether a word may be one of the readings' words, by its first byte; an
// empty word is looked for in the list.
void mark_first_bytes(const std::vector<Homographs::Reading>& readings, std::array<bool, 256>& first) {
    // Cleared first, so that a repeated Take keeps no marks from the earlier lists.
    first.fill(false);
    for (const Homographs::Reading& r : readings)
        if (!r.word.empty()) first[static_cast<unsigned char>(r.word[0])] = true;
}

bool may_be_listed(const std::string& word, const std::array<bool, 256>& first) {
    // The cast puts bytes above 0x7F, such as umlauts, at indexes 128 to 255. An empty word always
    // passes, so it is compared with any reading whose word is empty.
    return word.empty() || first[static_cast<unsigned char>(word[0])];
}

}  // namespace

bool Homographs::Take(const WordLists& lists, std::string& error) {
    if (!lists.Require("after", 3, error)) return false;
    after.clear();
    for (const auto& e : lists.Section("after")) after.push_back({e[0], e[1], e[2]});
    mark_first_bytes(after, after_first);
    if (!lists.Require("before", 3, error)) return false;
    before.clear();
    for (const auto& e : lists.Section("before")) before.push_back({e[0], e[1], e[2]});
    mark_first_bytes(before, before_first);
    return true;
}

// The `previous` field holds the next word here. The returned pointer points into `before` and
// stays valid until the lists are taken again or replaced.
const std::string* Homographs::ReadingBefore(const std::string& word, const std::string& next) const {
    if (!may_be_listed(word, before_first)) return nullptr;
    for (const Reading& r : before)
        if (r.word == word && r.previous == next) return &r.transcription;
    return nullptr;
}

bool Homographs::DecidedByNext(const std::string& word) const {
    // True for any reading of the word, whatever its next word.
    if (!may_be_listed(word, before_first)) return false;
    for (const Reading& r : before)
        if (r.word == word) return true;
    return false;
}

const std::string* Homographs::ReadingAfter(const std::string& word, const std::string& previous) const {
    if (!may_be_listed(word, after_first)) return nullptr;
    for (const Reading& r : after)
        if (r.word == word && r.previous == previous) return &r.transcription;
    return nullptr;
}

bool load_lexical_list(const std::string& dir, LoanStress& out) { return load(dir, out); }
bool load_lexical_list(const std::string& dir, CompoundLists& out) {
    if (!load(dir, out)) return false;
    // The zu- words are one list of the loan stress, kept there once.
    LoanStress loans;
    // If the loan-stress file fails, zu_adverbs stays empty and the function still returns true,
    // because the compound lists themselves loaded.
    if (load(dir, loans)) out.zu_adverbs = loans.zu_adverbs;
    return true;
}
bool load_lexical_list(const std::string& dir, Homographs& out) { return load(dir, out); }
