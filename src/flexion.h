// TFlexion: the inflection rules. The text form "morvent.flx" is compiled
// into "morvent.scf" beside it; the rules are kept grouped by the last letter
// of their ending. transcribe_as_inflected applies them: it transcribes an
// inflected form through the lexicon entry of its base form.
#pragma once

#include "lexical_lists.h"
#include "lexem.h"
#include "wrdclass.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The lexicon front end's operations that the inflection rules and the
// compound decomposition call back into. The front end fills it once, e.g.
//   access.literally = [this](TLexem& l, TWordClass c) { return transcribe_literally(l, c); };
//   access.as_prefix = [this](TLexem& l) { return transcribe_as_prefix(l); };
//   access.email = [this] { return email; };
//   access.lookup_flag = [this] { return lookup_flag; };
//   access.may_know = [this](const std::string& w, size_t keep, const std::string& ending) {
//       return main_lexicon.MayHold(w, keep, ending); };
// Unset email and lookup_flag read as 1, unset may_know as true.
struct LexiconAccess {
    std::function<bool(TLexem&, TWordClass)> literally;
    std::function<bool(TLexem&)> as_prefix;
    std::function<int()> email;
    std::function<int()> lookup_flag;
    // Of the first keep letters of word followed by ending: false only where
    // literally surely fails for every class, so that a rule can give up
    // before it builds the base form and a lexeme.
    std::function<bool(const std::string& word, size_t keep, const std::string& ending)> may_know;
    // What compound decomposition refuses; none gives empty lists.
    const CompoundLists* compound_lists = nullptr;

    int Email() const { return email ? email() : 1; }
    const CompoundLists& Compounds() const {
        static const CompoundLists none;
        return compound_lists ? *compound_lists : none;
    }
    int LookupFlag() const { return lookup_flag ? lookup_flag() : 1; }
    bool MayKnow(const std::string& word, size_t keep, const std::string& ending) const {
        return !may_know || may_know(word, keep, ending);
    }
};

// The 27 rule groups: 0 for endings whose last letter is '\xDF', 1 to 26 for 'a' to 'z'.
constexpr int kFlexionGroups = 27;
// Size of the count table at the start of the compiled form.
constexpr size_t kFlexionHeaderSize = kFlexionGroups * 2;
// Longest line of the text form (newline included) and longest field.
constexpr size_t kFlexionLineLimit = 567;
constexpr size_t kFlexionFieldLimit = 80;

class TFlexion {
public:
    struct TRule {
        std::string ending;  // reversed: last letter first
        std::string base_ending;
        std::string base_phon_ending;
        std::string phon_ending;
        bool may_umlaut = false;
        int wcl = NOM;
        int promote_to = NOM;

        TRule() = default;
        // From the fields of a rule line; "*" stands for the empty text.
        // The umlaut mark and the promote-to tag are checked by the caller.
        TRule(const std::string& ending, const std::string& base_ending, const std::string& base_phon_ending,
              const std::string& phon_ending, bool may_umlaut, int wcl, int promote_to);

        // One record of the compiled form at pos; pos advances past it.
        // False, pos unchanged, when the record does not fit before end.
        static bool Read(const char*& pos, const char* end, TRule& rule);
        void Write(std::string& image) const;
    };

    // Loads directory + base + ".scf", compiling directory + base + ".flx"
    // first when the compiled form is missing, older than the text form or
    // damaged. When no rules can be had at all, ends the process (status 1)
    // with a message on standard error.
    TFlexion(const std::string& directory, const std::string& base);
    // No rules; fill with LoadImage (for tools and tests).
    TFlexion();
    virtual ~TFlexion();

    int Entries(unsigned char ch) const;
    const TRule& operator()(unsigned char ch, int i) const;
    // The Entries(ch) rules of the group of ch, one after another.
    const TRule* Group(unsigned char ch) const;
    // The rules that a word ending in before_last, last may fit, in their
    // order, as indices for Rule(): the compound-head rules, or those of
    // every other class. (Endings of one letter fit whatever comes before.)
    const std::vector<int>& Candidates(unsigned char last, unsigned char before_last, bool compound_head) const;
    const TRule& Rule(int index) const { return rules[static_cast<size_t>(index)]; }
    int RuleCount() const { return static_cast<int>(rules.size()); }
    // True when the constructor compiled the text form (written to disk or
    // kept in memory).
    bool WasCompiled() const { return compiled; }

    // The compiled form of a text rule file; false (with a message naming the
    // file and line) when the file cannot be read or is malformed.
    bool Compile(const std::string& text_path, std::string& image);
    // Writes the compiled form atomically; false when the directory takes no file.
    static bool WriteCompiled(const std::string& compiled_path, const std::string& image);
    // Reads a compiled file; false when it cannot be read or is damaged.
    bool Load(const std::string& compiled_path);
    // Takes the rules from a compiled image; false when it is damaged.
    bool LoadImage(const std::string& image);

    // The number of fields of the next line that holds one, -1 at the end of
    // the file. Counts lines for messages.
    int ReadLine(std::FILE* file, const std::string& path, std::vector<std::string>& fields);

private:
    static int second_letter_bucket(unsigned char ch);
    bool CompileBlocks(std::FILE* file, const std::string& path, std::vector<TRule>& out);
    bool ReadRule(const std::vector<std::string>& fields, int block_wcl, const std::string& path, TRule& rule);

    std::vector<TRule> rules;  // sorted; each group contiguous
    // By group and by the group of the ending's second letter (one more for
    // any other second letter).
    static constexpr int kSecondLetters = kFlexionGroups + 1;
    std::vector<int> head_rules[kFlexionGroups][kSecondLetters], word_rules[kFlexionGroups][kSecondLetters];
    int first_rule[kFlexionGroups] = {};
    int cnt_rules[kFlexionGroups] = {};  // stored as int16 in the compiled form
    int line_count = 0;  // line of the text form being read, for messages
    bool compiled = false;
};

std::string reverse_string(const std::string& text);
int compare_rules(const TFlexion::TRule& a, const TFlexion::TRule& b);
int compare_rule_ptrs(const TFlexion::TRule* a, const TFlexion::TRule* b);
// The group of a character: 0 for '\xDF', 1 to 26 for 'a' to 'z', -1 for any other.
int flexion_group(unsigned char ch);

// Transcribes the lexeme as an inflected form of a lexicon entry: c is WCL_ANY
// (any class; the compound-head rules are skipped) or KMP (only the
// compound-head rules). True when transcription, lemma and class were set;
// chars stays as it was.
bool transcribe_as_inflected(const TFlexion& flexion, const LexiconAccess& lexicon, TLexem& lexem, TWordClass c);
