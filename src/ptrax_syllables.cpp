// Syllable borders and default stress of a transcription.
#include <cstring>
#include <string>

#include "diag.h"
#include "ptrax.h"

namespace {

const char* const kNucleus = "aEOIUIYa:eiouyYI@E=OU92~";
const char* const kHiatusStart = "aEUOaeiouyYI@=92";
const char* const kHiatusEnd = "IUIYa:eiouyYI@EOU92~";
const char* const kOnsetStart = "?bdZghzj,'";
const char* const kSonorant = "6rlmnN";
const char* const kConsonants = "ptkbdgfsSCxvzZjhrlmnN";

inline bool in_set(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }
inline bool nucleus(char c) { return in_set(kNucleus, c); }
inline bool full_vowel(char c) { return c != '@' && nucleus(c); }
inline char at(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }

std::string changesounds(const std::string& src) {
    std::string dst;
    const size_t n = src.size();
    for (size_t k = 0; k < n;) {
        const char c = src[k];
        if (c == '<' && k + 1 < n) {
            if (k + 2 >= n || !nucleus(src[k + 2])) {
                dst += src[k + 1];
                dst += ':';
                k += 2;
            } else {
                dst += '<';
                k += 1;
            }
        } else if (c == '=') {
            const char x = at(src, k + 1);
            dst += '@';
            if (x == '6')
                dst += 'r';
            else if (x && std::strchr("lnmN", x))
                dst += x;
            k += 2;
        } else {
            dst += c == '6' ? 'r' : c;
            ++k;
        }
    }
    return dst;
}

// The position of the one border in a cluster, and the rule that chose it.
// Lexicon transcriptions write consonantal r as 'R' and the rules as 'r';
// both are the same sound for the border rules.
size_t border_position(const std::string& cluster, int& rule) {
    std::string s = cluster;
    for (char& c : s)
        if (c == 'R') c = 'r';
    const size_t n = s.size();
    const bool ends_nonsyllabic = n > 0 && s[n - 1] == '<';
    if (n == 0) return rule = 0, 0;
    if (ends_nonsyllabic && n >= 2 && !in_set(kConsonants, s[n - 2])) return rule = 1, n - 1;
    if (ends_nonsyllabic && n <= 2) return rule = 2, 0;
    if (n <= 1) return rule = 3, 0;
    const size_t f = ends_nonsyllabic ? 1 : 0;
    for (size_t i = 0; i < n; ++i) {
        if (in_set(kOnsetStart, s[i]) || (i > 0 && s[i] == s[i - 1])) return rule = 4, i;
        if (i + 1 < n) {
            const char next = s[i + 1];
            if (in_set(kSonorant, s[i]) && next == 'r') return rule = 5, i + 1;
            if (in_set("lmnN", s[i]) && next == 'l') return rule = 6, i + 1;
            if (in_set("mnN", s[i]) && in_set(kSonorant, next)) return rule = 7, i + 1;
        }
    }
    const size_t ci = n - 1 - f, pi = n - 2 - f;
    const char C = s[ci], P = s[pi];
    const bool three = n >= 3 + f;
    const std::string last3 = three ? s.substr(n - 3 - f, 3) : std::string();
    switch (C) {
        case 'r':
            if (!in_set("ktpfvS", P)) return rule = 8, ci;
            rule = 9;
            return (three && (last3 == "Str" || last3 == "Spr" || last3 == "pfr")) ? n - 3 - f : pi;
        case 'l':
            if (!in_set("kpfvS", P)) return rule = 10, ci;
            rule = 11;
            return (three && (last3 == "Stl" || last3 == "pfl")) ? n - 3 - f : pi;
        case 'm': case 'p': case 't': return rule = 12, P == 'S' ? pi : ci;
        case 'n': case 'v': return rule = 13, (P == 'k' || P == 'S') ? pi : ci;
        case 'C': case 'k': case 'x': return rule = 14, ci;
        case 'f': return rule = 15, P == 'p' ? pi : ci;
        case 'S': case 's': return rule = 16, P == 't' ? pi : ci;
        default: return rule = 17, 1;
    }
}

std::string syllable_border(const std::string& cluster) {
    if (cluster.size() + 2 > kClusterLimit)
        log_printf("Syllable border: cluster of %zu symbols exceeds %zu\n", cluster.size(), kClusterLimit - 2);
    int rule = 0;
    const size_t p = border_position(cluster, rule);
    std::string s = cluster;
    s.insert(p, 1, '|');
    KELVARA_TRACE << "Syllable Border " << cluster << " 1" << "Rule " << rule << " " << s << "\n";
    return s;
}

// Copies the vowel group at k, placing a border at every hiatus.
void vowel_group(const std::string& t, size_t& k, std::string& r, bool from_rules) {
    while (k < t.size() && nucleus(t[k])) {
        const char c = t[k], d = at(t, k + 1);
        if ((c == 'a' && (d == 'I' || d == 'U')) || (c == 'E' && d == 'I') || (c == 'O' && d == 'Y')) {
            r += c;
            r += d;
            k += 2;
            continue;
        }
        const bool after_nonsyllabic = r.size() >= 2 && r[r.size() - 2] == '<';
        if (!after_nonsyllabic && !r.empty() && in_set(kHiatusEnd, r.back()) && in_set(kHiatusStart, c)) {
            r += '|';
            KELVARA_TRACE << "INSERTED BOUNDARY BETWEEN NUCLEI\n";
            if (from_rules && c != '@') r += '?';
        }
        r += c;
        ++k;
    }
}

// Appends the symbol at k (a '<' with the non-vowel after it) to out.
void take_symbol(const std::string& t, size_t& k, std::string& out) {
    out += t[k];
    if (t[k] == '<' && k + 1 < t.size() && !nucleus(t[k + 1])) out += t[++k];
    ++k;
}

}  // namespace

std::string PTRA::syllabify(const std::string& transcription, bool from_rules) {
    KELVARA_TRACE << "Syllable Borders for " << transcription << "\n";
    const std::string t = changesounds(transcription);
    KELVARA_TRACE << "Syllable Borders after changesounds " << t << "\n";
    KELVARA_TRACE << "LEN " << t.size() << "\n";
    std::string r;
    size_t k = 0;
    if (!t.empty() && nucleus(t[0])) r += '?';
    while (k < t.size() && !nucleus(t[k])) {
        if (k == 0 && (t[0] == '\'' || t[0] == ',') && nucleus(at(t, 1))) {
            r += t[0];
            r += '?';
            ++k;
            continue;
        }
        take_symbol(t, k, r);
    }
    vowel_group(t, k, r, from_rules);
    std::string cluster;
    while (k < t.size()) {
        KELVARA_TRACE << "NOW " << t[k] << " i " << k << " BISHER " << r << " j " << r.size() << " SYL " << cluster
                     << " k " << cluster.size() << "\n";
        if (!nucleus(t[k])) {
            take_symbol(t, k, cluster);
            continue;
        }
        r += syllable_border(cluster);
        cluster.clear();
        vowel_group(t, k, r, from_rules);
    }
    r += cluster;
    r += '|';
    KELVARA_TRACE << "Syllable Borders Result " << r << "\n";
    return r;
}

std::string PTRA::accents(const std::string& t) {
    if (t.find('\'') != std::string::npos) return t;
    size_t bars = 0;
    for (char c : t) bars += c == '|';
    const size_t S = 1 + bars;
    KELVARA_TRACE << "In Accents " << S << " Syllables in " << t.size() << " Characters found\n";
    size_t v = 0;
    while (v < t.size() && !full_vowel(t[v])) ++v;
    if (v == t.size()) {
        v = 0;
        while (v < t.size() && !nucleus(t[v])) ++v;
        if (v == t.size()) return t;
    }
    auto syllable_start = [&t](size_t pos) {
        size_t b = t.rfind('|', pos);
        return b == std::string::npos ? 0 : b + 1;
    };
    const size_t primary = syllable_start(v);
    size_t secondary = std::string::npos;
    if (S > 3) {
        size_t seen = 0, p = 0;
        for (; p < t.size(); ++p)
            if (t[p] == '|' && ++seen == S / 2) break;
        size_t w = p;
        while (w < t.size() && !full_vowel(t[w])) ++w;
        if (w < t.size()) secondary = syllable_start(w);
    }
    std::string r = t;
    if (secondary != std::string::npos && secondary >= primary) {
        r.insert(secondary, 1, ',');
        r.insert(primary, 1, '\'');
    } else {
        if (secondary != std::string::npos) {
            r.insert(primary, 1, '\'');
            r.insert(secondary, 1, ',');
        } else {
            r.insert(primary, 1, '\'');
        }
    }
    KELVARA_TRACE << "Accents result " << r << "\n";
    return r;
}
