/*
 * Reads a word module's input lines into a reusable list of Word elements: transcription plus
 * three-letter class tag, punctuation lines, and "{...}" command lines. add_line interprets each
 * line and carries emphasis, pending prominence and question-word state from one line to the next.
 * mark_words then runs six passes in a fixed order, and each pass relies on phrase types set by
 * those before it; together they assign phrase types, prominence, accents and boundary strengths.
 * The result goes to a Syllablelist in one of two ways. annotate_syllables writes "[n]"
 * prominences into the text and to_syllablelist reads them back, or syllables_to builds the
 * entries straight from the transcription. word_module picks the first way only when the text is
 * also written out.
 */
#include "mposttra.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "diag.h"
#include "sentence_lists.h"
#include "text_lines.h"
#include "wrdclass.h"

using namespace phrase;
using namespace sentence;

namespace {

// The rules below know every class but the reflexive and the compound part;
// those, like unknown tags, count as any class.
constexpr int ANY = WCL_ANY;

// These five classes count as verbs for the prominence and phrase-type rules.
bool is_verb(int c) { return c == VRB || c == VEM || c == VEH || c == VES || c == VEW; }

int command_value(const std::string& line, const char* prefix, int low, int high) {
    return bounded_value(prefix, line.c_str() + std::strlen(prefix), low, high);
}

// The syllabifier rewrites '=' and '6' ("=6" to "@r", "=n" to "@n", '6' to
// 'r'); question words are compared in that normal form so that the forms
// the lexicon hands over are recognised.
std::string syllabified_form(std::string_view t) {
    // '=' before '6' becomes "@r", and before l, n, m or N it becomes '@' while that letter
    // follows unchanged; any other '=' is dropped. So "vo|'ry:|b=6|" gives "vo|'ry:|b@r|" and
    // "'vE|s=n|" gives "'vE|s@n|".
    std::string r;
    r.reserve(t.size() + 2);
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '=') {
            if (i + 1 < t.size()) {
                char x = t[i + 1];
                if (x == '6') {
                    r += "@r";
                    ++i;
                } else if (x == 'l' || x == 'n' || x == 'm' || x == 'N') {
                    r += '@';
                }
            }
        } else if (c == '6') {
            r += 'r';
        } else {
            r += c;
        }
    }
    return r;
}

// Converted once, on first use in is_question_word, into the same form as the transcriptions they
// are compared with.
const char* const kQuestionWords[] = {
    "'vEl|C=6|", "'vEl|C@s|", "'vEl|C@|", "'vi:|fi:l|", "'vi:|", "'vo:|", "'ve:6|", "'van|",
    "'vas|", "'ve:m|", "'ve:n|", "'vE|s=n|", "va|'rUm|", "vEs|'halp|", "vi|'zo:|", "vo|'dUrC|",
    "vo|'mIt|", "vo|'fy:6|", "vo|'ge:|g=N|", "vo|'he:6|", "vo|'hIn|", "vo|'ran|", "vo|'raUf|", "vo|'raUs|",
    "vo|'raIn|", "vo|'rIn|", "vo|'ry:|b=6|", "vo|'rUm|", "vo|'fOn|", "vo|'fo:=6|", "vo|'tsu:|",
};

}  // namespace

const char* phrase_type_name(int type) {
    static const char* const names[] = {"PP", "VP", "NP", "VI", "TNP", "TPP", "TVP",
                                        "TVI", "satzende", "teilsatzende", "emphase", "invalid",
                                        "Unknowne", "Errore"};
    // Out-of-range values fall back to the last name instead of indexing past the array.
    return type >= 0 && type <= Errore ? names[type] : "Errore";
}

const char* sentence_type_name(int type) {
    static const char* const names[] = {"aussage", "befehl", "wfrage", "efrage", "garnix"};
    return type >= 0 && type <= garnix ? names[type] : "garnix";
}

// The slot is (t0*961 + t1*31 + t2) mod 256, with linear probing on collisions. "NOM" gives 78*961
// + 79*31 + 77 = 77484, and 77484 mod 256 = 172. The table is built once, on the first call.
int word_class_number(const char* tag) {
    if (!tag) return ANY;
    // Asked for every word: the tags are found as three bytes in a table by
    // a hash of them (the first class of a tag in it), not by a walk.
    struct Slot {
        char tag[3] = {};
        int number = -1;  // -1: an empty slot
    };
    constexpr size_t kSlots = 256;  // far more than the classes
    auto slot_of = [](const char* t) {
        return (static_cast<size_t>(static_cast<unsigned char>(t[0])) * 961 +
                static_cast<size_t>(static_cast<unsigned char>(t[1])) * 31 + static_cast<unsigned char>(t[2])) %
               kSlots;
    };
    static const std::array<Slot, kSlots> table = [&] {
        std::array<Slot, kSlots> t{};
        for (int i = 0; i < WCL_COUNT; ++i) {
            const std::string name = wcl2str(static_cast<TWordClass>(i));
            // Only names of exactly three characters are entered; any other class cannot be found
            // and yields ANY.
            if (name.size() != 3) continue;
            size_t at = slot_of(name.data());
            while (t[at].number >= 0 && std::memcmp(t[at].tag, name.data(), 3) != 0) at = (at + 1) % kSlots;
            if (t[at].number >= 0) continue;  // the first class of the tag stays
            std::memcpy(t[at].tag, name.data(), 3);
            t[at].number = i;
        }
        return t;
    }();
    // A tag shorter than three characters is ANY; a longer one is looked up by its first three
    // bytes only.
    if (strnlen(tag, 3) != 3) return ANY;
    for (size_t at = slot_of(tag); table[at].number >= 0; at = (at + 1) % kSlots) {
        const Slot& s = table[at];
        if (s.tag[0] != tag[0] || s.tag[1] != tag[1] || s.tag[2] != tag[2]) continue;
        return s.number == RFW || s.number == KMP ? ANY : s.number;
    }
    return ANY;
}

// Syllables are counted by their closing '|', so "'vi:|fi:l|" has 2.
int count_syllables(const std::string& text) {
    int n = 0;
    for (char c : text)
        if (c == '|') ++n;
    return n;
}

int is_question_word(std::string_view transcription) {
    // The question words in the form they are compared in, made once.
    static const std::unordered_set<std::string> forms = [] {
        std::unordered_set<std::string> f;
        for (const char* q : kQuestionWords) f.insert(syllabified_form(q));
        return f;
    }();
    // Every question word has a 'v', which the normal form keeps.
    if (transcription.find('v') == std::string_view::npos) return 0;
    return forms.count(syllabified_form(transcription)) ? 1 : 0;
}

namespace {

// The prominence of one syllable (without its stress marks) in a word of
// the given prominence.
int syllable_prominence_value(std::string_view syl, int length, int word_prominence, char stress) {
    // One walk over the syllable for its diphthong, schwa and length mark.
    bool diphthong = false, schwa = false, long_mark = false;
    // A diphthong is one of aU, aI, EI or OY anywhere in the syllable.
    for (size_t i = 0; i < syl.size(); ++i) {
        const char c = syl[i];
        if (c == '@') schwa = true;
        else if (c == ':') long_mark = true;
        if (i + 1 < syl.size()) {
            const char d = syl[i + 1];
            if ((c == 'a' && (d == 'U' || d == 'I')) || (c == 'E' && d == 'I') || (c == 'O' && d == 'Y'))
                diphthong = true;
        }
    }
    // The weight is 1 for a diphthong, else 4 for a schwa, else 2; a diphthong wins over a schwa
    // in the same syllable.
    const int w = diphthong ? 1 : schwa ? 4 : 2;
    int L = length;
    if (w == 1 || long_mark) L -= 1;
    // The cast truncates towards zero. Take "fi:l" (length 4, long mark) in a word of prominence
    // 25: L = 3 and w = 2, so (0.09 + 0.4 - 0.16) * 25 = 8.25, which gives 8. A primary stress
    // gives 25 instead and a secondary stress 8 + 2 = 10.
    int g = static_cast<int>((0.03 * L + 0.4 - 0.08 * w) * word_prominence);
    int n = g;
    if (stress == '\'')
        n = word_prominence;
    else if (stress == ',')
        n = g + 2;
    return n;
}

void append_decimal(std::string& s, int n) {
    char digits[16];
    // Sixteen characters hold any int with its sign.
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    s.append(digits, end);
}

// Calls f(syllable, stress) for each syllable of a word's transcription:
// the text before each '|', stress marks taken out.
template <typename F>
void for_each_syllable(const std::string& text, std::string& syllable, F&& f) {
    // Text after the last '|' is never reported. A later stress mark in the same syllable replaces
    // an earlier one, and the caller's buffer is reused for every syllable.
    syllable.clear();
    char stress = 0;
    for (char c : text) {
        if (c == '\'' || c == ',') {
            stress = c;
        } else if (c == '|') {
            f(syllable, stress);
            syllable.clear();
            stress = 0;
        } else {
            syllable += c;
        }
    }
}

}  // namespace

// The syllable is cut to length and "[n]" is appended; the new size is returned. "fi:l" at word
// prominence 25 becomes "fi:l[8]", size 7.
int syllable_prominence(std::string& syllable, int length, int word_prominence, char stress) {
    const int n = syllable_prominence_value(std::string_view(syllable).substr(0, static_cast<size_t>(length)), length,
                                            word_prominence, stress);
    syllable.resize(static_cast<size_t>(length));
    syllable += '[';
    append_decimal(syllable, n);
    syllable += ']';
    return static_cast<int>(syllable.size());
}

// ---------------------------------------------------------------- Wordlist

Wordlist::Wordlist() {
    dflt.marker = 127;
    dflt.phrase_type = Errore;
    dflt.tag = "";
}

Wordlist::Wordlist(const std::vector<std::string>& lines) : Wordlist(lines.data(), lines.size()) {}

Wordlist::Wordlist(const std::string* lines, size_t count) : Wordlist() { refill(lines, count); }

void Wordlist::refill(const std::string* lines, size_t count) {
    clear();
    // Resetting cur makes current() return null, as it does for a new list.
    cur = head;  // as in a new list
    // Reset for every sentence because a "{BoundaryStrength:" command changes it for the list it
    // appears in.
    MIN_BORDER = 2;
    // This state lives for one refill, so an "{Emphasis:on}" never carries over into the next
    // sentence.
    bool emphasis = false, question_word = false;
    int pending_prominence = -1, pending_change = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string& line = lines[i];
        // Over-long lines are reported and skipped; the rest of the sentence is still read.
        if (line.size() > kWordLineMaxLength) {
            syndata_error("word_module", "line too long, skipped", kErrorSkipped);
            continue;
        }
        add_line(line, emphasis, pending_prominence, pending_change, question_word, false);
    }
}

Wordlist::Wordlist(FILE* in) : Wordlist() {
    bool emphasis = false, question_word = false;
    int pending_prominence = -1, pending_change = 0;
    std::string line;
    bool too_long = false;
    // The limit of one past the maximum lets read_text_line flag an over-long line; a null stream
    // reads nothing.
    while (in && read_text_line(in, line, kWordLineMaxLength + 1, too_long)) {
        // The line end is stripped before the length test, so it does not count towards the limit.
        strip_line_end(line);
        if (too_long || line.size() > kWordLineMaxLength) {
            syndata_error("word_module", "line too long, skipped", kErrorSkipped);
            continue;
        }
        add_line(line, emphasis, pending_prominence, pending_change, question_word, true);
    }
}

Wordlist::~Wordlist() = default;

// A new element at the end, filled in place; a reused node is reset first.
Word& Wordlist::new_word() {
    // Every field is reset because new_node may hand back a node that already held an earlier
    // word.
    Node* n = new_node();
    Word& w = n->value;
    w.text.clear();
    w.tag.clear();
    w.marker = 0;
    w.phrase_type = Unknowne;
    w.sentence_type = garnix;
    w.word_class = ANY;
    w.boundary = 0;
    w.prominence = -1;
    w.accent = '-';
    w.prominence_change = 0;
    w.command = false;
    link(n);
    return w;
}

// Commands get the tag "COM", prominence 0 and phrase type invalid, which class_at and
// default_prominence's neighbour list skip.
Word& Wordlist::add_command(std::string_view text) {
    Word& w = new_word();
    w.text.assign(text.data(), text.size());
    w.tag = "COM";
    w.command = true;
    w.phrase_type = invalid;
    w.prominence = 0;
    return w;
}

void Wordlist::add_line(const std::string& line, bool& emphasis, int& pending_prominence, int& pending_change,
                        bool& question_word, bool from_file) {
    // The first blank separates transcription from tag; with no blank, the whole line is tested as
    // a question word.
    const size_t blank = line.find(' ');
    if (is_question_word(std::string_view(line).substr(0, blank))) question_word = true;

    // One to three characters starting with ". ; ! ?": ';' ends a clause on the last element, the
    // others end the sentence. '?' gives wfrage only after a question word in lines not read from
    // a file, otherwise efrage.
    if (!line.empty() && line.size() <= 3 && std::strchr(".;!?", line[0])) {
        if (line[0] == ';') {
            mark_last(teilsatzende);
        } else {
            mark_last(satzende);
            set_sentence_type(line[0] == '.'   ? aussage
                              : line[0] == '!' ? befehl
                              : question_word && !from_file ? wfrage
                                                            : efrage);
        }
    } else if (!line.empty() && line[0] == '{') {
        // The command element is added before it is interpreted, so it keeps its place among the
        // words in every output.
        add_command(line);
        if (from_file && starts_with(line, "{Emphasis:")) {
            // a file's words keep their own prominence
        } else if (starts_with(line, "{Emphasis:on}")) {
            emphasis = true;
        } else if (starts_with(line, "{Emphasis:off}")) {
            emphasis = false;
        } else if (starts_with(line, "{WordProminence:")) {
            // A pending prominence or change applies to the next word only and is consumed there.
            pending_prominence = command_value(line, "{WordProminence:", 0, kMaxProminence);
        } else if (starts_with(line, "{ChangeWordProminence:")) {
            pending_change = command_value(line, "{ChangeWordProminence:", -kMaxProminence, kMaxProminence);
        } else if (starts_with(line, "{BoundaryStrength:")) {
            // MIN_BORDER is read only at hand-off and output, so this value applies to the whole
            // list, including words read earlier.
            MIN_BORDER = command_value(line, "{BoundaryStrength:", 0, kMaxBoundaryStrength);
        }
    } else if (blank != std::string::npos) {
        // The tag is at most three characters taken after the blank.
        const std::string_view tag = std::string_view(line).substr(blank + 1, 3);
        // A "##" anywhere in the line sets the marker, which later selects "##" as the word start.
        const bool spoken_mark = line.find("##") != std::string::npos;
        // Words not read from a file and without "##" are preceded by a "{WordClass:TAG}" command
        // element.
        if (!spoken_mark && !from_file) {
            // "{WordClass:" + tag + "}", put together in the element itself.
            std::string& text = add_command("{WordClass:").text;
            text.append(tag.data(), tag.size());
            text += '}';
        }
        Word& w = new_word();
        w.text.assign(line, 0, blank);
        w.tag.assign(tag.data(), tag.size());
        w.marker = spoken_mark ? 1 : 0;
        // -1 means the rule value from default_prominence is used instead.
        w.prominence = pending_prominence;
        if (pending_prominence >= 0) pending_prominence = -1;
        // Emphasis replaces any pending change with +20; the pending change is cleared either way.
        w.prominence_change = emphasis ? 20 : pending_change;
        pending_change = 0;
        w.word_class = word_class_number(w.tag.c_str());
    }
}

Word* Wordlist::current() {
    // head is a sentinel and is never reported as a word.
    if (!cur || cur == head) return nullptr;
    return &cur->value;
}

void Wordlist::mark_last(int type) {
    // On an empty list (tail is the head) nothing is marked.
    if (tail != head) tail->value.phrase_type = type;
}

// Walks back from the tail and stops at the first element that already has a type. For ". a b ?"
// only a and b are set; what came before the '.' keeps its earlier type.
int Wordlist::set_sentence_type(int type) {
    int changed = 0;
    for (Node* n = tail; n && n != head; n = n->prev) {
        if (n->value.sentence_type != garnix) break;
        n->value.sentence_type = type;
        ++changed;
    }
    return changed;
}

// k = 0 is the word itself; otherwise the k-th element in that direction that is not a command
// (invalid). k = -2 skips commands to reach the second word back, and running past either end
// gives ANY.
int Wordlist::class_at(int p, int k) {
    if (k == 0) {
        Word* w = at(p);
        return w ? w->word_class : ANY;
    }
    int step = k < 0 ? -1 : 1;
    int left = k < 0 ? -k : k;
    for (int q = p + step; q >= 1 && q <= count(); q += step) {
        Word* w = at(q);
        if (!w) break;
        if (w->phrase_type == invalid) continue;
        if (--left == 0) return w->word_class;
    }
    return ANY;
}

// Counts only elements whose phrase type has been decided. A c of 0 or less acts as 1, and Errore
// means none was found.
int Wordlist::phrase_type_ahead(int p, int c) {
    for (int q = p + 1; q <= count(); ++q) {
        Word* w = at(q);
        if (!w) break;
        if (w->phrase_type == Unknowne) continue;
        if (--c <= 0) return w->phrase_type;
    }
    return Errore;
}

// Adds the syllables of the directly preceding undecided words. The walk stops once the sum
// exceeds limit, so callers can only compare the result with that limit.
int Wordlist::syllables_in_phrase(int p, int limit) {
    Word* w = at(p);
    if (!w) return 0;
    int n = count_syllables(w->text);
    for (int q = p - 1; q >= 1 && n <= limit; --q) {
        Word* v = at(q);
        if (!v || v->phrase_type != Unknowne) break;
        n += count_syllables(v->text);
    }
    return n;
}

// Counts back to the last sentence, clause or emphasis end, which is not included, and stops early
// once over limit.
int Wordlist::syllables_since_break(int p, int limit) {
    Word* w = at(p);
    if (!w) return 0;
    int n = count_syllables(w->text);
    for (int q = p - 1; q >= 1 && n <= limit; --q) {
        Word* v = at(q);
        if (!v || v->phrase_type == satzende || v->phrase_type == teilsatzende || v->phrase_type == emphase) break;
        n += count_syllables(v->text);
    }
    return n;
}

// ---------------------------------------------------------------- passes

namespace {

// P is the word's position: 1 to 3 for the first three words of the list, 0 after them, and 4 for
// a word whose type was already set. Unlisted classes keep 20. For example, NOM with P = 4 after
// QAN gives 26.
int rule_prominence(int cls, int P, int prev1, int prev2, int prev3, int next1) {
    int D = 20;
    switch (cls) {
    case VRB:
        if (P == 1 || P == 4) D = prev1 == NEG ? 25 : 20;
        else if (P == 2 || P == 3) D = next1 == VRB ? 25 : 16;
        else D = 18;
        break;
    case VEM:
        D = (P == 3 || P == 0) ? 13 : 17;
        break;
    case VES:
        D = 11;
        if (P == 1 || P == 4) D = 15;
        if ((P == 2 || P == 3 || P == 0) && next1 == MOD) D = 17;
        break;
    case VEH:
    case VEW:
        D = P == 3 ? 12 : 15;
        break;
    case TME:
        D = prev1 == NOM ? 18 : 24;
        break;
    case QAV:
        D = 17;
        if (P == 1 || P == 2) D = 21;
        if (P == 3 || P == 0) D = 14;
        if (next1 == NUM || next1 == QAV) D = 8;
        if (prev1 == QAV) D = 17;
        if (is_verb(next1)) D = 20;
        break;
    case QPV:
        if (P == 1) {
            D = 26;
        } else {
            D = 22;
            if (is_verb(next1)) D = 20;
            if (is_verb(prev1)) D = 24;
        }
        break;
    case QAN:
        D = (prev1 == PRO && next1 == NOM) ? 17 : 20;
        break;
    case QPN:
        D = 23;
        break;
    case NUM:
        D = 23;
        if (prev3 != NUM && prev2 != NUM && prev1 == NUM && next1 == NUM) D = 19;
        if (prev2 == NUM && prev1 == NUM && next1 == NUM) D = 13;
        if (prev3 != NUM && prev2 == NUM && prev1 == NUM && next1 != NUM) D = 26;
        break;
    case NOM:
        D = 22;
        if (P == 1 || P == 4) D = prev1 == QAN ? 26 : 25;
        if (prev1 == ADD) D = 24;
        break;
    case NAM:
        D = 23;
        if (P == 1 || P == 4) D = prev1 == QAN ? 27 : 26;
        if (prev1 == ADD) D = 25;
        break;
    case ART:
        D = 5;
        if (P == 1) D = 8;
        if (next1 == VRB) D = 16;
        break;
    case PPR:
        D = 7;
        if (P == 1) D = 11;
        if (P == 2 || P == 3) D = 4;
        if (P == 4) D = 14;
        break;
    case PRO:
        D = 15;
        if (P == 1) D = 19;
        if (P == 2 || P == 3) D = 12;
        if (P == 4) D = 22;
        break;
    case ADD:
        D = 6;
        if (next1 == ADD) D = 8;
        if (P == 1) D = 10;
        if (prev1 == ADD) D = 3;
        break;
    case SBJ: D = 13; break;
    case KNJ: D = 11; break;
    case VKN: D = 7; break;
    case KKN: D = 23; break;
    case NEG:
        D = 10;
        if (P == 1) D = 20;
        if (P == 4) D = 15;
        break;
    case INJ:
        D = P == 1 ? 20 : 15;
        break;
    case MOD:
        D = 12;
        if (P == 1) D = 17;
        if (next1 == NEG) D = 20;
        break;
    default:
        break;
    }
    return D;
}

// The checks run in order, and later ones override: an NP with an ADD among the three previous
// classes becomes PP, and a verb always ends as VI after an ADD, otherwise VP.
int default_phrase_type(int cls, int prev1, int prev2, int prev3, int next1) {
    int type = Unknowne;
    if (cls == PPR || cls == NAM) type = NP;
    if (cls == PRO && next1 != NOM && next1 != QAN) type = NP;
    if (cls == NOM && next1 != NAM && next1 != NUM) type = NP;
    if (cls == NUM && prev1 == NOM) type = NP;
    if (type == NP && (prev1 == ADD || prev2 == ADD || prev3 == ADD)) type = PP;
    if (is_verb(cls)) type = prev1 == ADD ? VI : VP;
    return type;
}

}  // namespace

void Wordlist::default_prominence() {
    // The neighbours' classes as class_at gives them: the elements that are
    // not commands of the clause (phrase type invalid), which this pass
    // neither makes nor unmakes, in order.
    std::vector<int> classes;
    for (Node* n = head->next; n; n = n->next)
        if (n->value.phrase_type != invalid) classes.push_back(n->value.word_class);
    const auto class_of = [&classes](size_t r, int k) {
        const long q = static_cast<long>(r) + k;
        return q >= 0 && q < static_cast<long>(classes.size()) ? classes[static_cast<size_t>(q)] : ANY;
    };
    int counter = 0;
    size_t rank = 0;  // of the element p among those in `classes`
    for (int p = 1; p <= count(); ++p) {
        Word* w = at(p);
        if (!w) continue;
        // rank is read before the increment, so r is this element's own index in classes.
        const size_t r = rank;
        if (w->phrase_type != invalid) ++rank;
        if (w->command) continue;
        ++counter;
        // At this pass only punctuation has set types, so P = 4 marks a word that ends a clause or
        // sentence.
        const int P = w->phrase_type != Unknowne ? 4 : (counter <= 3 ? counter : 0);
        const int prev1 = class_of(r, -1), prev2 = class_of(r, -2), prev3 = class_of(r, -3);
        const int next1 = class_of(r, 1);
        const int D = rule_prominence(w->word_class, P, prev1, prev2, prev3, next1);
        if (w->phrase_type == Unknowne) w->phrase_type = default_phrase_type(w->word_class, prev1, prev2, prev3, next1);
        // An explicit prominence replaces the rule value, and the change is then added. 22 with
        // emphasis gives 42, which is held to 31 and makes the accent 'H'.
        int prom = (w->prominence >= 0 ? w->prominence : D) + w->prominence_change;
        if (prom < 0) prom = 0;
        if (prom > 31) prom = 31;
        w->prominence = prom;
        // The word accent needs more than 18, while syllable entries at hand-off use 18 or more.
        w->accent = prom > 18 ? 'H' : '-';
    }
}

// After each VP, the following NP, PP, VP and VI become their T forms, up to and including the
// next sentence or clause end. Scanning then resumes after that end, so a converted TVP never
// starts a run of its own.
void Wordlist::phrases_after_verb() {
    for (int p = 1; p <= count(); ++p) {
        Word* w = at(p);
        if (!w || w->phrase_type != VP) continue;
        int q = p + 1;
        for (; q <= count(); ++q) {
            Word* v = at(q);
            if (!v) break;
            int& t = v->phrase_type;
            if (t == NP) t = TNP;
            else if (t == PP) t = TPP;
            else if (t == VP) t = TVP;
            else if (t == VI) t = TVI;
            if (t == satzende || t == teilsatzende) break;
        }
        p = q;
    }
}

// A TNP or TPP whose next non-command word is VKN ends a clause when the next decided type is TVP,
// or is TPP or TNP followed by TVP.
void Wordlist::clause_ends() {
    for (int p = 1; p <= count(); ++p) {
        Word* w = at(p);
        if (!w || (w->phrase_type != TNP && w->phrase_type != TPP)) continue;
        if (class_at(p, 1) != VKN) continue;
        const int a1 = phrase_type_ahead(p, 1);
        const bool end = a1 == TVP || ((a1 == TPP || a1 == TNP) && phrase_type_ahead(p, 2) == TVP);
        if (end) at(p)->phrase_type = teilsatzende;
    }
}

// An NP or PP gets 2 after more than 7 syllables, else 1. A TNP or TPP before a verb phrase gets
// 1, else 3 after more than 7 syllables, else 2.
void Wordlist::phrase_boundaries() {
    for (int p = 1; p <= count(); ++p) {
        Word* w = at(p);
        if (!w) continue;
        const int t = w->phrase_type;
        if (t == NP || t == PP) {
            const int s = syllables_in_phrase(p, 7);
            at(p)->boundary = s > 7 ? 2 : 1;
        } else if (t == TNP || t == TPP) {
            int b = 1;
            const int a1 = phrase_type_ahead(p, 1);
            if (a1 != TVP && a1 != TVI) b = syllables_in_phrase(p, 7) > 7 ? 3 : 2;
            at(p)->boundary = b;
        }
    }
}

// A clause end gets 3, or the previous word's boundary when it carries "##"; it gets 5 after more
// than 3 syllables since the last break. A sentence end gets 8.
void Wordlist::sentence_boundaries() {
    int remembered = 3;
    for (int p = 1; p <= count(); ++p) {
        Word* w = at(p);
        if (!w || w->command) continue;
        if (w->phrase_type == teilsatzende) {
            int b = w->marker ? remembered : 3;
            if (syllables_since_break(p, 3) > 3) b = 5;
            w = at(p);
            w->boundary = b;
        } else if (w->phrase_type == satzende) {
            w->boundary = 8;
        }
        remembered = w->boundary;
    }
}

// Blanks are dropped and both '6' and 'r' become 'R', compacting the text in place.
void Wordlist::normalize_r() {
    for (Node* n = head->next; n; n = n->next) {
        Word& w = n->value;
        if (w.command) continue;
        // In place: the text only shrinks.
        std::string& t = w.text;
        size_t kept = 0;
        for (char c : t) {
            if (c == ' ') continue;
            t[kept++] = (c == '6' || c == 'r') ? 'R' : c;
        }
        t.resize(kept);
    }
}

// Each word's text becomes one "syl[n]|" line per syllable, with its stress marks removed.
void Wordlist::annotate_syllables() {
    std::string rebuilt, syllable;
    for (Node* n = head->next; n; n = n->next) {
        Word& w = n->value;
        if (w.command) continue;
        rebuilt.clear();
        for_each_syllable(w.text, syllable, [&](std::string& syl, char stress) {
            syllable_prominence(syl, static_cast<int>(syl.size()), w.prominence, stress);
            (rebuilt += syl) += "|\n";
        });
        w.text.swap(rebuilt);
    }
}

// ---------------------------------------------------------------- hand-off

namespace {

// The syllable entries of one word read back from its annotated text: a
// bracket or line end inside a transcription cuts its syllable there.
void append_annotated(Syllablelist& list, const std::string& annotated, const char* start) {
    // Each line containing '[' gives one entry: the text before the bracket, prefixed by start on
    // the first entry, and the number after it. Lines without a bracket are skipped and leave
    // first set.
    bool first = true;
    size_t pos = 0;
    while (pos < annotated.size()) {
        size_t eol = annotated.find('\n', pos);
        if (eol == std::string::npos) eol = annotated.size();
        const std::string_view line(annotated.data() + pos, eol - pos);
        pos = eol + 1;
        const size_t bracket = line.find('[');
        if (bracket == std::string_view::npos) continue;
        std::string text = first ? start : "";
        text.append(line.data(), bracket);
        // The prominence is read from its own short copy: it must end where the line ends.
        const std::string prominence(line.substr(bracket + 1));
        const int prom = parse_decimal(prominence.c_str());
        // The accent is "H" from 18 upward.
        list.append(std::move(text), prom >= 18 ? "H" : "-", "SIL", 0, 0, 0, prom);
        first = false;
    }
}

}  // namespace

template <typename Word_entries>
void Wordlist::hand_off(Syllablelist& list, Word_entries&& word_entries) {
    // The list always opens with a SATZ entry of strength 1, before any word.
    list.append("SATZ", "02", "PGR", 0, 0, 0, 1);
    for (Node* n = head->next; n; n = n->next) {
        const Word& w = n->value;
        if (w.command) {
            std::string text = w.text;
            // The last character is dropped, so "{Emphasis:on}" is handed over as "{Emphasis:on".
            if (!text.empty()) text.pop_back();
            list.append(std::move(text), "", "COM", 0, 0, 0, 0);
            continue;
        }
        word_entries(w, w.marker ? "##" : "#");
        if (debug_level > 1) log_printf("MIN_BORDER %d\n", MIN_BORDER);
        // Only boundaries of MIN_BORDER or more make an entry. At a sentence end, efrage and
        // garnix get "12" and the other types get "02"; every other boundary gets a GRUPPE entry.
        if (w.boundary >= MIN_BORDER) {
            if (w.phrase_type == satzende)
                list.append("SATZ", (w.sentence_type == efrage || w.sentence_type == garnix) ? "12" : "02", "PGR", 0, 2,
                            0, w.boundary);
            else
                list.append("GRUPPE", "10", "PGR", 0, 0, 0, w.boundary);
        }
    }
}

void Wordlist::to_syllablelist(Syllablelist& list) {
    hand_off(list, [&](const Word& w, const char* start) { append_annotated(list, w.text, start); });
}

// Avoids rewriting each word's text: each syllable's entry is built in `text`, with start prefixed
// only on the word's first entry. A syllable containing '[' or '\n' goes through the annotated
// form instead, so its entries match what append_annotated would read.
void Wordlist::syllables_to(Syllablelist& list) {
    std::string text, annotated;
    hand_off(list, [&](const Word& w, const char* start) {
        // As for_each_syllable walks the text: each syllable before its '|',
        // stress marks taken out, put straight behind the word start.
        bool first = true;
        size_t from = 0;
        auto begin = [&] {
            if (first)
                text.assign(start);
            else
                text.clear();
            from = text.size();
        };
        begin();
        char stress = 0;
        bool cut = false;  // a bracket or line end, which would cut the annotated syllable
        for (const char c : w.text) {
            if (c == '\'' || c == ',') {
                stress = c;
                continue;
            }
            if (c != '|') {
                cut = cut || c == '[' || c == '\n';
                text += c;
                continue;
            }
            // The view starts after the prefix, so the prominence is computed on the syllable
            // alone.
            const std::string_view syl(text.data() + from, text.size() - from);
            if (cut) {
                // Its entries are read as the annotated text gives them.
                annotated.assign(syl.data(), syl.size());
                syllable_prominence(annotated, static_cast<int>(annotated.size()), w.prominence, stress);
                annotated += "|\n";
                const int before = list.count();
                append_annotated(list, annotated, first ? start : "");
                // first is cleared only when an entry was actually appended, so a later syllable
                // still receives the word start.
                if (list.count() != before) first = false;
            } else {
                const int prom = syllable_prominence_value(syl, static_cast<int>(syl.size()), w.prominence, stress);
                // text is moved into the list; begin() then reassigns or clears it, which gives
                // the moved-from string a defined value again.
                list.append(std::move(text), prom >= 18 ? "H" : "-", "SIL", 0, 0, 0, prom);
                first = false;
            }
            begin();
            stress = 0;
            cut = false;
        }
    });
}

void Wordlist::print_boundaries(FILE* out) { write_text(out, true); }

void Wordlist::write(FILE* out) { write_text(out, false); }

// Commands are written on their own line and words as "#" or "##" plus their text. A boundary
// reaching MIN_BORDER adds "*W[b]|"; at a sentence end it is "*R[b]|" for wfrage, efrage and
// garnix, and "*F[b]|" otherwise.
void Wordlist::write_text(FILE* out, bool line_below_border) {
    if (!out) return;
    for (Node* n = head->next; n; n = n->next) {
        const Word& w = n->value;
        if (w.command)
            std::fprintf(out, "%s\n", w.text.c_str());
        else
            std::fprintf(out, "%s%s", w.marker ? "##" : "#", w.text.c_str());
        if (w.boundary < MIN_BORDER) {
            if (line_below_border) std::fputs("\n", out);
        } else if (w.phrase_type != satzende) {
            std::fprintf(out, "*W[%d]|\n", w.boundary);
        } else if (w.sentence_type == wfrage || w.sentence_type == efrage || w.sentence_type == garnix) {
            std::fprintf(out, "*R[%d]|\n", w.boundary);
        } else {
            std::fprintf(out, "*F[%d]|\n", w.boundary);
        }
    }
}

void Wordlist::print(FILE* out) {
    if (!out) return;
    for (Node* n = head->next; n; n = n->next) {
        const Word& w = n->value;
        // The tag is padded with blanks to three characters, so short tags still fill the fixed
        // format.
        const std::string tag = (w.tag + "   ").substr(0, 3);
        std::fprintf(out, "%8s %c%c%c  %d  %s %s %3d  %d  %d\n", w.text.c_str(), tag[0], tag[1], tag[2], w.marker,
                     phrase_type_name(w.phrase_type), sentence_type_name(w.sentence_type), w.boundary, w.prominence,
                     w.word_class);
    }
}

void Wordlist::mark_words() {
    default_prominence();
    phrases_after_verb();
    clause_ends();
    phrase_boundaries();
    sentence_boundaries();
    normalize_r();
}

// The annotated text is needed whenever the list is read back as text.
void Wordlist::run_passes() {
    mark_words();
    annotate_syllables();
}

void word_module(const std::vector<std::string>& lines, Syllablelist& list, FILE* text_out) {
    word_module(lines.data(), lines.size(), list, text_out);
}

void word_module(const std::string* lines, size_t count, Syllablelist& list, FILE* text_out) {
    // One list per thread, refilled for every sentence: its elements and
    // their strings' buffers are reused.
    static thread_local Wordlist words;
    words.refill(lines, count);
    // The annotated path is taken when text is written out, since print_boundaries writes the
    // annotated text; otherwise syllables_to saves the rewrite.
    const bool shown = text_out || (debug_level > 0 && log_file);
    if (shown) {
        words.run_passes();
        words.to_syllablelist(list);
    } else {
        words.mark_words();
        words.syllables_to(list);
    }
    if (text_out) words.print_boundaries(text_out);
    if (debug_level > 0 && log_file) {
        log_printf("\n\nOutput Word Module:\n\n");
        words.print_boundaries(log_file);
    }
}

// Null entries are skipped, and a null array gives an empty sentence.
void word_module(char* const* lines, Syllablelist& list, int line_count, FILE* text_out) {
    std::vector<std::string> v;
    for (int i = 0; lines && i < line_count; ++i)
        if (lines[i]) v.emplace_back(lines[i]);
    word_module(v, list, text_out);
}

namespace {

// What the filter reports when a file cannot be opened: to the trace and,
// since the caller gets only a result, to standard error.
void filter_error(int code, const char* message) {
    KELVARA_TRACE << "\n" << "\aFehler in 'src/mposttra" << "' (" << code << "): " << message << "!\n";
    user_message("%s!\n", message);
}

}  // namespace

// Reads the whole input as file lines (from_file), closing it before the output is opened. Gives 0
// when either file cannot be opened or the output cannot be written, and 1 otherwise.
int word_module_filter(const std::string& input_path, const std::string& output_path) {
    FILE* in = std::fopen(input_path.c_str(), "r");
    if (!in) {
        filter_error(866, "Konnte Eingabedatei fNr vilturan nicht \xF6" "ffnen");
        return 0;
    }
    Wordlist words(in);
    std::fclose(in);
    FILE* out = std::fopen(output_path.c_str(), "w");
    if (!out) {
        filter_error(868, "Konnte Ausgabedatei fNr vilturan nicht \xF6" "ffnen");
        return 0;
    }
    words.run_passes();
    words.write(out);
    // ferror is read before fclose because the stream cannot be queried after it is closed.
    const bool written = !std::ferror(out);
    if (std::fclose(out) != 0 || !written) {
        user_message("Cannot write %s\n", output_path.c_str());
        return 0;
    }
    return 1;
}
