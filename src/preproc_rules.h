// The preprocessing rules: character classes and patterns over them that
// decide which category a token of the input belongs to ("morvent.ppr").
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One class line: a key character standing for a set of members.
struct CharClass {
    std::string members;
    char key = 0;
};

// The classes in file order; the first class with a key counts.
class CharClassList {
public:
    void add(CharClass c);
    bool contains(char key, char c) const;
    const std::vector<CharClass>& classes() const { return list; }

private:
    std::vector<CharClass> list;
    // The members of the first class of every key as a set of 256 bits:
    // lookups are hot.
    std::bitset<256> members_of_key[256];
};

// A pattern of class keys, '*' repetitions and '[...]' groups.
class CategoryString {
public:
    explicit CategoryString(std::string pattern_text);
    // mode 0: the whole token from start on, 1: a prefix from start on,
    // -1: backward from start down. On success *length (forward) is the
    // number of characters matched.
    bool match(const std::string& text, long start, int mode, const CharClassList& classes,
               size_t* length = nullptr) const;
    const std::string& text() const { return pattern; }
    // The characters a forward match can begin with; all of them where the
    // pattern does not tell.
    std::bitset<256> first_characters(const CharClassList& classes) const;
    // The classes a whole-token match takes one character of at least (its
    // keys outside groups and repetitions), each once.
    std::vector<std::bitset<256>> needed_classes(const CharClassList& classes) const;

private:
    bool match_forward(const std::string& text, size_t start, int mode, const CharClassList& classes,
                       size_t* length) const;
    bool match_backward(const std::string& text, long start, const CharClassList& classes) const;

    std::string pattern;
    // The '[...]' groups, parsed once, by the position of their '['.
    std::vector<std::pair<size_t, std::unique_ptr<CategoryString>>> groups;
    const CategoryString* group_at(size_t position) const;
};

// One BEFORE (+1, the words after the token) or AFTER (-1, the words before
// it) clause: either a category string or a list of words.
class ContextCondition {
public:
    ContextCondition(const std::string& clause, int direction);
    bool matches(const std::string& window, size_t offset, const CharClassList& classes) const;
    std::string print() const;

private:
    bool category_matches(const std::string& window, size_t offset, const CharClassList& classes) const;
    bool words_match(const std::string& window, size_t offset) const;
    bool is_listed(const std::string& window, size_t word_start) const;

    std::unique_ptr<CategoryString> category;
    std::vector<std::string> words;
    int direction = 1;
    int scope = 1;
};

// The part of a rule before " AS ".
class RulePattern {
public:
    explicit RulePattern(const std::string& text);
    bool matches(const std::string& window, size_t offset, const CharClassList& classes) const;
    std::string print() const;
    const CategoryString& main_pattern() const { return main; }

private:
    CategoryString main;
    std::vector<ContextCondition> conditions;
};

class PreprocRule {
public:
    explicit PreprocRule(const std::string& line);
    // The wrapped token "name(token)" on a match, nothing otherwise.
    bool apply(const std::string& window, size_t offset, const CharClassList& classes, std::string& result) const;
    std::string print() const;
    // The characters a token it matches can begin with.
    std::bitset<256> first_characters(const CharClassList& classes) const;
    // Made once the classes are known: the classes a token must have a
    // character of, so that most tokens are passed over without matching.
    void prepare(const CharClassList& classes);
    // False when the token, by the set of its characters, cannot match.
    bool may_match(const std::bitset<256>& token_characters) const {
        for (const std::bitset<256>& c : needed)
            if ((c & token_characters).none()) return false;
        return true;
    }
    // The same test on character groups (see PreprocRuleSet): one bit per group.
    bool may_match(uint64_t token_groups) const {
        for (uint64_t g : needed_groups)
            if ((g & token_groups) == 0) return false;
        return true;
    }
    const std::vector<std::bitset<256>>& needed_sets() const { return needed; }
    void set_needed_groups(std::vector<uint64_t> groups) { needed_groups = std::move(groups); }

private:
    std::unique_ptr<RulePattern> pattern;  // none: the rule never matches
    std::string category_name;
    std::vector<std::bitset<256>> needed;
    std::vector<uint64_t> needed_groups;
};

class PreprocRuleSet {
public:
    // Reads a rules file from an open stream; the caller closes it.
    explicit PreprocRuleSet(FILE* rules);
    // The current token (at offset in the window) wrapped by the first
    // matching rule, else the bare token.
    std::string apply(const std::string& window, size_t offset) const;
    // The dump written after a rules file is loaded by command.
    std::string print() const;
    size_t rule_count() const { return rules.size(); }
    const CharClassList& classes() const { return class_list; }

private:
    std::vector<PreprocRule> rules;
    CharClassList class_list;
    // For every first character of a token, the rules that can match it, in order.
    std::vector<uint32_t> candidates[256];
    // Characters that every rule's needed sets treat alike form one group;
    // with at most 64 groups a token's characters fit in one word, and the
    // rules' filter tests a word instead of a 256-bit set.
    std::array<uint64_t, 256> group_bit{};
    bool grouped = false;
    void make_groups();
};

// The blank that ends the first word of text (leading blanks skipped), or npos.
size_t first_word_end(const std::string& text, size_t from = 0);

// Longest line of a rules file, line end excluded.
constexpr size_t kRuleLineLimit = 2046;
