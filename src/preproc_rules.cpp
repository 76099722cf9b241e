/*
 * Reads a rule file of character classes and rules, and labels the token at an offset of a text
 * window with the category of the first rule that matches it. A class maps a key character to a
 * set of member characters. A pattern is a string of class keys, bracketed groups that repeat, and
 * '*' after a key for more of that key's class. A rule's main pattern must cover the whole token,
 * and its BEFORE and AFTER conditions test the following or preceding words against a pattern or a
 * list of quoted words. At load the set indexes rules by the characters a token may start with and
 * splits the 256 characters into at most 64 groups, so apply hands each candidate rule's may_match
 * a mask of the token's groups before trying the full match.
 */
#include "preproc_rules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "diag.h"
#include "text_lines.h"

namespace {

// Words of the window are split at these, so punctuation inside a token
// also separates words.
bool is_word_separator(char c) {
    switch (c) {
        case '?': case '!': case '.': case ',': case ';': case ':': case '-': case '_': case '+': case ' ':
            return true;
        default:
            return false;
    }
}

// The end of the current token: the blank after it or the end of the window.
size_t token_end(const std::string& window, size_t offset) {
    // If offset is itself at a blank the token is empty and offset comes back unchanged.
    size_t end = window.find(' ', offset);
    return end == std::string::npos ? window.size() : end;
}

}  // namespace

// Leading blanks are skipped first, so for "  ab cd" from 0 the result is 4; npos when the word
// runs to the end of the text.
size_t first_word_end(const std::string& text, size_t from) {
    while (from < text.size() && text[from] == ' ') ++from;
    return text.find(' ', from);
}

// ---- classes ----

void CharClassList::add(CharClass c) {
    // Only the first class with a given key sets its members; a later class with the same key is
    // kept in the list and printed but changes no membership.
    const unsigned char k = static_cast<unsigned char>(c.key);
    bool first = true;
    for (const CharClass& earlier : list)
        if (earlier.key == c.key) first = false;
    if (first)
        for (char m : c.members) members_of_key[k].set(static_cast<unsigned char>(m));
    list.push_back(std::move(c));
}

bool CharClassList::contains(char key, char c) const {
    // NUL is never a member, so no key matches the terminator past the end of the text.
    if (c == '\0') return false;
    return members_of_key[static_cast<unsigned char>(key)].test(static_cast<unsigned char>(c));
}

// ---- category strings ----

CategoryString::CategoryString(std::string pattern_text) : pattern(std::move(pattern_text)) {
    // The positions a forward match visits, as it steps over each group.
    for (size_t i = 0; i < pattern.size();) {
        // Each group is stored under the position of its '[' with the text between the brackets as
        // its own pattern: "a[bc]d" gives a group "bc" at 1. An unclosed '[' takes the rest of the
        // pattern.
        if (pattern[i] != '[') {
            ++i;
            continue;
        }
        const size_t close = pattern.find(']', i + 1);
        const size_t group_end = close == std::string::npos ? pattern.size() : close;
        groups.emplace_back(i, std::make_unique<CategoryString>(pattern.substr(i + 1, group_end - i - 1)));
        i = close == std::string::npos ? pattern.size() : close + 1;
    }
}

const CategoryString* CategoryString::group_at(size_t position) const {
    for (const auto& g : groups)
        if (g.first == position) return g.second.get();
    return nullptr;
}

// All 256 characters are possible when the start cannot be pinned down; otherwise the result is
// the members of the first key's class. Since forward matching makes a key consume one character
// before its '*', "a*b" still starts with a member of a.
std::bitset<256> CategoryString::first_characters(const CharClassList& classes) const {
    std::bitset<256> all;
    all.set();
    if (pattern.empty() || pattern[0] == '*') return all;
    if (pattern[0] == '[') {
        const CategoryString* group = group_at(0);
        // A group that may match nothing leaves the first character open.
        if (!group || group->pattern.empty() || group->pattern[0] == '[' || group->pattern[0] == '*') return all;
        return group->first_characters(classes);
    }
    std::bitset<256> first;
    for (int c = 1; c < 256; ++c)
        if (classes.contains(pattern[0], static_cast<char>(c))) first.set(static_cast<size_t>(c));
    return first;
}

// One member set per distinct key of the top-level pattern, in order of first appearance; '*' and
// group contents add none, and an unclosed '[' ends the scan. For "aba*" the keys are a and b, so
// two sets.
std::vector<std::bitset<256>> CategoryString::needed_classes(const CharClassList& classes) const {
    std::vector<std::bitset<256>> needed;
    std::string keys;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char element = pattern[i];
        if (element == '[') {
            const size_t close = pattern.find(']', i + 1);
            if (close == std::string::npos) break;
            i = close;
        } else if (element != '*' && keys.find(element) == std::string::npos) {
            keys += element;
            std::bitset<256> members;
            for (int c = 1; c < 256; ++c)
                if (classes.contains(element, static_cast<char>(c))) members.set(static_cast<size_t>(c));
            needed.push_back(members);
        }
    }
    return needed;
}

bool CategoryString::match(const std::string& text, long start, int mode, const CharClassList& classes,
                           size_t* length) const {
    // A negative mode reads the pattern right to left, starting at start and moving left. Mode 0
    // requires the match to end at a blank. Mode 1 accepts any following text and reports the
    // length consumed.
    if (mode < 0) return match_backward(text, start, classes);
    if (start < 0) return false;
    return match_forward(text, static_cast<size_t>(start), mode, classes, length);
}

bool CategoryString::match_forward(const std::string& text, size_t start, int mode, const CharClassList& classes,
                                   size_t* length) const {
    // text[text.size()] is the terminating NUL, the end of the text.
    size_t pos = start;
    size_t i = 0;
    while (i < pattern.size()) {
        // The match fails as soon as the text runs out while pattern elements remain, '*'
        // included.
        if (pos >= text.size()) return false;
        char element = pattern[i];
        if (element == '[') {
            size_t close = pattern.find(']', i + 1);
            // The constructor recorded a group at every '[', so this lookup finds one.
            const CategoryString& group = *group_at(i);
            size_t step = 0;
            if (!group.match_forward(text, pos, 1, classes, &step)) return false;
            pos += step;
            while (step > 0 && group.match_forward(text, pos, 1, classes, &step) && step > 0) pos += step;
            i = close == std::string::npos ? pattern.size() : close + 1;
        } else if (element == '*') {
            // '*' continues the class of the key before it, which has already consumed one
            // character, so "a*" means one or more members of a.
            char key = i > 0 ? pattern[i - 1] : '\0';
            while (pos < text.size() && classes.contains(key, text[pos])) ++pos;
            ++i;
        } else {
            if (!classes.contains(element, text[pos])) return false;
            ++pos;
            ++i;
        }
    }
    // The main pattern must end exactly at a blank, so a token at the very end of the window, with
    // no blank after it, never matches in mode 0.
    if (mode == 0 && (pos >= text.size() || text[pos] != ' ')) return false;
    if (length) *length = pos - start;
    return true;
}

// Read backward, a key followed by '*' is zero or more of its class, and both elements are passed
// over together. For "ab", text[start] must be in b and text[start-1] in a.
bool CategoryString::match_backward(const std::string& text, long start, const CharClassList& classes) const {
    long pos = start;
    long i = static_cast<long>(pattern.size()) - 1;
    while (i >= 0) {
        char element = pattern[i];
        if (element == '[' || (element == ']' && pattern.rfind('[', i) != std::string::npos)) {
            log_printf("DIRECTION -1 NOT SUPPORTED WITH []\n");
            return false;
        }
        if (element == '*') {
            // Backward a key with '*' means zero or more of its class.
            char key = i > 0 ? pattern[i - 1] : '\0';
            while (pos >= 0 && pos < static_cast<long>(text.size()) && classes.contains(key, text[pos])) --pos;
            i -= 2;
            continue;
        }
        // Bounds are checked here because the backward walk can go below 0.
        if (pos < 0 || pos >= static_cast<long>(text.size())) return false;
        if (!classes.contains(element, text[pos])) return false;
        --pos;
        --i;
    }
    return true;
}

// ---- conditions ----

ContextCondition::ContextCondition(const std::string& clause, int dir) : direction(dir) {
    // "X IN n" sets the scope to n. Text starting with a quote is a comma-separated word list:
    // "'de,la' IN 2" gives the words de and la with scope 2. Any other text is a category pattern.
    std::string target = clause;
    size_t in = clause.rfind(" IN ");
    if (in != std::string::npos) {
        target = clause.substr(0, in);
        // Clamped: a window never holds more words than characters.
        long n = std::strtol(clause.c_str() + in + 4, nullptr, 10);
        scope = static_cast<int>(std::max(-1L, std::min(n, static_cast<long>(kRuleLineLimit))));
    }
    if (!target.empty() && target[0] == '\'') {
        size_t pos = 1;
        for (;;) {
            size_t end = target.find_first_of(",'", pos);
            if (end == std::string::npos) {
                // Only a list with no word at all is reported; for "'ab,cd" the word ab is kept
                // and cd is dropped without a message.
                if (words.empty()) log_printf("TOKEN %s HAS NO END\n", target.c_str() + 1);
                break;
            }
            words.push_back(target.substr(pos, end - pos));
            if (target[end] == '\'') break;
            pos = end + 1;
        }
    } else {
        category = std::make_unique<CategoryString>(target);
    }
}

bool ContextCondition::matches(const std::string& window, size_t offset, const CharClassList& classes) const {
    if (category) return category_matches(window, offset, classes);
    return words_match(window, offset);
}

bool ContextCondition::category_matches(const std::string& window, size_t offset,
                                        const CharClassList& classes) const {
    if (direction < 0) {
        // The last character of the previous token: two places before ours.
        if (offset < 2) return false;
        return category->match(window, static_cast<long>(offset) - 2, -1, classes);
    }
    if (scope > 1) log_printf("SCOPE > 1 NOT SUPPORTED FOR CATEGORYSTRING\n");
    // Forward, only the next word after the token and its separators is tested, and the pattern
    // need only match a prefix of it.
    size_t pos = token_end(window, offset);
    while (pos < window.size() && is_word_separator(window[pos])) ++pos;
    if (pos >= window.size()) return false;
    return category->match(window, static_cast<long>(pos), 1, classes);
}

// The word runs to the next separator and must equal a listed word exactly; in "la casa," from 3
// that word is "casa".
bool ContextCondition::is_listed(const std::string& window, size_t word_start) const {
    size_t end = word_start;
    while (end < window.size() && !is_word_separator(window[end])) ++end;
    size_t length = end - word_start;
    for (const std::string& w : words)
        if (w.size() == length && window.compare(word_start, length, w) == 0) return true;
    return false;
}

bool ContextCondition::words_match(const std::string& window, size_t offset) const {
    size_t end = token_end(window, offset);
    if (end == offset) return false;
    // Following words are taken one per step, up to scope, and the first listed one succeeds. A
    // scope of 0 or -1 never matches.
    if (direction > 0) {
        size_t pos = end - 1;
        for (int step = 0; step < scope; ++step) {
            while (pos < window.size() && !is_word_separator(window[pos])) ++pos;
            while (pos < window.size() && is_word_separator(window[pos])) ++pos;
            if (pos >= window.size()) return false;
            if (is_listed(window, pos)) return true;
        }
        return false;
    }
    // Each step moves back to the start of the previous word. In "en la casa " from 6 with scope
    // 2, the words tested are "la" at 3, then "en" at 0.
    long pos = static_cast<long>(offset);
    for (int step = 0; step < scope; ++step) {
        long q = pos - 1;
        while (q >= 0 && is_word_separator(window[q])) --q;
        if (q < 0) return false;
        while (q > 0 && !is_word_separator(window[q - 1])) --q;
        pos = q;
        if (is_listed(window, static_cast<size_t>(pos))) return true;
    }
    return false;
}

std::string ContextCondition::print() const {
    std::string out;
    if (category) {
        out = category->text() + " ";
    } else {
        for (const std::string& w : words) out += w + " ";
    }
    return out + "DIRECTION " + std::to_string(direction) + " SCOPE " + std::to_string(scope);
}

// ---- rules ----

RulePattern::RulePattern(const std::string& text) : main("") {
    static const std::string before = " BEFORE ";
    static const std::string after = " AFTER ";
    // The main pattern ends at the first " BEFORE ", or at the first " AFTER " when there is none.
    // "ab BEFORE 'de' AFTER c" gives main "ab", one following condition and one preceding
    // condition.
    size_t pos = text.find(before);
    if (pos == std::string::npos) pos = text.find(after);
    main = CategoryString(text.substr(0, pos));
    // BEFORE clauses come first; anything after the first AFTER belongs to
    // the AFTER clauses.
    while (pos != std::string::npos && text.compare(pos, before.size(), before) == 0) {
        size_t start = pos + before.size();
        size_t next_before = text.find(before, start);
        size_t next_after = text.find(after, start);
        pos = std::min(next_before, next_after);
        conditions.emplace_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start), 1);
    }
    while (pos != std::string::npos) {
        size_t start = pos + after.size();
        pos = text.find(after, start);
        conditions.emplace_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start),
                                -1);
    }
}

bool RulePattern::matches(const std::string& window, size_t offset, const CharClassList& classes) const {
    // Mode 0: the main pattern must span the whole token. Every condition must then hold as well.
    if (!main.match(window, static_cast<long>(offset), 0, classes)) return false;
    for (const ContextCondition& c : conditions)
        if (!c.matches(window, offset, classes)) return false;
    return true;
}

std::string RulePattern::print() const {
    std::string out = main.text();
    for (const ContextCondition& c : conditions) out += " " + c.print();
    return out;
}

PreprocRule::PreprocRule(const std::string& line) {
    // A line with no " AS ", or with an empty name, leaves pattern null. Such a rule never
    // applies, prints nothing and has no first characters, so it is never a candidate.
    size_t as = line.find(" AS ");
    if (as == std::string::npos) {
        log_printf("Keyword AS missing in %s\n", line.c_str());
        return;
    }
    category_name = line.substr(as + 4);
    // Trailing blanks would keep the name from matching any category.
    size_t last = category_name.find_last_not_of(" \t");
    category_name.erase(last == std::string::npos ? 0 : last + 1);
    if (category_name.empty()) return;
    pattern = std::make_unique<RulePattern>(line.substr(0, as));
}

bool PreprocRule::apply(const std::string& window, size_t offset, const CharClassList& classes,
                        std::string& result) const {
    if (!pattern || !pattern->matches(window, offset, classes)) return false;
    // A category NUM and the token 12 give "NUM(12)".
    result = category_name + "(" + window.substr(offset, token_end(window, offset) - offset) + ")";
    return true;
}

std::bitset<256> PreprocRule::first_characters(const CharClassList& classes) const {
    if (!pattern) return std::bitset<256>();
    return pattern->main_pattern().first_characters(classes);
}

void PreprocRule::prepare(const CharClassList& classes) {
    if (pattern) needed = pattern->main_pattern().needed_classes(classes);
}

std::string PreprocRule::print() const {
    if (!pattern) return "";
    return pattern->print() + "  AS " + category_name + "\n";
}

// ---- the rule set ----

PreprocRuleSet::PreprocRuleSet(FILE* stream) {
    std::string line;
    bool in_rules = false;
    size_t number = 0;
    while (stream && read_text_line(stream, line)) {
        ++number;
        // Lines under 3 characters or starting with '#' are skipped before the line end is
        // stripped, so the length test still counts the line end.
        if (line.size() < 3 || line[0] == '#') continue;
        strip_line_end(line);
        if (line.size() > kRuleLineLimit) {
            log_printf("Rule line %zu longer than %zu characters, skipped\n", number, kRuleLineLimit);
            continue;
        }
        if (!in_rules) {
            // Lines before one starting with "Rules" define classes. "d: 0123456789" gives key d
            // and, as members, the first blank-free run after the colon. A line without a colon
            // makes a class with no members.
            if (line.compare(0, 5, "Rules") == 0) {
                in_rules = true;
                continue;
            }
            CharClass c;
            size_t k = line.find_first_not_of(' ');
            if (k == std::string::npos) continue;
            c.key = line[k];
            size_t colon = line.find(':', k + 1);
            if (colon != std::string::npos) {
                size_t from = line.find_first_not_of(" \t", colon + 1);
                if (from != std::string::npos) {
                    size_t to = line.find_first_of(" \t\r\n", from);
                    c.members = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
                }
            }
            class_list.add(std::move(c));
            continue;
        }
        rules.emplace_back(line);
    }
    // Rule indices are pushed in file order, so apply tries the candidates for a first character
    // in file order and the earliest match wins.
    for (size_t r = 0; r < rules.size(); ++r) {
        rules[r].prepare(class_list);
        const std::bitset<256> first = rules[r].first_characters(class_list);
        for (size_t c = 0; c < 256; ++c)
            if (first.test(c)) candidates[c].push_back(static_cast<uint32_t>(r));
    }
    make_groups();
}

void PreprocRuleSet::make_groups() {
    // Made at start-up, so cheaply. Rules share most of their needed sets:
    // each distinct set splits the groups found so far into the characters
    // in it and those outside.
    std::vector<std::bitset<256>> distinct;
    const auto index_of = [&distinct](const std::bitset<256>& s) {
        size_t i = 0;
        while (i < distinct.size() && distinct[i] != s) ++i;
        return i;
    };
    for (const PreprocRule& rule : rules)
        for (const std::bitset<256>& s : rule.needed_sets())
            if (index_of(s) == distinct.size()) distinct.push_back(s);
    // Refinement example: splitting by a digits set gives digits and the rest; a letters set then
    // splits the rest, making 3 groups. Ids are numbered by the first character seen in each part.
    std::array<uint32_t, 256> group_of{};  // all characters in group 0 at first
    size_t groups = 1;
    std::vector<uint32_t> split;
    for (const std::bitset<256>& s : distinct) {
        // New group of (old group, in the set), numbered on first sight.
        split.assign(2 * groups, UINT32_MAX);
        size_t next = 0;
        for (size_t c = 0; c < 256; ++c) {
            uint32_t& id = split[2 * group_of[c] + (s[c] ? 1 : 0)];
            if (id == UINT32_MAX) id = static_cast<uint32_t>(next++);
            group_of[c] = id;
        }
        groups = next;
        // Beyond 64 groups a 64-bit mask cannot hold them; grouped stays false and apply tests
        // character bitsets instead.
        if (groups > 64) return;
    }
    // After refinement every distinct set is a union of whole groups, so its mask stands for
    // exactly its characters.
    for (size_t c = 0; c < 256; ++c) group_bit[c] = uint64_t{1} << group_of[c];
    std::vector<uint64_t> masks;
    for (const std::bitset<256>& s : distinct) {
        uint64_t g = 0;
        for (size_t c = 0; c < 256; ++c)
            if (s[c]) g |= group_bit[c];
        masks.push_back(g);
    }
    for (PreprocRule& rule : rules) {
        std::vector<uint64_t> needed_groups;
        for (const std::bitset<256>& s : rule.needed_sets()) needed_groups.push_back(masks[index_of(s)]);
        rule.set_needed_groups(std::move(needed_groups));
    }
    grouped = true;
}

std::string PreprocRuleSet::apply(const std::string& window, size_t offset) const {
    std::string result;
    // An offset past the end gives an empty result.
    if (offset > window.size()) return result;
    if (offset < window.size() && grouped) {
        uint64_t groups = 0;
        const size_t end = token_end(window, offset);
        // The token's group mask lets may_match reject a rule before the full pattern is tried.
        for (size_t i = offset; i < end; ++i) groups |= group_bit[static_cast<unsigned char>(window[i])];
        for (uint32_t r : candidates[static_cast<unsigned char>(window[offset])])
            if (rules[r].may_match(groups) && rules[r].apply(window, offset, class_list, result)) return result;
    } else if (offset < window.size()) {
        std::bitset<256> characters;
        const size_t end = token_end(window, offset);
        for (size_t i = offset; i < end; ++i) characters.set(static_cast<unsigned char>(window[i]));
        for (uint32_t r : candidates[static_cast<unsigned char>(window[offset])])
            if (rules[r].may_match(characters) && rules[r].apply(window, offset, class_list, result)) return result;
    } else {
        // At the very end of the window there is no first character to index by, so every rule is
        // tried in order.
        for (const PreprocRule& rule : rules)
            if (rule.apply(window, offset, class_list, result)) return result;
    }
    // With no matching rule the token comes back unlabelled.
    return window.substr(offset, token_end(window, offset) - offset);
}

std::string PreprocRuleSet::print() const {
    std::string out;
    for (const CharClass& c : class_list.classes()) {
        out += "KEY: ";
        out += c.key;
        out += "  MEMBERS: " + c.members + "\n";
    }
    for (const PreprocRule& rule : rules) out += rule.print();
    return out;
}
