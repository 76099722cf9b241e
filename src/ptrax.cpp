/*
 * Loads a letter-to-sound rule file and rewrites words with it. read_rule_lines decodes the file
 * into lines. Klassenliste collects the '!' class lines, and one Regelliste per section letter
 * parses the rule lines under that letter's header. build then resolves every rule's context
 * patterns into PatternRefs against the classes, so the classes must exist before any section is
 * resolved. transcribe frames the word with '#' and walks it letter by letter: the upper-cased
 * letter picks a section, whose first rule with matching search text, right context and left
 * context appends its result and advances the position. Context patterns are matched by a small
 * recursive matcher over alternatives, groups, negation, escapes and class references.
 */
#include "ptrax.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "byte_table.h"
#include "diag.h"
#include "letters.h"
#include "tfile.h"


// A character's position in this string is the index of its section in rl. transcribe finds it
// with strchr on the upper-cased input letter, and build creates the sections in this order.
const char* const PTRA::letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xDF\xC4\xDC\xD6";

namespace {

// One section per character of PTRA::letters, since build reads letters[0] through letters[29].
constexpr int kSectionCount = 30;

// Reading past the end yields NUL, which the matcher takes as the end of the context and which
// every class accepts. This lets patterns run beyond the text without bounds checks.
inline char at(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }
inline char at(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// The line with its comment cut off.
std::string cut_comment(const std::string& line) {
    // Everything from the first '*' on is comment, even a '*' inside a context.
    size_t star = line.find('*');
    return star == std::string::npos ? line : line.substr(0, star);
}

std::string without_blanks(const std::string& s) {
    std::string r;
    for (char c : s)
        if (!is_blank(c)) r += c;
    return r;
}

// A '!' anywhere marks a class definition: section parsing skips such lines and Klassenliste reads
// them.
bool is_class_line(const std::string& line) { return line.find('!') != std::string::npos; }

// The section letter that a header line names, or 0 when it is no header.
char header_letter(const std::string& cut) {
    // The letter is the character right after the first '.', so ".A" and "x.A" both name section
    // A, and a '.' at the end names none.
    size_t dot = cut.find('.');
    if (dot == std::string::npos || dot + 1 >= cut.size()) return 0;
    return cut[dot + 1];
}

// Skips from offset to the end of the current alternative: the next ',' or
// ')' outside parentheses and class names, or the end of the pattern.
void skip_alternative(const std::string& P, size_t& off) {
    // depth counts the groups opened since the start offset, so a ',' or ')' inside a nested group
    // does not end the alternative. '@' skips its escaped character, and a class reference is
    // passed up to its '>' and any '>' right after it, so "<<V>>" is one unit.
    int depth = 0;
    while (off < P.size()) {
        char c = P[off];
        if (depth == 0 && (c == ',' || c == ')')) return;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '@') {
            ++off;
        } else if (c == '<') {
            size_t close = P.find('>', off);
            if (close == std::string::npos) {
                off = P.size();
                return;
            }
            off = close;
            while (off + 1 < P.size() && P[off + 1] == '>') ++off;
        }
        ++off;
    }
}

bool match_sequence(const std::string& P, size_t& off, std::string_view D, size_t& pos,
                    const PatternRefs& refs);

// skip_alternative by the table made when the pattern was loaded.
void skip_by_table(const std::string& P, const PatternRefs& refs, size_t& off) {
    // The table stores uint16_t offsets and exists only for patterns of at most UINT16_MAX
    // characters. For longer patterns, or an offset at the very end, the scan is done here.
    if (off < refs.skip.size())
        off = refs.skip[off];
    else
        skip_alternative(P, off);  // at the end, or a pattern too long for the table
}

// Alternatives from offset up to the closing ')' or the end of P; on return
// the offset lies after that ')'. The first alternative that matches wins.
bool match_alternatives(const std::string& P, size_t& off, std::string_view D, size_t& pos,
                        const PatternRefs& refs, bool inner) {
    // Each alternative starts from the same context position. For example, with "a,b" against "b",
    // 'a' fails, fail moves the offset to the ',', and "b" is then tried from position 0.
    const size_t start = pos;
    bool ok = false;
    for (;;) {
        pos = start;
        ok = match_sequence(P, off, D, pos, refs);
        if (ok || at(P, off) != ',') break;
        ++off;
    }
    if (ok) {
        // After a match the remaining alternatives are stepped over one by one, leaving the offset
        // on the closing ')' or at the end.
        while (at(P, off) == ',') {
            ++off;
            skip_by_table(P, refs, off);
        }
    }
    // Only a group opened by '(' consumes its ')'. The top-level call leaves it in place.
    if (inner && at(P, off) == ')') ++off;
    return ok;
}

// Moves the offset to the end of the current alternative, so that match_alternatives finds the ','
// of the next one or the ')' of the group.
bool fail(const std::string& P, const PatternRefs& refs, size_t& off) {
    skip_by_table(P, refs, off);
    return false;
}

bool match_sequence(const std::string& P, size_t& off, std::string_view D, size_t& pos,
                    const PatternRefs& refs) {
    while (off < P.size()) {
        const char c = P[off];
        // A ',' or ')' ends this alternative as a success, and the caller decides what follows.
        if (c == ',' || c == ')') return true;
        // '$' accepts any one context character, NUL included.
        if (c == '$') {
            ++off;
            ++pos;
        } else if (c == '@') {
            const char x = at(P, off + 1);
            off += 2;
            if (at(D, pos) == x) return fail(P, refs, off);
            ++pos;
        } else if (c == '<') {
            // The reference was resolved when the PatternRefs were built, and ref.next is the
            // offset after its '>' (or '>>').
            const ClassRef& ref = refs.refs[static_cast<size_t>(refs.at[off])];
            const bool twice = at(P, off + 1) == '<';
            off = ref.next;
            const unsigned char d = static_cast<unsigned char>(at(D, pos));
            // The doubled form needs two equal characters that are both in the class, for example
            // "ss" when s is a member, and then consumes both.
            if (twice && static_cast<unsigned char>(at(D, pos + 1)) != d) return fail(P, refs, off);
            if (!ref.accepts[d]) return fail(P, refs, off);
            pos += twice ? 2 : 1;
        } else if (c == '(') {
            ++off;
            // A group is matched recursively, and its failure makes the enclosing alternative
            // fail.
            if (!match_alternatives(P, off, D, pos, refs, true)) return fail(P, refs, off);
        } else if (c == '-') {
            // '-' negates the whole rest of its alternative: that part is matched, the offset is
            // moved to the alternative's end, and the result is inverted. For example, "-ab" fails
            // on "abc" and succeeds on "ax".
            ++off;
            const bool negated = match_sequence(P, off, D, pos, refs);
            skip_by_table(P, refs, off);
            return !negated;
        } else {
            // Any other character must equal the context character exactly. No case folding
            // happens here, so the caller's choice of context text decides case.
            ++off;
            if (at(D, pos) != c) return fail(P, refs, off);
            ++pos;
        }
    }
    return true;
}

// Checks the class references of a context pattern against the limits.
bool check_pattern(const std::string& P, std::string& error) {
    // Scans the way the matcher does: '@' hides the next character, and only the name before a ';'
    // exclusion list counts. With the limit 12, a name of up to 11 characters passes.
    for (size_t k = 0; k < P.size(); ++k) {
        if (P[k] == '@') {
            ++k;
            continue;
        }
        if (P[k] != '<') continue;
        size_t start = k + 1 + (at(P, k + 1) == '<');
        size_t close = P.find('>', start);
        if (close == std::string::npos) {
            error = "class reference without '>'";
            return false;
        }
        size_t semi = P.find(';', start);
        size_t end = (semi != std::string::npos && semi < close) ? semi : close;
        if (end - start + 1 > kPatternClassNameLimit) {
            error = "class name in a pattern longer than " + std::to_string(kPatternClassNameLimit - 1) +
                    " characters";
            return false;
        }
        k = close;
    }
    return true;
}

// Parses one rule line (comment already cut). Empty error on success.
Regel parse_rule(const std::string& line, const std::string& file_name, int line_no) {
    Regel r;
    // The loop overwrites its pick, so of '"', '/' and '[' the last one in this order that occurs
    // in the line opens the left context: '[' wins over '/', and '/' over '"'.
    const char* openers = "\"/[";
    size_t open = std::string::npos;
    char opener = 0;
    for (const char* o = openers; *o; ++o) {
        size_t p = line.find(*o);
        if (p != std::string::npos) {
            open = p;
            opener = *o;
        }
    }
    size_t search_from = 1;
    if (open != std::string::npos) {
        const char closer = opener == '[' ? ']' : opener;
        size_t close = line.find(closer, open + 1);
        if (close == std::string::npos)
            rule_file_fatal(file_name, line_no, std::string("left context without its closing '") + closer + "'");
        r.has_pre = true;
        // A left context in double quotes is matched against the input, and one in '/' or '['
        // against the output written so far.
        r.pre_on_input = opener == '"' ? 1 : 0;
        r.precontext = without_blanks(line.substr(open + 1, close - open - 1));
        search_from = close + 1;
    }
    // '&' starts the right context, which runs up to the next '='. The search text lies between
    // the end of the left context and the '&' or '='.
    size_t amp = line.find('&', search_from);
    size_t eq;
    if (amp != std::string::npos) {
        eq = line.find('=', amp + 1);
        if (eq == std::string::npos) {
            log_printf("%s fucked up\n", line.c_str());
            log_flush();
            rule_file_fatal(file_name, line_no, "rule with '&' but no '=' after it");
        }
        r.suchtext = without_blanks(line.substr(search_from, amp - search_from));
        r.has_post = true;
        r.postcontext = without_blanks(line.substr(amp + 1, eq - amp - 1));
    } else {
        eq = line.find('=', search_from);
        if (eq == std::string::npos) rule_file_fatal(file_name, line_no, "rule line without '='");
        r.suchtext = without_blanks(line.substr(search_from, eq - search_from));
    }
    r.result = without_blanks(line.substr(eq + 1));
    if (r.suchtext.empty()) rule_file_fatal(file_name, line_no, "rule with an empty search text");
    // The search text is compared with upper_input only when to_upper_char leaves each of its
    // characters unchanged, and with the raw input otherwise.
    r.such_upper = 1;
    for (char c : r.suchtext)
        if (to_upper_char(static_cast<unsigned char>(c)) != static_cast<unsigned char>(c)) r.such_upper = 0;
    std::string error;
    // Checking at load time stops a malformed pattern with its rule's line number instead of
    // letting it fail during matching.
    if ((r.has_pre && !check_pattern(r.precontext, error)) || (r.has_post && !check_pattern(r.postcontext, error)))
        rule_file_fatal(file_name, line_no, error);
    return r;
}

}  // namespace

bool is_blank(char c) { return c == '\t' || c == '\n' || c == ' '; }

// For example, "Vok" against "Vokal" gives 0, while "Vokal" against "Vok" compares 'a' with NUL
// and gives 1.
int prefix_compare(const char* a, const char* b) {
    if (!a) return -1;
    if (!b) return 1;
    for (;; ++a, ++b) {
        if (!*a) return 0;
        if (*a != *b) return static_cast<signed char>(*a) < static_cast<signed char>(*b) ? -1 : 1;
    }
}

int match_context(const std::string& P, const std::string& D, size_t& offset, size_t& position, int upper,
                  const Klassenliste& kli) {
    // Class references are resolved anew on every call, whereas Regelliste::apply uses the
    // PatternRefs made once by resolve.
    const PatternRefs refs(P, upper, kli);
    return match_alternatives(P, offset, D, position, refs, false) ? 1 : 0;
}

PatternRefs::PatternRefs(const std::string& P, int upper, const Klassenliste& kli) : at(P.size(), -1) {
    // A failed alternative is left by a jump, not by scanning the pattern.
    if (P.size() <= UINT16_MAX) {
        // The end of the alternative is scanned from each offset once, at load, so matching can
        // jump there directly.
        skip.resize(P.size());
        for (size_t k = 0; k < P.size(); ++k) {
            size_t end = k;
            skip_alternative(P, end);
            skip[k] = static_cast<uint16_t>(end);
        }
    }
    // Every '<' gets an entry, also one the matcher never reaches (the
    // second of "<<", one after '@'): those are simply never read.
    for (size_t k = 0; k < P.size(); ++k) {
        if (P[k] != '<') continue;
        const bool twice = k + 1 < P.size() && P[k + 1] == '<';
        const size_t start = k + (twice ? 2 : 1);
        size_t close = P.find('>', start);
        if (close == std::string::npos) close = P.size();
        std::string name = P.substr(start, close - start);
        ClassRef ref;
        // next points past the '>', and for the doubled form past the second '>' as well.
        ref.next = close + 1;
        std::string excluded;
        if (twice) {
            if (ref.next < P.size() && P[ref.next] == '>') ++ref.next;
        } else {
            // "<V;xy>" names class V without x and y: those characters are cleared from the
            // accepted set once the class is found, and repeated ';' are ignored.
            size_t semi = name.find(';');
            if (semi != std::string::npos) {
                for (size_t j = semi + 1; j < name.size(); ++j)
                    if (name[j] != ';') excluded += name[j];
                name.erase(semi);
            }
        }
        // An unknown class leaves accepts all false, so the reference matches nothing, not even
        // the end of the context.
        if (const Klasse* cls = kli.find(name)) {
            ref.accepts = cls->accepts[upper == 1 ? 1 : 0];
            for (char x : excluded)
                if (x) ref.accepts.reset(static_cast<unsigned char>(x));
        }
        // at maps the offset of this '<' to its entry in refs.
        at[k] = static_cast<int>(refs.size());
        refs.push_back(ref);
    }
}

[[noreturn]] void rule_file_fatal(const std::string& file, int line, const std::string& message) {
    KELVARA_TRACE << "\n\a" << "Fehler in 'src/ptrax" << "' (" << line << "): " << message << "!\n";
    trace_stream.flush();
    // A positive line number is reported with the file; 0 or less names the file alone.
    if (line > 0)
        user_message("kelvara: %s:%d: %s\n", file.c_str(), line, message.c_str());
    else
        user_message("kelvara: %s: %s\n", file.c_str(), message.c_str());
    fatal_exit(1);
}

bool read_rule_lines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    TFile file(path);
    if (!file.OpenRead('b')) {
        error = "Konnte " + path + " nicht \xF6" "ffnen";
        return false;
    }
    std::string text;
    char block[8192];
    size_t n;
    while ((n = file.Read(block, 1, sizeof block)) > 0) text.append(block, n);
    file.Close();
    lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        // Lines are split at LF only: a preceding CR stays in the line, and a final newline adds
        // no empty line.
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(start, end - start);
        // Every byte goes through rule_file_byte_table before any parsing, so the parsers see only
        // decoded characters.
        for (char& c : line) c = static_cast<char>(rule_file_byte_table[static_cast<unsigned char>(c)]);
        if (line.size() + 1 >= kRuleLineLimit) {
            error = path + ":" + std::to_string(lines.size() + 1) + ": line longer than " +
                    std::to_string(kRuleLineLimit - 1) + " characters";
            return false;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return true;
}

Klassenliste::Klassenliste(const std::vector<std::string>& lines, const std::string& file_name) {
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        // Only the text after the first '!' matters. The name runs to the first blank, then the
        // members follow up to a '*', with blanks and commas dropped and each character one
        // member.
        size_t bang = line.find('!');
        if (bang == std::string::npos) continue;
        Klasse cls;
        size_t p = bang + 1;
        while (p < line.size() && !is_blank(line[p])) cls.name += line[p++];
        for (; p < line.size() && line[p] != '*'; ++p)
            if (!is_blank(line[p]) && line[p] != ',') cls.members += line[p];
        const int line_no = static_cast<int>(k + 1);
        // An empty name would end every later class lookup.
        if (cls.name.empty()) {
            KELVARA_TRACE << file_name << ":" << line_no << ": class line without a name ignored\n";
            continue;
        }
        if (cls.name.size() >= kClassNameLimit)
            rule_file_fatal(file_name, line_no,
                            "class name longer than " + std::to_string(kClassNameLimit - 1) + " characters");
        if (cls.members.size() >= kClassMembersLimit)
            rule_file_fatal(file_name, line_no,
                            "class with more than " + std::to_string(kClassMembersLimit - 1) + " members");
        std::bitset<256> members;
        for (char m : cls.members) members.set(static_cast<unsigned char>(m));
        // Both case variants are precomputed. With members "AB", accepts[0] holds 'A', 'B' and
        // NUL, and accepts[1] holds every d that to_upper_char maps to 'A', 'B' or NUL.
        for (unsigned d = 0; d < 256; ++d) {
            const unsigned char folded = to_upper_char(static_cast<unsigned char>(d));
            cls.accepts[0][d] = d == 0 || members[d];
            cls.accepts[1][d] = folded == 0 || members[folded];
        }
        append(cls);
    }
}

Klassenliste::~Klassenliste() = default;

const Klasse* Klassenliste::find(const std::string& name) const {
    // Walks the nodes after head in file order, and the first class whose name is a prefix of the
    // asked name wins. A class "V" therefore also answers for "Vok".
    for (const Node* n = head->next; n; n = n->next) {
        if (n->value.name.empty()) return nullptr;
        if (prefix_compare(n->value.name.c_str(), name.c_str()) == 0) return &n->value;
    }
    return nullptr;
}

bool Klassenliste::contains(unsigned char c, const std::string& name, int upper) const {
    if (upper == 1) c = to_upper_char(c);
    const Klasse* cls = find(name);
    // NUL, the end of a context, belongs to every class.
    return cls && (c == 0 || cls->members.find(static_cast<char>(c)) != std::string::npos);
}

Regelliste::Regelliste(char letter, const std::vector<std::string>& lines, const std::string& file_name) {
    // inside is set by each section header and holds until the next one. Class lines are skipped
    // before the header test, so a '.' in a class line does not switch sections.
    bool inside = false;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (is_class_line(lines[k])) continue;
        const std::string cut = cut_comment(lines[k]);
        if (cut.find('.') != std::string::npos) {
            inside = header_letter(cut) == letter;
            continue;
        }
        // Lines of four characters or fewer after the comment is cut are ignored.
        if (!inside || cut.size() + 1 <= 5) continue;
        append(parse_rule(cut, file_name, static_cast<int>(k + 1)));
    }
}

Regelliste::~Regelliste() = default;

void Regelliste::resolve(const Klassenliste& kli) {
    for (Node* n = head->next; n; n = n->next) {
        Regel& r = n->value;
        // Right contexts are always read from upper_input, so they use the upper-casing sets. Left
        // contexts on the input upper-case at the class test too, while those on the output use
        // the sets as they are.
        if (r.has_post) r.post_refs = PatternRefs(r.postcontext, 1, kli);
        if (r.has_pre) r.pre_refs = PatternRefs(r.precontext, r.pre_on_input ? 1 : 0, kli);
    }
}

int Regelliste::apply(const std::string& input, const std::string& upper_input, size_t& i, std::string& out) const {
    // The left contexts read the input before i or the output backwards:
    // turned round once, when a rule first needs it.
    std::string input_back, out_back;
    bool have_input_back = false, have_out_back = false;
    const unsigned char raw0 = static_cast<unsigned char>(at(input, i));
    const unsigned char up0 = static_cast<unsigned char>(at(upper_input, i));
    for (const Node* n = head->next; n; n = n->next) {
        const Regel& r = n->value;
        const size_t len = r.suchtext.size();  // never empty
        const unsigned char c0 = r.such_upper ? up0 : raw0;
        // A NUL, which lies past the end of the input, never starts a match.
        if (!c0 || c0 != static_cast<unsigned char>(r.suchtext[0])) continue;
        const std::string& letters = r.such_upper ? upper_input : input;
        bool hit = true;
        for (size_t k = 1; k < len && hit; ++k) {
            const unsigned char c = static_cast<unsigned char>(at(letters, i + k));
            hit = c && c == static_cast<unsigned char>(r.suchtext[k]);
        }
        if (!hit) continue;
        if (r.has_post) {
            const size_t from = std::min(i + len, upper_input.size());
            // The window is as long as the pattern because each pattern character consumes at most
            // one context character. Positions beyond the window or the input read as NUL.
            const std::string_view d = std::string_view(upper_input).substr(from, r.postcontext.size());
            size_t off = 0, pos = 0;
            if (!match_alternatives(r.postcontext, off, d, pos, r.post_refs, false)) continue;
        }
        if (r.has_pre) {
            // Left contexts read backwards from the rule's start, over the reversed input before i
            // or the reversed output. For example, input "#ab#" at i 2 gives "a#".
            std::string& back = r.pre_on_input ? input_back : out_back;
            bool& have = r.pre_on_input ? have_input_back : have_out_back;
            // Each reversed text is built once per call and shared by all later rules of the same
            // kind, since neither the input before i nor out changes until a rule fires.
            if (!have) {
                const std::string& src = r.pre_on_input ? input : out;
                const size_t end = r.pre_on_input ? i : out.size();
                back.assign(src.rend() - static_cast<std::ptrdiff_t>(end), src.rend());
                have = true;
            }
            size_t off = 0, pos = 0;
            if (!match_alternatives(r.precontext, off, back, pos, r.pre_refs, false)) continue;
        }
        // The first rule whose search text and contexts all match fires, and the section's later
        // rules are not tried.
        out += r.result;
        i += len;
        return 1;
    }
    return 0;
}

PTRA::PTRA(const std::string& data_dir, const std::string& base) {
    // No separator is added, so data_dir must already end with one.
    const std::string path = data_dir + base + ".scr";
    std::vector<std::string> lines;
    std::string error;
    if (!read_rule_lines(path, lines, error)) {
        KELVARA_TRACE << "\n\a" << "Fehler in 'src/ptrax" << "' (" << 1282 << "): " << error << "!\n";
        trace_stream.flush();
        // A file that cannot be opened is named as the other data files
        // are; a damaged one with its line.
        if (error.compare(0, 7, "Konnte ") == 0)
            report_unusable_file(path, "the letter-to-sound rules are missing or unreadable", true);
        else
            user_message("kelvara: %s\n", error.c_str());
        fatal_exit(1);
    }
    build(lines, path);
}

PTRA::PTRA(const std::vector<std::string>& lines, const std::string& file_name) { build(lines, file_name); }

void PTRA::build(const std::vector<std::string>& lines, const std::string& file_name) {
    // The classes are built first because resolve looks up every class reference in them.
    kli = std::make_unique<Klassenliste>(lines, file_name);
    for (int k = 0; k < kSectionCount; ++k) {
        rl.push_back(std::make_unique<Regelliste>(letters[k], lines, file_name));
        rl.back()->resolve(*kli);
    }
}

PTRA::~PTRA() { KELVARA_TRACE << "PTRA::~PTRA ()\n"; }

namespace {

// The word framed by '#', accented letters folded to the spellings the
// rules know, other characters dropped.
std::string frame_word(const std::string& w) {
    std::string f = "#";
    for (char ch : w) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            // The listed bytes become the spellings shown, some of them two letters long, so the
            // framed word can be longer than the word.
            case 0xC9: case 0xE9: f += "ee"; break;
            case 0xC8: case 0xE8: f += "\xE4h"; break;
            case 0xCA: case 0xEA: f += "\xE4"; break;
            case 0xC0: case 0xC1: case 0xC2: case 0xE0: case 0xE1: case 0xE2: f += 'a'; break;
            case 0xCC: case 0xCD: case 0xCE: case 0xEC: case 0xED: case 0xEE: f += 'i'; break;
            case 0xD2: case 0xD3: case 0xD4: case 0xF2: case 0xF3: case 0xF4: f += 'o'; break;
            case 0xD9: case 0xDA: case 0xDB: case 0xF9: case 0xFA: case 0xFB: f += 'u'; break;
            case 0xD1: case 0xF1: f += "nj"; break;
            case 0xDF: case 0xC4: case 0xDC: case 0xD6: case 0xE4: case 0xFC: case 0xF6: f += ch; break;
            // Any other byte, '#' included, is dropped, so '#' marks only the two ends of the
            // framed word.
            default:
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) f += ch;
        }
    }
    return f + '#';
}

}  // namespace

std::optional<std::string> PTRA::transcribe(const std::string& word) const {
    KELVARA_TRACE << "IN PTRA " << word << "\n";
    const std::string in = frame_word(word);
    // A word with no usable byte frames to "##", for example one of only digits.
    if (in == "##") return std::nullopt;
    std::string upper_in(in.size(), '\0');
    for (size_t k = 0; k < in.size(); ++k)
        upper_in[k] = static_cast<char>(to_upper_char(static_cast<unsigned char>(in[k])));
    KELVARA_TRACE << "IN PTRA FIRST PREPROC " << in << "\n";
    // No sane rule set writes more than this for one word.
    const size_t limit = 8 * word.size() + 2;
    std::string out = "#";
    // Position 0 is the leading '#'. The loop stops at the closing one, but rules can still see
    // both frames through their contexts.
    size_t i = 1;
    while (i < in.size() && in[i] != '#') {
        // The section is chosen by the upper-cased letter, so both cases of a letter share one
        // section.
        const char* sec = std::strchr(letters, upper_in[i]);
        const size_t before = i;
        if (!sec || !rl[sec - letters]->apply(in, upper_in, i, out)) {
            // A letter without a rule is skipped, so the rest of the word is still spoken.
            KELVARA_TRACE << "PTRA: no rule for '" << in[before] << "' in " << in << "\n";
            i = before + 1;
            continue;
        }
        // For a three-letter word the limit is 26, so conversion stops once out, with its leading
        // '#', holds 27 characters. What was written so far is still returned.
        if (out.size() > limit) {
            KELVARA_TRACE << "PTRA: output too long for " << word << ", conversion stopped\n";
            log_printf("PTRA: output too long for %s, conversion stopped\n", word.c_str());
            break;
        }
    }
    KELVARA_TRACE << "IN PTRA STUFE 1 " << out << "\n";
    std::string result;
    // The characters ''', '#', ',' and CR written by the rules are dropped from the result.
    for (char c : out)
        if (c != '\'' && c != '#' && c != ',' && c != '\r') result += c;
    bool nucleus = false;
    for (char c : result)
        if (is_nucleus(c)) nucleus = true;
    // '@' is appended when no symbol of the result is a nucleus, which includes an empty result.
    if (!nucleus) result += '@';
    KELVARA_TRACE << "LEAVING PTRA " << result << "\n";
    return result;
}
