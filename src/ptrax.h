// PTRA: the letter-to-sound rules. Context-sensitive rewrite rules, grouped
// by the letter at which they apply, read once from "morvent.scr"; also the
// syllabification and default stress that every transcription passes.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lexical_lists.h"
#include "list.h"

// Record limits of the rule file (terminator included).
constexpr size_t kClassNameLimit = 10;
constexpr size_t kClassMembersLimit = 80;
constexpr size_t kPatternClassNameLimit = 12;
constexpr size_t kRuleLineLimit = 200;  // 199 characters and the terminator
constexpr size_t kClusterLimit = 256;   // 254 symbols, border and terminator

struct Klasse {
    std::string members;
    std::string name;
    // The context characters it matches: [0] as they are, [1] upper-cased
    // first; NUL (the end of the context) always matches.
    std::bitset<256> accepts[2];
};

// The named character classes of the rule file.
class Klassenliste : public List<Klasse> {
public:
    Klassenliste() = default;
    // Reads every class line of the decoded rule file.
    Klassenliste(const std::vector<std::string>& lines, const std::string& file_name);
    virtual ~Klassenliste();
    // True when the first class whose name is a prefix of `name` holds c
    // (upper-cased first when upper is 1).
    bool contains(unsigned char c, const std::string& name, int upper) const;
    // The first class whose name is a prefix of `name`, or none.
    const Klasse* find(const std::string& name) const;
};

// A class reference of a context pattern, resolved once so that matching
// neither copies nor looks up class names.
struct ClassRef {
    size_t next = 0;           // pattern offset after the reference
    std::bitset<256> accepts;  // context characters it matches
};

// The class references of one pattern, by the offset of their '<'.
struct PatternRefs {
    std::vector<int> at;  // index into refs, or -1
    std::vector<uint16_t> skip;  // from each offset, the end of its alternative
    std::vector<ClassRef> refs;
    PatternRefs() = default;
    // Resolves every class reference of P for the given case folding.
    PatternRefs(const std::string& P, int upper, const Klassenliste& kli);
};

struct Regel {
    std::string precontext;
    bool has_pre = false;
    std::string suchtext;
    std::string postcontext;
    bool has_post = false;
    int such_upper = 0;
    int pre_on_input = 0;
    std::string result;
    PatternRefs pre_refs;
    PatternRefs post_refs;
};

// The rules of one section, in file order.
class Regelliste : public List<Regel> {
public:
    Regelliste(char letter, const std::vector<std::string>& lines, const std::string& file_name);
    virtual ~Regelliste();
    // Resolves the class references of every rule's contexts.
    void resolve(const Klassenliste& kli);
    // Applies the first matching rule at input position i, appending its
    // result to out; advances i. 1, or 0 when no rule matched. upper_input
    // is the input upper-cased letter by letter (to_upper_char).
    int apply(const std::string& input, const std::string& upper_input, size_t& i, std::string& out) const;
};

class PTRA {
public:
    // Reads dir + base + ".scr". A missing or malformed file is reported on
    // standard error with file and line and ends the process with status 1.
    PTRA(const std::string& data_dir, const std::string& base);
    // Rules from decoded lines, for the tools and the tests; same checks.
    PTRA(const std::vector<std::string>& lines, const std::string& file_name);
    virtual ~PTRA();
    PTRA(const PTRA&) = delete;
    PTRA& operator=(const PTRA&) = delete;

    // The word's phonemes, or none when no letter of the word is usable.
    std::optional<std::string> transcribe(const std::string& word) const;

    // Normalises symbols, inserts glottal stops and ends every syllable with '|'.
    static std::string syllabify(const std::string& transcription, bool from_rules);
    // Default primary and secondary stress, unless a primary stress is there.
    static std::string accents(const std::string& syllabified);
    // Stress and vowel length of a loan word, for a syllabified result of
    // the rules: a stress-bearing ending of the spelling (-ion, -ieren,
    // -it\xE4t, ...) gets the primary stress, the vowels before it are short,
    // an open stressed vowel is long. Other words are returned unchanged.
    static std::string loan_accents(const std::string& syllabified, const std::string& word,
                                    const LoanStress& loans);

    static const char* const letters;  // the 30 section letters
    const Klassenliste& Classes() const { return *kli; }

private:
    void build(const std::vector<std::string>& lines, const std::string& file_name);

    std::unique_ptr<Klassenliste> kli;
    std::vector<std::unique_ptr<Regelliste>> rl;
};

// 0 when a ends first with all characters equal so far; else -1 or 1 by the
// first differing characters (signed). An absent text sorts first.
int prefix_compare(const char* a, const char* b);
// The blanks of the rule files: space, tab and LF; a CR stays in the rule.
bool is_blank(char c);
// Whether symbol c of a transcription can carry a syllable.
bool is_nucleus(char c);

// Writes a syllable border '|' at position p of the first n symbols of
// buffer, the symbols from p on one place further: the buffer then holds
// n + 1 symbols. False, and the buffer unchanged, when p is beyond n or the
// buffer holds fewer than n symbols.
bool insert_border(std::string& buffer, size_t n, size_t p);

// Matches pattern P from offset against context text D from position.
// Offset and position are updated. Characters past the end of D are NUL.
int match_context(const std::string& P, const std::string& D, size_t& offset, size_t& position, int upper,
                  const Klassenliste& kli);

// Decoded rule file lines: each file line is decoded through the rule
// file byte table; false with a message in `error` when it cannot be read.
bool read_rule_lines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Ends the process: the report on the trace stream, a clear message on
// standard error, status 1.
[[noreturn]] void rule_file_fatal(const std::string& file, int line, const std::string& message);
