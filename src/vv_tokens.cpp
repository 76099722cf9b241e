// The normaliser's token pass: raw text line by line into the token file.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "diag.h"
#include "digit_value.h"
#include "latin1.h"
#include "text_lines.h"
#include "vv.h"
#include "vv_readings.h"

namespace {

constexpr size_t kTokenLimit = 120;    // a longer pending token is written as it stands
constexpr size_t kCommandLimit = 2048;

struct CharSets {
    bool letter[256] = {};
    bool digit[256] = {};
    bool symbol[256] = {};
    bool punctuation[256] = {};
    bool after_number[256] = {};
    bool continuation[256] = {};
    // Latin-1 letters outside the letter set, spelled with their base letters.
    const char* base[256] = {};

    CharSets() {
        mark(letter,
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
             "\xFC\xF6\xE4\xC4\xD6\xDC\xDF\xE0\xE1\xEC\xED\xF2\xF3\xE8\xE9\xEA\xE2\xF4\xEE\xFB\xF9\xFA\xF1\xD1");
        mark(digit, "0123456789");
        // Beyond the classic signs, the Latin-1 signs that stand for words:
        // degree, paragraph, powers, micro, fractions, plus-minus, times,
        // division, pound, yen.
        mark(symbol, "%&$=*+<>()/-#\xB0\xA7\xB2\xB3\xB5\xBD\xBC\xBE\xB1\xD7\xF7\xA3\xA5");
        mark(punctuation, ".,;:?!");
        mark(after_number, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\xDF\xC4\xDC\xD6\xE4\xFC\xF6");
        mark(continuation, "abcdefghijklmnopqrstuvwxyz\xE4\xFC\xF6\xDF-;:$%&/=?+*<>1234567890");
        const char* const bases[][2] = {
            {"\xC0", "A"}, {"\xC1", "A"}, {"\xC2", "A"}, {"\xC3", "A"}, {"\xC5", "A"}, {"\xC6", "AE"},
            {"\xC7", "C"}, {"\xC8", "E"}, {"\xC9", "E"}, {"\xCA", "E"}, {"\xCB", "E"}, {"\xCC", "I"},
            {"\xCD", "I"}, {"\xCE", "I"}, {"\xCF", "I"}, {"\xD0", "D"}, {"\xD2", "O"}, {"\xD3", "O"},
            {"\xD4", "O"}, {"\xD5", "O"}, {"\xD8", "O"}, {"\xD9", "U"}, {"\xDA", "U"}, {"\xDB", "U"},
            {"\xDD", "Y"}, {"\xDE", "TH"}, {"\xE3", "a"}, {"\xE5", "a"}, {"\xE6", "ae"}, {"\xE7", "c"},
            {"\xEB", "e"}, {"\xEF", "i"}, {"\xF0", "d"}, {"\xF5", "o"}, {"\xF8", "o"}, {"\xFD", "y"},
            {"\xFE", "th"}, {"\xFF", "y"},
        };
        for (const auto& b : bases) base[static_cast<unsigned char>(b[0][0])] = b[1];
    }
    static void mark(bool* set, const char* members) {
        for (; *members; ++members) set[static_cast<unsigned char>(*members)] = true;
    }
};

// Made at start-up rather than on first use: the sets are asked for every
// character, and a guarded local would be checked on every call.
const CharSets kCharSets;

const CharSets& sets() { return kCharSets; }

inline unsigned char uc(char c) { return static_cast<unsigned char>(c); }
bool is_pass_letter(char c) { return sets().letter[uc(c)]; }
bool is_pass_digit(char c) { return sets().digit[uc(c)]; }
bool is_pass_symbol(char c) { return sets().symbol[uc(c)]; }
bool is_pass_punctuation(char c) { return sets().punctuation[uc(c)]; }

// The value of a short run of digits the pass has checked. A number of any
// length can stand in the text, so the value saturates instead of throwing
// or overflowing; every caller has bounded the run's length already.
int small_value(const std::string& digits) { return static_cast<int>(leading_value(digits, 1000000000)); }

const char* marker_text(char mark) {
    switch (mark) {
    case '.': return "; Punkt## ";
    case ',': return "; Komma## ";
    case ':': return "; Doppelpunkt## ";
    case ';': return "; Semikolon## ";
    case '?': return "; Fragezeichen## ";
    default: return "; Ausrufezeichen## ";
    }
}

// Removes what the pass cannot speak: outside commands every character that
// is neither letter, digit, symbol, punctuation nor blank; letters outside the
// letter set become their base letters. NUL bytes go everywhere, since a
// command copied verbatim must not carry one into the token file.
// Into out, whose buffer serves every line.
void clean_line(const std::string& line, std::string& out) {
    const CharSets& s = sets();
    out.clear();
    out.reserve(line.size());
    bool in_command = false;
    for (char c : line) {
        const unsigned char u = uc(c);
        if (u == 0) continue;
        if (in_command) {
            out += c;
            if (c == '}') in_command = false;
            continue;
        }
        if (c == '{') {
            in_command = true;
            out += c;
        } else if (s.letter[u] || s.digit[u] || s.symbol[u] || s.punctuation[u] || c == ' ' || c == '\n' ||
                   c == '\t') {
            out += c;
        } else if (s.base[u]) {
            out += s.base[u];
        } else if (debug_level > 1) {
            log_printf("Eliminating %c\n", c);
        }
    }
}

// A line longer than this arrives in pieces, so one line without line ends
// never has to be held whole. A piece ends at the first blank after the
// limit, or at twice the limit inside an endless word.
constexpr size_t kLinePiece = 4095;

// Whether a piece ends after character c, the size-th of the piece: at a
// line end, or past the limit at a blank or at twice the limit.
bool ends_piece(char c, size_t size) {
    return c == '\n' || (size >= kLinePiece && (c == ' ' || c == '\t' || size >= 2 * kLinePiece));
}

// The length of the piece that the input reader would take from `text` at
// `from`, or npos when the text there holds no whole piece yet.
size_t piece_end(const std::string& text, size_t from) {
    // Short of the limit only a line end ends a piece: found by memchr.
    const size_t short_end = std::min(text.size(), from + kLinePiece - 1);
    if (const void* lf = std::memchr(text.data() + from, '\n', short_end - from))
        return static_cast<size_t>(static_cast<const char*>(lf) - text.data()) - from + 1;
    for (size_t i = short_end; i < text.size(); ++i)
        if (ends_piece(text[i], i - from + 1)) return i - from + 1;
    return std::string::npos;
}

// The token file is read back by the lexeme stage. Counted, as the driver
// closes it so.
FILE* create_token_file(const char* path) {
    FILE* f = create_private_file(path, 0600, true);
    if (f) ++open_file_count;
    return f;
}

// State of one call of the pass.
class TokenPass {
public:
    explicit TokenPass(const VV& vv) : vv(vv), lists(vv.word_lists()) {}

    void run_line(const std::string& line);
    void finish();
    // Ends the open sentence, as an empty line of standard input does.
    void end_sentence();
    int produced_count() const { return produced; }
    std::string& output() { return out; }

private:
    char at(size_t k) const { return k < line->size() ? (*line)[k] : '\0'; }
    void write(const std::string& text) {
        out += text;
        tail += text;
        if (tail.size() > 256) tail.erase(0, tail.size() - 128);
    }
    std::string reading(const std::string& number) const {
        if (spelled_written && is_plain_number(number)) return spelled(number);
        const bool score = lists.score_words.has(previous_word()) || lists.score_words.has(previous_word(1));
        if (score)
            if (std::optional<std::string> r = ratio_reading(number)) return *r;
        if (std::optional<std::string> t = time_reading(number)) return *t;
        // Without a cue only "3:1" is surely a score: a time has two minute digits.
        if (number.size() > 1 && number[number.size() - 2] == ':')
            if (std::optional<std::string> r = ratio_reading(number)) return *r;
        if (std::optional<std::string> y = year_reading(number)) return *y;
        return vv.decimal(number).value_or("");
    }
    static bool is_plain_number(const std::string& number) {
        return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    }
    // Digit by digit, as a number with a leading zero is read.
    std::string spelled(const std::string& number) const {
        std::string text;
        for (char c : number) text += vv.cardinal(std::string(1, c), 2) + (c == '1' ? "s " : " ");
        return text;
    }
    std::string year_words(const std::string& number) const;
    std::optional<std::string> ratio_reading(const std::string& number) const;
    bool stands_alone(size_t end) const;
    bool one_as_article(size_t i);
    size_t decade(size_t i);
    size_t iso_date_at(size_t i);
    size_t roman_ordinal(size_t i);
    std::string spoken_word(const std::string& word);
    bool group_pause(size_t i, bool after_mark);
    std::optional<std::string> year_reading(const std::string& number) const;
    std::optional<std::string> compound_unit(const std::string& head, size_t i, size_t& end) const;
    std::optional<std::string> fraction(size_t i, size_t& end) const;
    std::string previous_word(int back = 0) const;
    bool ordinal_before(size_t stop) const;
    std::optional<std::string> time_reading(const std::string& number) const;
    std::string declined_ordinal(const std::string& word) const;
    std::optional<std::string> street_name(const std::string& word) const;
    size_t after_uhr(size_t i) const;
    // A word before a punctuation mark or the end of the input is a unit
    // as much as one before a blank ("5 km.").
    std::string word_or_unit(const std::string& word) { return spoken_word(word); }
    void write_number() {
        const std::string text = reading(pending);
        // A group after a number read digit by digit is read so too: "030 123".
        spelled_written = is_plain_number(pending) && (spelled_written || (pending.size() > 1 && pending[0] == '0'));
        write(text + " ");
        pending.clear();
        digits = 0;
        number_written = true;
    }
    // A word after a number is a unit before it is an abbreviation:
    // "5 min." is minutes, "3 h." hours.
    std::optional<std::string> unit_after_number(const std::string& word) const {
        if (!number_written) return std::nullopt;
        return one_written ? vv.unit_singular(word) : vv.expand_unit(word);
    }
    size_t command(size_t i);
    size_t digit(size_t i);
    size_t symbol(size_t i);
    void letter(char c);
    void blank();
    size_t punctuation(size_t i);

    const VV& vv;
    const VVWordLists& lists;
    const std::string* line = nullptr;
    std::string out;
    std::string tail;  // the last words written, across lines
    std::string pending;
    int digits = 0;
    bool closed = true;
    bool comma = false;
    int blank_run = 0;
    int produced = 0;
    bool number_written = false;  // the last thing written was a number
    bool one_written = false;     // ... and it was "1" read as an article: its unit is singular
    bool spelled_written = false;  // that number was read digit by digit
    bool opened_pause = false;     // an opening parenthesis made a pause
    size_t number_end = 0;         // index after the pending number's last digit
};

void TokenPass::run_line(const std::string& text) {
    line = &text;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            i = command(i);
            continue;
        }
        if (!is_pass_letter(c) && !is_pass_digit(c) && !is_pass_symbol(c) && !is_pass_punctuation(c) &&
            !is_blank_char(uc(c))) {
            if (debug_level > 1) log_printf("Eliminating %c\n", c);
            continue;
        }
        if (debug_level > 7) log_printf("Working on %c\n", c);
        if (pending.size() > kTokenLimit) {
            // A number this long is spelled rather than left as raw digits.
            write((digits > 0 ? reading(pending) : pending) + " ");
            pending.clear();
        }
        if (is_pass_digit(c))
            i = digit(i);
        else if (is_pass_symbol(c))
            i = symbol(i);
        else if (is_pass_letter(c))
            letter(c);
        else if (is_blank_char(uc(c))) {
            if (size_t end = roman_ordinal(i)) {
                i = end;
                continue;
            }
            blank();
        } else {
            i = punctuation(i);
        }
    }
    line = nullptr;
}

// Copies a command verbatim; returns the index of its last character.
size_t TokenPass::command(size_t i) {
    ++produced;
    if (digits > 0) {
        write_number();
    } else if (!pending.empty()) {
        write(pending + " ");
        pending.clear();
    }
    const size_t close = line->find('}', i);
    const size_t end = close == std::string::npos ? line->size() : close + 1;
    if (end - i > kCommandLimit) {
        log_printf("Command longer than %zu characters dropped\n", kCommandLimit);
    } else {
        write(line->substr(i, end - i) + " ");
    }
    return end - 1;
}

size_t TokenPass::digit(size_t i) {
    ++produced;
    comma = false;
    blank_run = 0;
    closed = false;
    if (digits == 0 && !pending.empty()) {
        write(pending + " ");
        pending.clear();
    }
    ++digits;
    pending += (*line)[i];
    number_end = i + 1;
    const char n = at(i + 1);
    const char m = at(i + 2);
    if (n == '-' && pending.size() == 4 && is_plain_number(pending))
        if (size_t end = iso_date_at(i)) return end;
    const bool separator = n == ',' || n == ':' || n == '.';
    // Only a plain digit string before ". " is an ordinal; "3,5." and
    // "25.000." are quantities followed by a full stop.
    const bool plain = pending.find_first_of(",:.") == std::string::npos;
    if (n == '.' && plain && (m == ' ' || m == '\n' || m == '\t' || m == '\0' || m == '\r')) {
        if (!ordinal_before(i + 1)) {
            // A cardinal; the stop is handled next as the mark it is.
            write_number();
            return i;
        }
        pending += '.';
        write(declined_ordinal(vv.ordinal(pending).value_or("")) + " ");
        pending.clear();
        digits = 0;
        return i + 1;
    }
    if (separator && is_pass_digit(m)) {
        pending += n;
        return i + 1;
    }
    if (separator) return i;
    if (sets().after_number[uc(n)]) {
        if (debug_level > 1) log_printf("Number found\n");
        if (size_t end = decade(i)) return end;
        write_number();
    } else if (is_blank_char(uc(n))) {
        if (pending == "1" && one_as_article(i)) return i;
        // "12:30 Uhr" says "Uhr" once, after the hour.
        const bool time = time_reading(pending).has_value();
        write_number();
        if (time) return after_uhr(i);
    }
    return i;
}

namespace {

// A word that takes a cardinal ("Seite 5"), or a compound ending in one
// ("Hausnummer 7").
bool takes_cardinal(const VVWordLists& lists, const std::string& word) {
    if (lists.cardinal_nouns.has(word)) return true;
    for (const std::string& ending : lists.cardinal_endings.words)
        if (word.size() > ending.size() && word.compare(word.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

}  // namespace

// The last word written, its first letter lower-cased; a marker or mark
// between it and the number makes it none.
std::string TokenPass::previous_word(int back) const {
    size_t end = tail.find_last_not_of(' ');
    if (end == std::string::npos) return "";
    size_t start = tail.find_last_of(' ', end);
    for (; back > 0; --back) {
        if (start == std::string::npos) return "";
        end = tail.find_last_not_of(' ', start);
        if (end == std::string::npos) return "";
        start = tail.find_last_of(' ', end);
    }
    std::string word = tail.substr(start == std::string::npos ? 0 : start + 1,
                                   end - (start == std::string::npos ? 0 : start + 1) + 1);
    if (!word.empty() && word[0] >= 'A' && word[0] <= 'Z') word[0] = static_cast<char>(word[0] - 'A' + 'a');
    if (!word.empty() && uc(word[0]) >= 0xC0 && uc(word[0]) <= 0xDE && uc(word[0]) != 0xD7)
        word[0] = static_cast<char>(uc(word[0]) + 0x20);
    return word;
}

// A plain digit string before the full stop at `stop`, followed by a blank:
// an ordinal where German has one ("am 3. Oktober", "der 2. Platz", "zum
// 5. Mal", "3. und 4. Mai"), else a cardinal that ends its sentence
// ("Im Jahr 2024.", "Kapitel 4 bis 6.", "Die Hausnr. 7.").
bool TokenPass::ordinal_before(size_t stop) const {
    const std::string previous = previous_word();
    if (takes_cardinal(lists, previous)) return false;
    bool determiner = lists.ordinal_determiners.has(previous);
    if (lists.ordinal_links.has(previous)) {
        // "der 3. und 4. Platz": a second ordinal after a first one.
        const std::string before = previous_word(1);
        for (const std::string& ending : lists.ordinal_endings.words) {
            const size_t n = ending.size();
            if (before.size() > n + 2 && before.compare(before.size() - n, n, ending) == 0) determiner = true;
        }
    }
    size_t k = stop + 1;
    while (k < line->size() && (at(k) == ' ' || at(k) == '\t')) ++k;
    const char next = at(k);
    if (next == '\0' || next == '\n' || next == '\r') return determiner;
    if (is_pass_digit(next) || (is_pass_letter(next) && !(next >= 'A' && next <= 'Z') &&
                                !(uc(next) >= 0xC0 && uc(next) <= 0xDE)))
        return true;  // the sentence goes on
    if (is_pass_letter(next)) {
        size_t e = k;
        while (e < line->size() && is_pass_letter(at(e))) ++e;
        if (lists.months.has(line->substr(k, e - k))) return true;
    }
    return determiner;
}

// Four digits from 1100 to 1999 after a year word are a year:
// "neunzehnhundertneunundneunzig", not "eintausendneunhundert...".
std::optional<std::string> TokenPass::year_reading(const std::string& number) const {
    if (number.size() != 4 || number[0] != '1' || number[1] == '0') return std::nullopt;
    for (char c : number)
        if (!is_pass_digit(c)) return std::nullopt;
    // Without a cue word a year is a number that stands alone: "Goethe
    // wurde 1749 geboren", but "1500 Besucher".
    if (!lists.year_words.has(previous_word()) && !stands_alone(number_end)) return std::nullopt;
    return year_words(number);
}

// "Goethestr." "Goethestra\xDFe": the short form at the end of a street name
// written out; none when the word does not end in one.
std::optional<std::string> TokenPass::street_name(const std::string& word) const {
    for (const auto& [ending, whole] : lists.street_endings.values)
        if (word.size() >= ending.size() && word.compare(word.size() - ending.size(), ending.size(), ending) == 0)
            return word.substr(0, word.size() - ending.size()) + whole;
    return std::nullopt;
}

// After a dative or genitive article or contraction the ordinal takes the
// weak ending: "am dritten Mai", "seit dem ersten April".
std::string TokenPass::declined_ordinal(const std::string& word) const {
    if (word.empty() || word.back() != 'e') return word;
    std::string previous = previous_word();
    // "am 3. und 4. Mai": the second ordinal follows the first one's ending.
    if (lists.ordinal_links.has(previous)) {
        const std::string before = previous_word(1);
        if (before.size() > 3 && before.compare(before.size() - 3, 3, "ten") == 0) return word + "n";
    }
    return lists.weak_ordinal_words.has(previous) ? word + "n" : word;
}

// The words of a year: 1100 to 1999 in hundreds ("neunzehnhundertneunzig"),
// other years as the number they are.
std::string TokenPass::year_words(const std::string& number) const {
    if (number.size() != 4 || number[0] != '1' || number[1] == '0') return vv.cardinal(number, 0);
    std::string text = vv.cardinal(number.substr(0, 2), 1) + "hundert";
    const int rest = small_value(number.substr(2));
    if (rest > 0) text += vv.cardinal(std::to_string(rest), 0);
    return text;
}

// "3:1" "drei zu eins": a score or a ratio, digits on both sides of one colon.
std::optional<std::string> TokenPass::ratio_reading(const std::string& number) const {
    const size_t colon = number.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 3 || number.size() - colon - 1 > 3 ||
        number.size() == colon + 1)
        return std::nullopt;
    const std::string left = number.substr(0, colon), right = number.substr(colon + 1);
    if (!is_plain_number(left) || !is_plain_number(right)) return std::nullopt;
    const auto said = [this](const std::string& n) {
        std::string t = vv.cardinal(n, 0);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    return said(left) + " zu " + said(right);
}

// A number ending at `end` that stands alone: not after a word that takes
// a cardinal, and followed by a sentence mark or a lower-case word that is
// no unit ("1749 in", "1989."), not by a noun it counts ("1500 Besucher").
// At the end of a line the next word is unknown (standard input comes line
// by line), so the number stays a number there.
bool TokenPass::stands_alone(size_t end) const {
    if (takes_cardinal(lists, previous_word())) return false;
    size_t k = end;
    while (k < line->size() && (at(k) == ' ' || at(k) == '\t')) ++k;
    const char next = at(k);
    if (next == '.' || next == '!' || next == '?' || next == ';') return true;
    if (!is_pass_letter(next) || (next >= 'A' && next <= 'Z') || (uc(next) >= 0xC0 && uc(next) <= 0xDE)) return false;
    size_t e = k;
    while (e < line->size() && is_pass_letter(at(e))) ++e;
    return !vv.expand_unit(line->substr(k, e - k));
}

// "1 Hund" "ein Hund", "mit 1 Katze" "mit einer Katze", "1 Std." "eine
// Stunde": a 1 (its digit at `i`) before a noun or a unit is the indefinite
// article, by the noun's gender and the case the word before gives; a
// noun whose gender the lists do not tell takes "ein", and so does the hour
// before "Uhr". Not after a word that takes a cardinal ("Seite 1 Absatz 2").
bool TokenPass::one_as_article(size_t i) {
    if (takes_cardinal(lists, previous_word())) return false;
    size_t k = i + 1;
    while (k < line->size() && (at(k) == ' ' || at(k) == '\t')) ++k;
    size_t e = k;
    while (e < line->size() && is_pass_letter(at(e))) ++e;
    if (e == k || at(e) == '-') return false;
    const std::string word = line->substr(k, e - k);
    std::string noun;
    if (lists.clock_words.has(word)) {
        // "um 1 Uhr" "um ein Uhr": the hour's "ein", whatever the clock word's gender.
        write(indefinite_article(std::nullopt, Case::Nominative) + " ");
        pending.clear();
        digits = 0;
        number_written = true;
        return true;
    }
    if (std::optional<std::string> u = vv.unit_singular(word))
        noun = u->substr(0, u->find(' '));
    else if (std::optional<std::string> s = vv.singular_of_unit(word))
        noun = *s;
    else if ((word[0] >= 'A' && word[0] <= 'Z') || (uc(word[0]) >= 0xC0 && uc(word[0]) <= 0xDE))
        noun = word;
    else
        return false;
    const std::string previous = previous_word();
    Case c = case_after(lists, previous);
    if (c == Case::Nominative && lists.object_verbs.has(previous)) c = Case::Accusative;
    write(indefinite_article(noun_gender(lists, noun), c) + " ");
    pending.clear();
    digits = 0;
    number_written = true;
    one_written = true;
    return true;
}

// "1990er", "80er-Jahre", "in den 70ern": a decade, said with its suffix.
// Returns the index of the suffix's last letter, or 0.
size_t TokenPass::decade(size_t i) {
    if (!is_plain_number(pending)) return 0;
    const size_t length = decade_suffix(line->substr(i + 1, 4));
    if (length == 0) return 0;
    const int value = small_value(pending);
    const bool tens = pending.size() == 2 && value % 10 == 0 && value >= 20;
    const bool years = pending.size() == 4 && value % 10 == 0 && value >= 1100 && value <= 2090;
    if (!tens && !years) return 0;
    const std::string number = years ? year_words(pending) : vv.cardinal(pending, 1);
    write(number + line->substr(i + 1, length) + " ");
    pending.clear();
    digits = 0;
    number_written = false;
    return i + length;
}

// "2023-05-01" "ersten Mai zweitausenddreiundzwanzig"; `i` is the year's
// last digit. Returns the index of the date's last digit, or 0.
size_t TokenPass::iso_date_at(size_t i) {
    const std::optional<IsoDate> date = iso_date(line->substr(i - 3, 11));
    if (!date) return 0;
    const std::string* month = lists.months.value(std::to_string(date->month));
    const std::optional<std::string> day = vv.ordinal(std::to_string(date->day) + ".");
    if (!month || !day) return 0;
    write(declined_ordinal(*day) + " " + month->substr(0, month->find(' ')) + " " + year_words(date->year) + " ");
    pending.clear();
    digits = 0;
    number_written = false;
    return i + 6;
}

// "Ludwig XIV." "Ludwig der Vierzehnte", "unter Ludwig dem Vierzehnten":
// a Roman numeral after a name, with its dot. `i` is the blank after the
// numeral; returns the index of the dot, or 0.
size_t TokenPass::roman_ordinal(size_t i) {
    if (pending.empty() || digits > 0 || blank_run != 0) return 0;
    // Regnal numbers: I, V and X only, so "Vitamin C." stays a letter; a
    // lone "I." is mostly a heading's first part ("I. Einleitung").
    if (pending.find_first_not_of("IVX") != std::string::npos || pending == "I") return 0;
    const int value = roman_value(pending);
    if (value == 0) return 0;
    size_t k = i;
    while (k < line->size() && (at(k) == ' ' || at(k) == '\t')) ++k;
    if (at(k) != '.') return 0;
    size_t end = tail.find_last_not_of(' ');
    if (end == std::string::npos) return 0;
    size_t start = tail.find_last_of(' ', end);
    start = start == std::string::npos ? 0 : start + 1;
    const std::string name = tail.substr(start, end - start + 1);
    if (!(name[0] >= 'A' && name[0] <= 'Z') || takes_cardinal(lists, previous_word())) return 0;
    for (char c : name)
        if (!is_pass_letter(c)) return 0;
    std::optional<std::string> ordinal = vv.ordinal(std::to_string(value) + ".");
    if (!ordinal || ordinal->empty()) return 0;
    std::string word = *ordinal;
    if (word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    const Gender gender = lists.feminine_names.has(name) ? Gender::Feminine : Gender::Masculine;
    Case grammatical_case = case_after(lists, previous_word(1));
    // "Karls V.": a name in the genitive.
    if (grammatical_case == Case::Nominative && name.size() > 3 && name.back() == 's' && gender == Gender::Masculine)
        grammatical_case = Case::Genitive;
    const bool strong = grammatical_case == Case::Nominative ||
                        (grammatical_case == Case::Accusative && gender == Gender::Feminine);
    write(definite_article(gender, grammatical_case) + " " + word + (strong ? "" : "n") + " ");
    pending.clear();
    blank_run = 1;
    closed = false;
    number_written = false;
    return k;
}

// Whether a sign listed as a punctuation group at `i` makes its pause: an
// opening one after a blank ("Die Feier (ab 19 Uhr)", not "dpkg(1)"), a
// closing one when its opening one did, neither right after or before
// another mark.
bool TokenPass::group_pause(size_t i, bool after_mark) {
    const char c = (*line)[i];
    size_t k = i + 1;
    while (k < line->size() && is_blank_char(uc(at(k)))) ++k;
    const bool before_mark = k >= line->size() || is_pass_punctuation(at(k));
    if (c == '(') {
        // A number alone in parentheses is a reference: "dpkg(1)".
        size_t d = k;
        while (d < line->size() && is_pass_digit(at(d))) ++d;
        while (d > k && d < line->size() && is_blank_char(uc(at(d)))) ++d;
        const bool reference = d > k && at(d) == ')';
        opened_pause = (i == 0 || is_blank_char(uc(at(i - 1)))) && !reference;
        return opened_pause && !after_mark && !before_mark;
    }
    const bool pause = c != ')' || opened_pause;
    if (c == ')') opened_pause = false;
    return pause && !after_mark && !before_mark;
}

// What is written for a word: its unit expansion, and for an acronym said as a word its transcription before it.
std::string TokenPass::spoken_word(const std::string& word) {
    // After "1" a unit, or a unit's plural an abbreviation gave, is singular.
    std::string said =
        (one_written ? (vv.unit_singular(word) ? vv.unit_singular(word) : vv.singular_of_unit(word)) : vv.expand_unit(word))
            .value_or(word);
    one_written = false;
    if (const std::string* t = lists.acronyms.value(word)) said = "{Transcription:" + *t + "} " + said;
    return said;
}

// "H:MM" with an hour up to 24 and two minute digits is a time of day and
// reads as one ("zwölf Uhr dreißig", "ein Uhr"); a colon read out as
// "Doppelpunkt" is never what a speaker says there.
std::optional<std::string> TokenPass::time_reading(const std::string& number) const {
    const size_t colon = number.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || number.size() != colon + 3) return std::nullopt;
    for (size_t k = 0; k < number.size(); ++k)
        if (k != colon && !is_pass_digit(number[k])) return std::nullopt;
    const int hour = small_value(number.substr(0, colon));
    const int minute = small_value(number.substr(colon + 1));
    if (hour > 24 || minute > 59) return std::nullopt;
    const std::string clock = lists.clock_words.first.empty() ? "" : " " + lists.clock_words.first;
    std::string text = vv.cardinal(number.substr(0, colon), hour == 0 ? 0 : 1) + clock;
    if (minute > 0) text += " " + vv.cardinal(std::to_string(minute), 0);
    return text;
}

// The index of the last character of a clock word ("Uhr") that follows
// position i after blanks, or i when none follows.
size_t TokenPass::after_uhr(size_t i) const {
    size_t k = i + 1;
    // at() gives '\0' past the end, which counts as blank: stop at the line's end.
    while (k < line->size() && is_blank_char(uc(at(k)))) ++k;
    size_t e = k;
    while (e < line->size() && is_pass_letter(at(e))) ++e;
    if (e > k && lists.clock_words.has(line->substr(k, e - k))) return e - 1;
    return i;
}

// A unit written with a sign: the pending word or nothing, the sign and the
// letters and powers after it, when the unit list holds the whole ("km/h",
// "m\xB2", "\xB0C", "\xB5g", "\xA7\xA7"). `end` is the index after it.
std::optional<std::string> TokenPass::compound_unit(const std::string& head, size_t i, size_t& end) const {
    std::string key = head + (*line)[i];
    size_t k = i + 1;
    if (at(k) == (*line)[i]) key += at(k++);  // a doubled sign: "\xA7\xA7"
    while (k < line->size() && (is_pass_letter(at(k)) || at(k) == '\xB2' || at(k) == '\xB3')) key += at(k++);
    if (key.size() < 2) return std::nullopt;
    std::optional<std::string> unit = vv.expand_unit(key);
    if (unit) end = k;
    return unit;
}

// "1/2" "ein halb", "3/4" "drei Viertel": a proper fraction with a
// denominator up to ten; `i` is the slash after the pending numerator.
std::optional<std::string> TokenPass::fraction(size_t i, size_t& end) const {
    if (pending.empty() || pending.size() > 2 || pending.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    size_t k = i + 1;
    while (is_pass_digit(at(k))) ++k;
    if (k == i + 1 || k - i - 1 > 2) return std::nullopt;
    const char after = at(k);
    if (after == '/' || ((after == '.' || after == ',' || after == ':') && is_pass_digit(at(k + 1))))
        return std::nullopt;
    const int numerator = small_value(pending);
    const int denominator = small_value(line->substr(i + 1, k - i - 1));
    const std::string* part = lists.fractions.value(std::to_string(denominator));
    if (numerator < 1 || !part || numerator >= denominator) return std::nullopt;
    end = k;
    const std::string count = numerator == 1 ? std::string("ein") : vv.cardinal(pending, 0);
    return count + " " + *part;
}

size_t TokenPass::symbol(size_t i) {
    // Only a number sign is spoken ("#42"); a '#' elsewhere is dropped.
    if ((*line)[i] == '#' && !is_pass_digit(at(i + 1))) return i;
    ++produced;
    const bool after_mark = closed || comma;
    closed = false;
    spelled_written = false;
    const char c = (*line)[i];
    size_t end = 0;
    // "2023/24": a season or school year, the slash not spoken.
    if (c == '/' && digits == 4 && pending.size() == 4 && is_plain_number(pending) && is_pass_digit(at(i + 1)) && is_pass_digit(at(i + 2)) &&
        !is_pass_digit(at(i + 3)) &&
        (small_value(pending.substr(2)) + 1) % 100 == (at(i + 1) - '0') * 10 + (at(i + 2) - '0')) {
        write_number();
        return i;
    }
    if (c == '/' && digits > 0) {
        if (std::optional<std::string> f = fraction(i, end)) {
            write(*f + " ");
            pending.clear();
            digits = 0;
            return end - 1;
        }
    }
    // A minus sign: a '-' that starts a number after a blank ("-5 \xB0C",
    // "von -3 bis -7"); between numbers it stays "bis".
    const bool minus = c == '-' && digits == 0 && pending.empty() && is_pass_digit(at(i + 1)) &&
                       (i == 0 || is_blank_char(uc(at(i - 1))) || at(i - 1) == '(' || at(i - 1) == '=');
    if (digits > 0) {
        write_number();
    } else if (!pending.empty()) {
        // A single letter joined by a hyphen belongs to the word (E-Mail,
        // U-Bahn, x-mal); other parts joined so are words of their own.
        if (c == '-' && pending.size() == 1 && is_pass_letter(pending[0]) && is_pass_letter(at(i + 1))) {
            pending += c;
            return i;
        }
        if (std::optional<std::string> u = compound_unit(pending, i, end)) {
            write(*u + " ");
            pending.clear();
            number_written = false;
            return end - 1;
        }
        const bool unit = vv.expand_unit(pending).has_value();
        // "km/h": the unit stands for itself, the sign is not spoken.
        write(spoken_word(pending) + " ");
        pending.clear();
        number_written = false;
        if (unit) {
            digits = 0;
            return i;
        }
        // "UTF-8", "A-4": a hyphen between a word and a number is silent.
        if (c == '-' && is_pass_digit(at(i + 1))) {
            digits = 0;
            return i;
        }
    }
    if (std::optional<std::string> u = compound_unit("", i, end)) {
        write(*u + " ");
        digits = 0;
        number_written = false;
        return end - 1;
    }
    const char n = at(i + 1);
    if (minus) {
        write("minus ");
    } else if (c != '-' || is_pass_digit(n) || is_pass_symbol(n)) {
        if (std::optional<std::string> e = vv.expand_symbol(uc(c))) {
            // A sign listed as a punctuation group (parentheses make a pause)
            // adds none directly after another mark.
            const bool group = e->find_first_not_of(' ') != std::string::npos && (*e)[e->find_first_not_of(' ')] == ';';
            if (!group) {
                write(*e + " ");
            } else if (group_pause(i, after_mark)) {
                write(*e + " ");
                comma = true;
            }
        }
    }
    digits = 0;
    return i;
}

void TokenPass::letter(char c) {
    ++produced;
    spelled_written = false;
    pending += c;
    comma = false;
    blank_run = 0;
    closed = false;
}

void TokenPass::blank() {
    if (blank_run != 0) {
        ++blank_run;
        return;
    }
    digits = 0;
    comma = false;
    closed = false;
    blank_run = 1;
    if (pending.empty()) return write(" ");
    // "Kapitel IV": after a word that takes a cardinal, a Roman numeral is one.
    if (const int roman = roman_value(pending); roman > 0 && roman < 40 && takes_cardinal(lists, previous_word()))
        pending = vv.cardinal(std::to_string(roman), 0);
    write(spoken_word(pending) + " ");
    pending.clear();
    number_written = false;
}

size_t TokenPass::punctuation(size_t i) {
    if (debug_level > 7) log_printf("Point found\n");
    if (closed || comma) return i;
    if (debug_level > 7) log_printf("Assigning point\n");
    const char read = (*line)[i];
    std::string marker = marker_text(read);
    const char mark = (read == ',' || read == ':') ? ';' : read == ';' ? '.' : read;
    const char n = at(i + 1);
    // An abbreviation directly before another mark ("usw.,") is expanded too.
    if (mark == '.' && digits == 0 &&
        (is_pass_letter(n) || is_pass_digit(n) || is_pass_symbol(n) || is_pass_punctuation(n))) {
        if (std::optional<std::string> e = vv.expand_abbreviation(pending + ".")) {
            write(*e + " ");
            pending.clear();
            return i;
        }
    }
    // "beispiel.de", "datei.txt": a dot inside a name is spoken.
    if (mark == '.' && digits == 0 && blank_run == 0 && !pending.empty() && n >= 'a' && n <= 'z') {
        write(spoken_word(pending) + " Punkt ");
        pending.clear();
        return i;
    }
    spelled_written = false;
    bool unit = false;
    if (mark == '.' && blank_run == 0 && is_blank_char(uc(n)) && digits == 0 && !pending.empty()) {
        std::optional<std::string> u = unit_after_number(pending);
        if (u) {
            pending = *u;
            unit = true;
        }
    }
    if (digits == 0 && !pending.empty()) number_written = false;
    if (mark == '.' && blank_run == 0 && is_blank_char(uc(n))) {
        if (digits == 0 && !unit) {
            if (std::optional<std::string> street = street_name(pending)) {
                write(*street + "  ");
                pending.clear();
                return i;
            }
            if (std::optional<std::string> e = vv.expand_abbreviation(pending + ".")) {
                write(*e + " ");
                pending.clear();
                return i;
            }
        }
        size_t k = i + 1;
        while (at(k) == ' ' || at(k) == '\t') ++k;
        if (k < line->size() && sets().continuation[uc(at(k))]) {
            marker.clear();
            closed = false;
        } else {
            closed = true;
        }
        // A number before a full stop is read and the stop marked like a word's.
        const std::string word = digits > 0 ? reading(pending) : word_or_unit(pending);
        write(word + " " + marker + ". ");
        pending.clear();
        digits = 0;
        return i;
    }
    if (digits > 0) {
        const std::string number = reading(pending);
        if (read == '.') {
            write(number + " Punkt ");
            closed = false;
        } else {
            write(number + " " + marker + mark + " ");
            closed = true;
        }
        digits = 0;
    } else {
        write(word_or_unit(pending) + " " + marker + mark + " ");
        if (mark == '.') closed = true;
    }
    if (read == ',') comma = true;
    pending.clear();
    return i;
}

void TokenPass::finish() {
    if (blank_run == 0) write(" ");
    if (!closed || digits > 0) {
        write((digits > 0 ? reading(pending) : word_or_unit(pending)) + " . ");
        pending.clear();
        digits = 0;
    }
}

// A full stop, exclamation or question mark standing as a token of its own,
// followed by its blank: where the driver ends a sentence.
bool sentence_mark_at(const std::string& text, size_t i) {
    const char c = text[i];
    return (c == '.' || c == '!' || c == '?') && (i == 0 || is_blank_char(uc(text[i - 1]))) && i + 1 < text.size() &&
           is_blank_char(uc(text[i + 1]));
}

// The end (after its blank) of the last sentence mark at or after `from`, or 0.
size_t last_sentence_end(const std::string& text, size_t from) {
    for (size_t i = text.size(); i-- > from;)
        if (sentence_mark_at(text, i)) return i + 2;
    return 0;
}

// Whether the text's last token leaves a sentence open.
bool sentence_open(const std::string& text) {
    size_t i = text.size();
    while (i > 0 && is_blank_char(uc(text[i - 1]))) --i;
    if (i == 0) return false;
    // The mark as if its blank followed, without copying the text to add one.
    const char c = text[i - 1];
    return !((c == '.' || c == '!' || c == '?') && (i == 1 || is_blank_char(uc(text[i - 2]))));
}

void TokenPass::end_sentence() {
    finish();
    if (sentence_open(tail)) write(". ");
    closed = true;
}

// A sentence of standard input waits this long for its end before the text
// read so far is handed on as it stands.
constexpr size_t kOpenSentenceBytes = 1 << 20;
// Finished sentences of standard input wait for the next ones that can be
// read at once, until their tokens reach this size: a chunk then costs its
// start and one write of its output for many sentences, not for each.
constexpr size_t kHeldChunkBytes = 16 * 1024;

}  // namespace

// The pass over standard input, kept from line to line.
struct VV::LinePass {
    explicit LinePass(const VV& vv) : pass(vv) {}
    TokenPass pass;
    size_t scanned = 0;  // the open text before this holds no sentence end
    size_t held = 0;     // the end of the finished sentences held back, or 0
    // Preprocessed text not yet passed: the pass takes it in the pieces a
    // named file's preprocessed text is read in, so both read alike.
    std::string text;
    std::string piece;  // reused from piece to piece
    std::string cleaned;  // the same
    // The piece is converted where it lies: it is not read again.
    void run(std::string& piece) {
        if (debug_level > 1) log_printf("IN VV: %s", piece.c_str());
        if (beyond_ascii(piece)) make_latin1(piece);
        clean_line(piece, cleaned);
        pass.run_line(cleaned);
    }
    // The pieces are taken by an offset and the text shortened once, so a
    // line of many pieces is not moved down after each of them.
    void run_pieces() {
        size_t from = 0;
        for (size_t end; (end = piece_end(text, from)) != std::string::npos; from += end) {
            piece.assign(text, from, end);
            run(piece);
        }
        text.erase(0, from);
    }
    void run_rest() {
        run_pieces();
        if (!text.empty()) run(text);
        text.clear();
    }
};

FILE* VV::next_input(const char* mode, const char* input, int incremental, const char*,
                     const char* token_file) {
    try {
        return token_pass(mode, nullptr, input, incremental, token_file);
    } catch (const std::bad_alloc&) {
        vv_allocation_failed(__LINE__, "result");
    }
}

FILE* VV::next_text(const std::string& text, const char* token_file) {
    try {
        return token_pass("STRING", &text, nullptr, 0, token_file);
    } catch (const std::bad_alloc&) {
        vv_allocation_failed(__LINE__, "result");
    }
}

FILE* VV::next_line(const std::string& text, ChunkLine kind, const char* token_file, FILE*& spare) {
    try {
        return chunk_pass(text, kind, token_file, spare);
    } catch (const std::bad_alloc&) {
        vv_allocation_failed(__LINE__, "result");
    }
}

// A chunk is read back from memory, never from the token file: the file is
// created once per run, so that a temporary directory that cannot take it
// fails standard input as it fails a named file, and nothing is written
// into it, since nothing would read it. The lines go through one pass, as
// the lines of a named file do; a chunk is what they hold of finished
// sentences.
FILE* VV::chunk_pass(const std::string& text, ChunkLine kind, const char* token_file, FILE*& file) {
    create_failed = false;
    if (!file) file = token_file ? create_token_file(token_file) : nullptr;
    create_failed = !file;
    if (!file) {
        log_printf("Cannot create token file %s: %s\n", token_file ? token_file : "(none)", std::strerror(errno));
        return nullptr;
    }
    if (!line_pass) line_pass = std::make_shared<LinePass>(*this);
    TokenPass& pass = line_pass->pass;
    line_pass->text += text;
    std::string& open = pass.output();
    size_t cut = 0;
    if (kind == ChunkLine::last) {
        line_pass->run_rest();
        pass.finish();
        cut = open.size();
    } else if (kind == ChunkLine::blank) {
        line_pass->run_rest();
        pass.end_sentence();
        cut = open.size();
    } else {
        line_pass->run_pieces();
        cut = last_sentence_end(open, line_pass->scanned);
        if (cut == 0) cut = line_pass->held;
        if (cut == 0 && open.size() > kOpenSentenceBytes) {
            log_printf("Sentence cut after %zu bytes of tokens\n", open.size());
            cut = open.size();
        }
    }
    // Only while the next line can be read without waiting: text typed or
    // written into a pipe line by line is spoken as soon as its sentence ends.
    if (kind != ChunkLine::last && cut > 0 && open.size() < kHeldChunkBytes && next_line_at_hand()) {
        line_pass->held = cut;
        cut = 0;
    }
    if (cut == 0) {
        // A mark is written with its blank: only the last character can
        // still become one.
        line_pass->scanned = open.empty() ? 0 : open.size() - 1;
        return nullptr;
    }
    // The usual chunk is all that is held: taken over, not copied.
    if (cut == open.size()) {
        chunk.swap(open);
        open.clear();
    } else {
        chunk.assign(open, 0, cut);
        open.erase(0, cut);
    }
    line_pass->scanned = 0;
    line_pass->held = 0;
    if (kind == ChunkLine::last) line_pass.reset();
    bool tokens = false;
    for (char c : chunk)
        if (!is_blank_char(uc(c))) {
            tokens = true;
            break;
        }
    if (!tokens) return nullptr;
    FILE* reader = fmemopen(chunk.data(), chunk.size(), "r");
    if (!reader) {
        log_printf("Cannot read the tokens of %s: %s\n", token_file ? token_file : "(none)", std::strerror(errno));
        return nullptr;
    }
    ++open_file_count;
    return reader;
}

bool VV::next_line_at_hand() {
    if (!input_stream) return false;
    if (input_kind < 0) {
        struct stat status;
        const int fd = fileno(input_stream);
        input_kind = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? 1 : 0;
    }
    if (input_kind == 1) return true;
#ifdef __GLIBC__
    // The stream shows what it has read ahead: a whole line there comes
    // without a read that could wait.
    const char* ahead = input_stream->_IO_read_ptr;
    const char* end = input_stream->_IO_read_end;
    return ahead && ahead < end && std::memchr(ahead, '\n', static_cast<size_t>(end - ahead)) != nullptr;
#else
    return false;
#endif
}

bool VV::read_input_line(std::string& line) {
    if (input_exhausted || !input_stream) {
        line.clear();
        return false;
    }
    if (read_text_line(input_stream, line, ends_piece)) return true;
    input_exhausted = 1;
    return false;
}

FILE* VV::token_pass(const char* mode, const std::string* text, const char* input, int incremental,
                     const char* token_file) {
    create_failed = false;
    if (input_exhausted && !text) return nullptr;
    const bool string_mode = text || (mode && std::strcmp(mode, "STRING") == 0);
    if (string_mode) incremental = 0;
    FILE* in = nullptr;
    if (!incremental && !string_mode) {
        if (!input) return nullptr;
        if (input[0] == '-') {
            in = stdin;
        } else {
            in = std::fopen(input, "r");
            if (!in) return nullptr;
        }
        input_stream = in;
        input_kind = -1;
    } else if (incremental) {
        in = input_stream;
    }
    // Only a stream this call opened is closed; the incremental stream stays.
    const auto close_input = [&]() {
        if (!incremental && in && in != stdin) std::fclose(in);
    };
    FILE* tokens = token_file ? create_token_file(token_file) : nullptr;
    create_failed = !tokens;
    if (!tokens) {
        log_printf("Cannot create token file %s: %s\n", token_file ? token_file : "(none)", std::strerror(errno));
        close_input();
        return nullptr;
    }

    TokenPass pass(*this);
    std::string cleaned;  // of every line in turn
    const auto handle = [&](const std::string& raw) {
        if (debug_level > 1) log_printf("IN VV: %s", raw.c_str());
        clean_line(beyond_ascii(raw) ? to_latin1(raw) : raw, cleaned);
        pass.run_line(cleaned);
        std::fwrite(pass.output().data(), 1, pass.output().size(), tokens);
        pass.output().clear();
    };
    if (text) {
        handle(*text);
    } else if (string_mode) {
        handle(input ? input : "");
    } else if (in) {
        std::string raw;
        while (read_text_line(in, raw, ends_piece)) {
            // An empty line ends a sentence, as on standard input.
            if (raw.back() == '\n' && raw.find_first_not_of(" \t\r\n") == std::string::npos) pass.end_sentence();
            handle(raw);
            if (incremental && pass.produced_count() > 0) break;
        }
        if (incremental && std::feof(in)) input_exhausted = 1;
    } else {
        input_exhausted = 1;  // an incremental call without a stream has nothing more to read
    }
    pass.finish();
    std::fwrite(pass.output().data(), 1, pass.output().size(), tokens);
    std::fflush(tokens);
    close_input();
    if (!incremental && !string_mode && in != stdin) input_stream = stdin;
    if (pass.produced_count() > 0) return tokens;
    counted_fclose(tokens);
    return nullptr;
}
