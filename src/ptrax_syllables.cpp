// Syllable borders and default stress of a transcription.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "diag.h"
#include "letters.h"
#include "ptrax.h"

namespace {

// A set of symbols as a table made when compiled: the border rules test
// every symbol of every new transcription.
struct SymbolSet {
    bool member[256] = {};
    constexpr explicit SymbolSet(const char* symbols) {
        for (; *symbols; ++symbols) member[static_cast<unsigned char>(*symbols)] = true;
    }
};

constexpr SymbolSet kNucleus("aEOIUIYa:eiouyYI@E=OU92~");
constexpr SymbolSet kHiatusStart("aEUOaeiouyYI@=92");
constexpr SymbolSet kHiatusEnd("IUIYa:eiouyYI@EOU92~");
constexpr SymbolSet kOnsetStart("?bdZghzj,'");
constexpr SymbolSet kSonorant("6rlmnN");
constexpr SymbolSet kConsonants("ptkbdgfsSCxvzZjhrlmnN");

inline bool in_set(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }
inline bool in_set(const SymbolSet& set, char c) { return set.member[static_cast<unsigned char>(c)]; }
inline bool nucleus(char c) { return in_set(kNucleus, c); }
inline bool full_vowel(char c) { return c != '@' && nucleus(c); }
inline char at(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }
inline bool is_spelled_vowel(char c) { return c != '\0' && std::strchr("aeiouy\xE4\xF6\xFC", c); }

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
    insert_border(s, s.size(), p);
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

bool is_nucleus(char c) { return nucleus(c); }

bool insert_border(std::string& buffer, size_t n, size_t p) {
    if (p > n || n > buffer.size()) return false;
    buffer.resize(n);
    buffer.insert(p, 1, '|');
    return true;
}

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

namespace {

bool ends_with_text(const std::string& s, std::string_view e) {
    // Most endings differ in their last letter.
    return s.size() >= e.size() && (e.empty() || s.back() == e.back()) &&
           s.compare(s.size() - e.size(), e.size(), e.data(), e.size()) == 0;
}

bool ends_with_text(const std::string& s, const char* e) { return ends_with_text(s, std::string_view(e)); }

const char* const kVowels = "aeiouyEIOUY29@";

// The position of the syllable's vowel, or npos; skips "<i"-style glides.
size_t nucleus_of(const std::string& syl) {
    for (size_t i = 0; i < syl.size(); ++i) {
        if (syl[i] == '<') {
            ++i;
            continue;
        }
        if (std::strchr(kVowels, syl[i])) return i;
    }
    return std::string::npos;
}

bool is_diphthong(const std::string& syl, size_t v) {
    if (v + 1 >= syl.size()) return false;
    const char a = syl[v], b = syl[v + 1];
    return (a == 'a' && (b == 'I' || b == 'U')) || (a == 'E' && b == 'I') || (a == 'O' && b == 'Y');
}

// The stressed syllable counted from the end by the weight of the last but
// one: heavy (long, a diphthong, closed, or a lax vowel that a doubled
// consonant of the spelling closes) it carries the stress, else the one
// before it does; a word of two syllables is stressed on the first.
// For two or more syllables.
int stress_by_weight(const std::vector<std::string>& syllables) {
    const size_t n = syllables.size();
    if (n < 3) return 1;
    const std::string& penult = syllables[n - 2];
    const size_t v = nucleus_of(penult);
    if (v == std::string::npos) return 2;
    const bool heavy = v + 1 < penult.size() || std::strchr("EIOUY9", penult[v]);
    return heavy ? 1 : 2;
}

}  // namespace

// A word beginning with an unstressed prefix is stressed on the syllable
// after it (ver'stehen, be'kommen).
static std::string prefix_accent(const std::string& t, const std::string& w, const LoanStress& loans) {
    const size_t first = t.find('|');
    if (first == std::string::npos || first + 1 >= t.size() || t.find('|', first + 1) == std::string::npos ||
        t.find('\'') != std::string::npos)
        return t;
    for (const LoanStress::Prefix& p : loans.prefixes)
        if (t.compare(0, p.syllable.size(), p.syllable) == 0 && w.compare(0, p.spelling.size(), p.spelling) == 0) {
            std::string out = t;
            const size_t comma = out.find(',');
            if (comma != std::string::npos) out.erase(comma, 1);
            out.insert(first + 1, 1, '\'');
            return out;
        }
    return t;
}

// Whether a native suffix follows the first syllable (Ewigkeit, Th\xFCringen,
// Losungswort, j\xFCdisch): the second vowel of the spelling is an i or u
// before g, ng, ch, sch.
static bool native_suffix_second(const std::string& w) {
    size_t j = w.find_first_not_of("aeiouy\xE4\xF6\xFC", w.find_first_of("aeiouy\xE4\xF6\xFC"));
    if (j != std::string::npos) j = w.find_first_of("aeiouy\xE4\xF6\xFC", j);
    if (j == std::string::npos || (w[j] != 'i' && w[j] != 'u')) return false;
    const std::string after = w.substr(j + 1, 3);
    const char next = at(after, 1);
    return (at(after, 0) == 'g' && !is_spelled_vowel(next) && !std::strchr("rln", next)) ||
           after.compare(0, 2, "ng") == 0 || after.compare(0, 2, "ch") == 0 ||
           (w[j] == 'i' && after.compare(0, 3, "sch") == 0);
}

// Whether a word of the shape of a loan keeps its stressed long first
// vowel: a native suffix right after it, or a Latin ending after a light
// second syllable of three ('Medikus, 'Monitum, 'Pegasos). `second` is the
// rules' second syllable.
static bool keeps_first_stress(const std::string& w, size_t bars, const std::string& second) {
    if (native_suffix_second(w)) return true;
    const size_t v = nucleus_of(second);
    // So does a second syllable with a diphthong before -er after it,
    // -ig, -heit, -end (Kalauer, jeweilig, Maﬂeinheit).
    const bool hiatus_er = ends_with_text(w, "auer") || ends_with_text(w, "eier") || ends_with_text(w, "euer");
    if (v != std::string::npos && is_diphthong(second, v) &&
        (hiatus_er || ends_with_text(w, "ig") || ends_with_text(w, "heit") || ends_with_text(w, "end")))
        return true;
    const bool light = v != std::string::npos && v + 1 == second.size() && std::strchr("aeiouy", second[v]);
    return bars == 3 && light && (ends_with_text(w, "us") || ends_with_text(w, "um") || ends_with_text(w, "os"));
}

// The tense vowel of the open syllable the default stress falls on is
// long ('Dia, 'Hybris); the rules leave such a vowel short where they
// expect the stress elsewhere.
static std::string open_stressed_length(const std::string& t, const std::string& w) {
    size_t start = 0;
    const size_t mark = t.find('\'');
    if (mark != std::string::npos) {
        start = mark + 1;
    } else {
        const size_t v = t.find_first_of("aeiouyEIOUY29");
        if (v == std::string::npos) return t;
        const size_t bar = t.rfind('|', v);
        start = bar == std::string::npos ? 0 : bar + 1;
    }
    const size_t end = t.find('|', start);
    if (end == std::string::npos) return t;
    const std::string syl = t.substr(start, end - start);
    const size_t v = nucleus_of(syl);
    if (v == std::string::npos || v + 1 != syl.size()) return t;
    // An a is long only where the spelling opens the first syllable: one
    // consonant letter, ph or th, and a vowel after it ('Paphos, 'Kasimir).
    bool open_a = false;
    if (syl[v] == 'a' && t.rfind('|', start) == std::string::npos) {
        const size_t a = w.find_first_of("aeiouy\xE4\xF6\xFC");
        if (a != std::string::npos && w[a] == 'a') {
            const size_t c = a + 1;
            const size_t len = (w.compare(c, 2, "ph") == 0 || w.compare(c, 2, "th") == 0) ? 2 : 1;
            open_a = c + len < w.size() && !is_spelled_vowel(w[c]) && is_spelled_vowel(w[c + len]) &&
                     !std::strchr("xhjwy", w[c]);
        }
    }
    if (!open_a && !std::strchr("eiouy2", syl[v])) return t;
    std::string out = t;
    out.insert(start + v + 1, 1, ':');
    return out;
}

// A long vowel in an open first syllable before a full vowel in a word of
// three or more syllables is short (Apotheker, Azeton, Balalaika): German
// words of that shape are loans, with the stress further on.
static std::string first_syllable_length(const std::string& t, const std::string& w, const LoanStress& loans) {
    // A length written in the spelling (Nahrung, Moos, Biene) stays, and so
    // does the long u of the prefix zu- (zustellen), not in the adverbs
    // stressed after it (zusammen, zumindest).
    if (w.compare(0, 2, "zu") == 0) {
        bool adverb = false;
        for (const std::string& a : loans.zu_adverbs) adverb = adverb || w.compare(0, a.size(), a) == 0;
        if (!adverb) return t;
    }
    const size_t letter = w.find_first_of("aeiouy\xE4\xF6\xFC");
    if (letter == std::string::npos || letter + 1 >= w.size() || w[letter + 1] == 'h' ||
        w[letter + 1] == w[letter] || (w[letter] == 'i' && w[letter + 1] == 'e'))
        return t;
    size_t bars = 0;
    for (char c : t) bars += c == '|';
    const size_t first = t.find('|');
    // Two syllables count when the last ends in a doubled consonant, ck or
    // tz of the spelling or has a long vowel: such words are loans stressed
    // there (Ra'batt, Ta'rock, La'kritz, To'pas, Po'grom).
    const size_t k = w.size();
    const size_t last = t.rfind('|', t.size() >= 2 ? t.size() - 2 : 0);
    // The -an words that come here are native or names (Stadtplan, Christian).
    const bool long_last = last != std::string::npos && t.find(':', last) != std::string::npos &&
                           !ends_with_text(w, "an");
    // So does a stop after l, n, r, k, s (Re'likt, Tu'mult, gro'tesk), not
    // the native -ort (Tatort) nor after a hiatus (Kiosk).
    bool stop_end = k >= 3 && std::strchr("kpt", w[k - 1]) && std::strchr("nlrks", w[k - 2]) &&
                    is_spelled_vowel(w[k - 3]) && !is_spelled_vowel(w[letter + 1]);
    for (const std::string& e : loans.native) stop_end = stop_end && !ends_with_text(w, e);
    const bool heavy_end = long_last ||
                           (k >= 2 && ((w[k - 1] == w[k - 2] && !std::strchr("aeiouy", w[k - 1])) ||
                                       (w[k - 2] == 'c' && w[k - 1] == 'k') || (w[k - 2] == 't' && w[k - 1] == 'z') ||
                                       stop_end));
    if (bars < (heavy_end ? 2u : 3u) || t.find('\'') != std::string::npos || first < 2 || t[first - 1] != ':')
        return t;
    const char v = t[first - 2];
    if (!std::strchr("aeiouy", v) || (first >= 3 && std::strchr(kVowels, t[first - 3]))) return t;
    const std::string second = t.substr(first + 1, t.find('|', first + 1) - first - 1);
    const size_t n = nucleus_of(second);
    if (n == std::string::npos || second[n] == '@' || keeps_first_stress(w, bars, second)) return t;
    std::string out = t;
    out.erase(first - 1, 1);
    if (bars == 2) out.insert(first, 1, '\'');  // the stress on the heavy last syllable
    return out;
}

// The unstressed last syllable of a foreign word in -on, -os, -ak is short
// ('Marathon, 'Albatros, 'Boson, 'Portulak); the native -los keeps its long o.
// Its -em and -es have a full e.
static std::string unstressed_last_syllable(const std::string& t, const std::string& w) {
    const size_t k = w.size();
    // A schwa before the last m of a word the rules read is a loan's e
    // ('Golem, 'Harem, 'Tandem), and so is one before s after a long vowel
    // (Archi'medes, Dia'betes, 'Hades); the native -em, -es end word forms,
    // which the lexicon reads.
    const size_t before_last = t.size() >= 2 ? t.rfind('|', t.size() - 2) : std::string::npos;
    const bool es = ends_with_text(w, "es") && ends_with_text(t, "@s|") && before_last != std::string::npos &&
                    before_last > 0 && t[before_last - 1] == ':';
    if (k >= 4 && (ends_with_text(w, "em") || es) && !std::strchr("aeiouy", w[k - 3]) &&
        (ends_with_text(t, "@m|") || es) && std::count(t.begin(), t.end(), '|') >= 2) {
        std::string out = t;
        out[out.size() - 3] = 'E';
        return out;
    }
    const bool on_os = k >= 4 && w[k - 2] == 'o' && (w[k - 1] == 'n' || w[k - 1] == 's') && !ends_with_text(w, "los");
    const bool ak = k >= 4 && w[k - 2] == 'a' && w[k - 1] == 'k';
    // So is an -am ('Bertram, 'Wigwam, 'Assam), not the suffix -sam, the
    // nouns Scham, Kram, Leichnam nor a stressed -fam, -lam (in'fam, Is'lam).
    const char before_am = k >= 4 ? w[k - 3] : 'a', second = k >= 4 ? w[k - 4] : 'a';
    const bool am = k >= 4 && ends_with_text(w, "am") && !std::strchr("aeiouy\xE4\xF6\xFC" "fl", before_am) &&
                    !(before_am == 's' && second != 's') && !(before_am == 'h' && second == 'c') &&
                    !(before_am == 'n' && second != 'n') && !(before_am == 'r' && second == 'k');
    if ((!on_os && !ak && !am) || std::strchr("aeiouy", w[k - 3])) return t;
    if (!ends_with_text(t, "o:n|") && !ends_with_text(t, "o:s|") && !ends_with_text(t, "a:k|") &&
        !ends_with_text(t, "a:m|"))
        return t;
    const size_t last = t.rfind('|', t.size() - 2);
    if (last == std::string::npos) return t;
    // Stressed where the mark is, else on the first full vowel, as the accents place it.
    // The -ak of a loan is short under the stress too (Ta'bak, Ko'sak).
    const size_t mark = t.find('\'');
    if (mark != std::string::npos && mark > last && !ak) return t;
    if (mark == std::string::npos) {
        const size_t v = t.find_first_of("aeiouyEIOUY29");
        if (v == std::string::npos || v > last) return t;
    }
    std::string out = t;
    out.replace(out.size() - 4, 2, ak || am ? "a" : "O");
    return out;
}

namespace {

bool begins_with_any(const std::string& w, const std::vector<std::string>& beginnings) {
    for (const std::string& b : beginnings)
        if (w.compare(0, b.size(), b) == 0) return true;
    return false;
}

bool ends_with_any(const std::string& w, const std::vector<std::string>& endings) {
    for (const std::string& e : endings)
        if (ends_with_text(w, e)) return true;
    return false;
}

// The stressed syllable counted from the end (-1: none) and the length of
// the ending that decides it.
struct StressedEnding {
    int from_end = -1;
    size_t longest = 0;
};

StressedEnding stressed_ending(const std::string& w, const std::string& t, const LoanStress& loans) {
    StressedEnding e;
    for (const LoanStress::Ending& ending : loans.stressed)
        if (ending.spelling.size() > e.longest && ends_with_text(w, ending.spelling)) {
            e.longest = ending.spelling.size();
            e.from_end = ending.from_end;
        }
    // -ik is stressed where the rules made the i long (Mu'sik, Poli'tik),
    // else before it (\xC4s'thetik, Ro'mantik).
    if (e.longest == 2 && ends_with_text(w, "ik") && t.size() >= 5 && t.compare(t.size() - 4, 4, "i:k|") == 0)
        e.from_end = 0;
    // -ier is stressed before it where the rules made it a glide and schwa
    // (Prole'tarier), on it where they made it long (Pa'pier).
    if (e.longest == 3 && ends_with_text(w, "ier") && ends_with_text(t, "<i@r|")) e.from_end = 1;

    // -em is stressed where the rules made its e long (Le'xem, Pro'blem);
    // a longer word may be a compound of such a noun (Erziehungsproblem).
    if (e.longest == 0 && ends_with_text(w, "em") && t.size() >= 5 && std::count(t.begin(), t.end(), '|') == 2 &&
        t.compare(t.size() - 4, 4, "e:m|") == 0) {
        e.from_end = 0;
        e.longest = 2;
    }
    // -age is stressed where the rules read it French (Bla'mage), not in
    // native words (Aussage).
    if (ends_with_text(w, "age") && t.size() >= 4 && t.compare(t.size() - 4, 4, "|Z@|") == 0) {
        e.from_end = 1;
        e.longest = 3;
    }
    if (ends_with_any(w, loans.native)) e.from_end = -1;
    // An -in after an umlaut is the feminine one (Rum\xE4nin, S\xE4chsin).
    if (e.longest == 2 && ends_with_text(w, "in") && w.find_first_of("\xE4\xF6\xFC") != std::string::npos)
        e.from_end = -1;
    // The feminine of such an -ier is stressed like it, not like the native
    // -erin (Indo'nesierin).
    if (ends_with_text(w, "ierin") && ends_with_text(t, "<i@|rIn|")) {
        e.from_end = 2;
        e.longest = 5;
    }
    return e;
}

// A native ending with its own stress (B\xE4cke'rei) moves the stress onto
// the last syllable and leaves the sounds before it as they are; none when
// the word has no such ending or a stress already.
std::optional<std::string> native_stressed_ending(const std::string& t, const std::string& w, const LoanStress& loans) {
    if (!ends_with_any(w, loans.native_stressed) || t.find('\'') != std::string::npos) return std::nullopt;
    const size_t last = t.rfind('|', t.size() >= 2 ? t.size() - 2 : 0);
    if (last == std::string::npos) return t;
    std::string out = t;
    const size_t comma = out.find(',');
    if (comma != std::string::npos) out.erase(comma, 1);
    out.insert(out.rfind('|', out.size() - 2) + 1, 1, '\'');
    return out;
}

// The syllables of a syllabified transcription, without their stress marks.
std::vector<std::string> unmarked_syllables(const std::string& t) {
    std::vector<std::string> syllables;
    for (size_t start = 0; start < t.size();) {
        size_t bar = t.find('|', start);
        if (bar == std::string::npos) bar = t.size() - 1;
        std::string syl = t.substr(start, bar - start);
        syl.erase(std::remove(syl.begin(), syl.end(), '\''), syl.end());
        syl.erase(std::remove(syl.begin(), syl.end(), ','), syl.end());
        syllables.push_back(syl);
        start = bar + 1;
    }
    return syllables;
}

// A schwa of the rules in the stressed syllable becomes the loan's full e
// where the ending asks for one; false when the syllable keeps no full vowel.
bool full_stressed_vowel(std::vector<std::string>& syllables, int stressed, int from_end, const std::string& w,
                         const LoanStress& loans) {
    std::string& s = syllables[stressed];
    const size_t v = nucleus_of(s);
    if (v == std::string::npos) return false;
    if (s[v] != '@') return true;
    // -et and -ogen are stressed e: (Pla'net, karzino'gen); other
    // endings need a full vowel from the rules.
    // An open syllable before -ien or a final -a is stressed e: as
    // well (Tu'nesien, Can'dela).
    const bool et_ogen = from_end == 0 && (ends_with_text(w, "et") || ends_with_text(w, "ogen"));
    const bool ien_a = (ends_with_text(w, "ien") || ends_with_text(w, "a")) && from_end == 1 && v + 1 == s.size();
    // Before the Latin and Greek endings a schwa in the stressed
    // syllable is the loan's full e, long when open (Nobe'lium,
    // \xC4s'thetik), short before a consonant (Kom'pendium, Lau'rentius).
    const bool latin = ends_with_any(w, loans.full_e);
    // A schwa closed by n before t, d, s, z is the loan's -ent-, -end-,
    // -ens-, -enz- whatever the ending (kon'zentrisch, Porta'mento).
    const int n = static_cast<int>(syllables.size());
    const bool ent = stressed + 1 < n && s.compare(v, std::string::npos, "@n") == 0 &&
                     std::strchr("tdsz", syllables[stressed + 1][0]);
    // A closed schwa syllable stressed by the ending is the loan's E
    // (Uni'versum, In'ferno, Mi'nerva); not where a native part follows
    // with its diphthong (Pˆkelfleisch, Namensraum) or a diphthong comes
    // before it (gefeiert).
    const bool open = v + 1 == s.size();
    bool closed_loan = !open && v > 0;
    for (int k = std::max(stressed - 1, 0); closed_loan && k < n; ++k) {
        const size_t kv = nucleus_of(syllables[k]);
        closed_loan = k == stressed || kv == std::string::npos || !is_diphthong(syllables[k], kv);
    }
    if (!et_ogen && !ien_a && !latin && !ent && !closed_loan) return false;
    s.replace(v, 1, et_ogen || ien_a || open ? "e:" : "E");
    return true;
}

// A doubled consonant or ck, tz right before the ending keeps the stressed
// vowel short (nor'mannisch, Ro'sette); only where the stressed vowel stands
// before the ending: the a of Defibril'lator is the ending's own.
bool doubled_before_ending(const std::string& w, size_t longest, int from_end) {
    size_t ending_vowels = 0;
    for (size_t k = w.size() - longest; k < w.size(); ++k)
        ending_vowels += is_spelled_vowel(w[k]) && (k == w.size() - longest || !is_spelled_vowel(w[k - 1]));
    if (from_end < 1 || w.size() < longest + 2 || ending_vowels > static_cast<size_t>(from_end)) return false;
    const char a = w[w.size() - longest - 2], b = w[w.size() - longest - 1];
    return (a == b && !std::strchr("aeiouy", a)) || (a == 'c' && b == 'k') || (a == 't' && b == 'z');
}

// Per syllable, what the spelling says of its vowel group: before a doubled
// consonant, and long by its spelling (Stahl, Saal, Spiel: ah, aa, ie; a
// native first part keeps its length before the loan stress,
// Stahlindustrie). Known only where the spelling has one vowel group per
// syllable; else all false.
struct SpelledVowels {
    std::vector<bool> before_double, spelled_long;
};

SpelledVowels spelled_vowels(const std::string& w, size_t syllables) {
    SpelledVowels sv;
    for (size_t i = 0; i < w.size();) {
        if (!is_spelled_vowel(w[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < w.size() && is_spelled_vowel(w[i])) ++i;
        sv.before_double.push_back(i + 1 < w.size() && w[i] == w[i + 1]);
        const bool vowel_h = i + 1 < w.size() && w[i] == 'h' && !is_spelled_vowel(w[i + 1]);
        const bool pair = i - start == 2 && (w[start] == w[start + 1] || (w[start] == 'i' && w[start + 1] == 'e'));
        sv.spelled_long.push_back(vowel_h || pair);
    }
    if (sv.before_double.size() != syllables) {
        sv.before_double.assign(syllables, false);
        sv.spelled_long.assign(syllables, false);
    }
    return sv;
}

// Before the stress: short, and tense when the syllable is open.
void before_the_stress(std::vector<std::string>& syllables, int k, int stressed, const SpelledVowels& sv,
                       const std::string& w, const LoanStress& loans) {
    std::string& s = syllables[k];
    const size_t v = nucleus_of(s);
    const bool is_long = v + 1 < s.size() && s[v + 1] == ':';
    const bool open = v + (is_long ? 2 : 1) >= s.size();
    // A native first part ending in -el, -en, -es keeps its long vowel
    // (Nagelbett, Kabelkanal, Stra\xDFenrondell).
    bool before_joint = false;
    if (k + 1 < stressed) {
        const std::string& next = syllables[k + 1];
        const size_t nv = nucleus_of(next);
        before_joint = nv != std::string::npos && next[nv] == '@' && nv + 1 < next.size() && next[nv + 1] != 'r' &&
                       !(next[nv + 1] == 'n' && std::strchr("tdsz", syllables[k + 2][0]));
    }
    // So does the -ions- of a first part (Religionsphilosophie).
    const bool ions = s.size() >= 4 && s.compare(s.size() - 4, 4, "o:ns") == 0;
    const bool closed_long = is_long && !open && k > 0;
    if (is_long && !sv.spelled_long[k] && !before_joint && !ions && !closed_long) s.erase(v + 1, 1);
    // The schwa of French -erie stays (Gale'rie, Artille'rie), and so does
    // one before a French nasal vowel (Engage'ment).
    const bool erie = k == stressed - 1 && open &&
                      (ends_with_text(w, "erie") || syllables[stressed].find('~') != std::string::npos);
    // The -en-, -er-, -el-, -es- of a native first part stays a schwa
    // (Kohlenhydrat, Wasserkur, Nagelbett, Lebensqualit\xE4t); -en- before
    // t, d, s, z is the loan's -ent-, -end-, -ens-, -enz- (Konzentration),
    // -es- before z the loan's -esz- (Fluores'zenz),
    // and -er- after a short open syllable or a Latin prefix the loan's
    // (reservieren, konvertieren).
    bool en_joint = k > 0 && !open && s[v] == '@' &&
                    !(s.compare(v, std::string::npos, "@n") == 0 && std::strchr("tdsz", syllables[k + 1][0])) &&
                    !(s.compare(v, std::string::npos, "@s") == 0 && syllables[k + 1].compare(0, 2, "ts") == 0);
    if (en_joint && s.compare(v, std::string::npos, "@r") == 0) {
        const std::string& prev = syllables[k - 1];
        const size_t pv = nucleus_of(prev);
        const bool short_open = pv != std::string::npos && pv + 1 == prev.size() && !sv.before_double[k - 1];
        const bool latin_prefix = k == 1 && begins_with_any(w, loans.latin_prefixes);
        if (short_open || latin_prefix) en_joint = false;
    }
    // The prefixes ge-, be- after a closed syllable or a diphthong stay
    // a schwa (Schutzgebiet, Weinbaugebiet); not in loans (vegetarisch).
    bool inner_prefix = false;
    if ((s == "g@" || s == "b@") && k > 0) {
        const std::string& prev = syllables[k - 1];
        const size_t pv = nucleus_of(prev);
        inner_prefix = pv != std::string::npos && (pv + 1 < prev.size() || is_diphthong(prev, pv));
    }
    // The schwa of a native prefix right before the stress (ge'bieren; not
    // Benevo'lenz), and the -er of inter-, hyper-, super- before the stress,
    // stay (Inter'vention).
    const bool native_prefix = k == 0 && stressed == 1 && begins_with_any(w, loans.schwa_prefixes);
    const bool er_prefix = k == 1 && begins_with_any(w, loans.er_prefixes);
    if (s[v] == '@' && !native_prefix && !er_prefix && !erie && !en_joint && !inner_prefix) s[v] = open ? 'e' : 'E';
    if (open && !sv.before_double[k]) {
        static const char lax[] = "IOUY", tense[] = "iouy";
        if (const char* p = std::strchr(lax, s[v])) s[v] = tense[p - lax];
    }
}

// The stressed vowel: long where the ending or an open syllable makes it so.
void the_stressed_vowel(std::string& s, bool last, bool doubled_before, bool before_double, const std::string& w,
                        const LoanStress& loans) {
    const size_t v = nucleus_of(s);
    const bool is_long = v + 1 < s.size() && s[v + 1] == ':';
    const bool open = v + (is_long ? 2 : 1) >= s.size();
    if (!open && !is_long && s[v] == 'I' && last) {
        if (ends_with_any(w, loans.long_i)) {
            s[v] = 'i';
            s.insert(v + 1, 1, ':');
        }
    } else if (!open && !is_long && last &&
               ((s[v] == 'a' && (ends_with_text(w, "ar") || ends_with_text(w, "al"))) ||
                (s[v] == 'U' && ends_with_text(w, "ur")))) {
        // Na'tur, Kommen'tar, Sig'nal: the stressed vowel before r or l is long.
        s[v] = s[v] == 'U' ? 'u' : 'a';
        s.insert(v + 1, 1, ':');
    } else if (open && !is_long && !doubled_before) {
        // The stressed tense vowel of an open syllable is long; a lax one
        // stands before a double consonant of the spelling (Ro'sette); the
        // open E of an \xE4 is long too (Ru'm\xE4nien).
        static const char short_vowels[] = "aeiouy2E", long_vowels[] = "aeiouy2E";
        const char* p = std::strchr(short_vowels, s[v]);
        if (p && !(s[v] == 'E' && (before_double || ends_with_text(w, "ette") || ends_with_text(w, "etten")))) {
            s[v] = long_vowels[p - short_vowels];
            s.insert(v + 1, 1, ':');
        }
    }
}

// Letters that mark a word as foreign: y, ph, an initial rh, c before a,
// o, u, and a th that is no joint (Gotthelf, Wahrheit, enthalten).
bool foreign_spelling(const std::string& w) {
    if (w.find('y') != std::string::npos || w.find("ph") != std::string::npos || w.compare(0, 2, "rh") == 0)
        return true;
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (w[i] == 'c' && std::strchr("aou", w[i + 1])) return true;
        const bool th = w[i] == 't' && w[i + 1] == 'h' &&
                        (i == 0 || is_spelled_vowel(w[i - 1]) || w[i - 1] == 'n' || w[i - 1] == 'r');
        if (th && w.compare(i + 1, 3, "hei") != 0 && w.compare(0, 4, "enth") != 0) return true;
    }
    return false;
}

// A word of three or more syllables spelled as a foreign one, without a
// stressed ending, is stressed on a heavy last syllable (Aldehyd,
// Sarkophag, Erythrozyt), else on the one before it (Isotherme, Papyrus);
// none for native endings, the English -y and the Latin -us, -os, -um,
// which go by the first syllable's rules.
int foreign_stress(const std::string& t, const std::string& w, const LoanStress& loans) {
    if (std::count(t.begin(), t.end(), '|') < 3 || t.find('\'') != std::string::npos || !foreign_spelling(w) ||
        ends_with_any(w, loans.native) || native_suffix_second(w))
        return -1;
    for (const char* e : {"y", "us", "os", "um"})
        if (ends_with_text(w, e)) return -1;
    const std::vector<std::string> syllables = unmarked_syllables(t);
    const std::string& last = syllables.back();
    const size_t v = nucleus_of(last);
    const bool heavy = v != std::string::npos && last[v] != '@' && (at(last, v + 1) == ':' || last.size() >= v + 3);
    // A long -em is a noun's that may end a compound (Immunsystem).
    if (heavy && ends_with_text(w, "em")) return -1;
    return heavy ? 0 : 1;
}

}  // namespace

std::string PTRA::loan_accents(const std::string& t, const std::string& word, const LoanStress& loans) {
    const std::string w = lower_case(word);
    StressedEnding ending = stressed_ending(w, t, loans);
    if (std::optional<std::string> native = native_stressed_ending(t, w, loans)) return *native;
    if (ending.from_end < 0) ending.from_end = foreign_stress(t, w, loans);
    if (ending.from_end < 0)
        return unstressed_last_syllable(
            first_syllable_length(open_stressed_length(prefix_accent(t, w, loans), w), w, loans), w);

    std::vector<std::string> syllables = unmarked_syllables(t);
    const int n = static_cast<int>(syllables.size());
    const bool by_weight = ending.from_end == LoanStress::kLatin;
    if (by_weight) {
        if (n < 2) return t;
        ending.from_end = stress_by_weight(syllables);
    }
    const int from_end = ending.from_end;
    const int stressed = n - 1 - from_end;
    // The first syllable stressed (Chemiker, Datum) takes the default
    // stress, with the length of its open tense vowel; an unstressed last
    // -on stays short ('Lexikon).
    if (stressed == 0 && !by_weight) return unstressed_last_syllable(open_stressed_length(t, w), w);
    if (stressed < (by_weight ? 0 : 1)) return t;
    if (!full_stressed_vowel(syllables, stressed, from_end, w, loans)) return t;
    // A diphthong just before one of the i endings marks a native compound
    // (Baustil, Feierabendzeit), not a loan.
    if (from_end == 0 && ends_with_any(w, loans.long_i)) {
        const std::string& before = syllables[stressed - 1];
        const size_t v = nucleus_of(before);
        if (v != std::string::npos && is_diphthong(before, v)) return t;
    }
    const bool doubled = doubled_before_ending(w, ending.longest, from_end);
    const SpelledVowels sv = spelled_vowels(w, syllables.size());
    for (int k = 0; k <= stressed; ++k) {
        const size_t v = nucleus_of(syllables[k]);
        if (v == std::string::npos || is_diphthong(syllables[k], v)) continue;
        if (k < stressed)
            before_the_stress(syllables, k, stressed, sv, w, loans);
        else
            the_stressed_vowel(syllables[k], k == n - 1, doubled, sv.before_double[k], w, loans);
    }
    // The unstressed Greek -on after the stress is short ('Epsilon, 'Boson),
    // and so is the -as of a name in -ias (To'bias, E'lias).
    if (stressed < n - 1) {
        std::string& last = syllables[n - 1];
        const size_t v = nucleus_of(last);
        const bool long_vowel = v != std::string::npos && v + 1 < last.size() && last[v + 1] == ':';
        if (long_vowel && by_weight && last[v] == 'o') last.replace(v, 2, "O");
        if (long_vowel && last[v] == 'a' && ends_with_text(w, "ias")) last.erase(v + 1, 1);
    }
    std::string out;
    for (int k = 0; k < n; ++k) out += (k == stressed ? "'" : "") + syllables[k] + "|";
    return out;
}
