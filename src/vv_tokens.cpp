// The normaliser's token pass: raw text line by line into the token file.
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diag.h"
#include "latin1.h"
#include "text_lines.h"
#include "vv.h"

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
        mark(symbol, "%&$=*+<>()/-\xB0\xA7\xB2\xB3\xB5\xBD\xBC\xBE\xB1\xD7\xF7\xA3\xA5");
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
std::string clean_line(const std::string& line) {
    const CharSets& s = sets();
    std::string out;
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
    return out;
}

// A line longer than this arrives in pieces, so one line without line ends
// never has to be held whole. A piece ends at the first blank after the
// limit, or at twice the limit inside an endless word.
constexpr size_t kLinePiece = 4095;

// One line of input including its LF, or a piece of an over-long line cut at
// a blank; false at the end of the stream.
// Where the piece that read_line_piece would take from `text` ends, or npos
// when the text holds no whole piece yet.
size_t piece_end(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const size_t size = i + 1;
        if (c == '\n' || (size >= kLinePiece && (c == ' ' || c == '\t' || size >= 2 * kLinePiece))) return size;
    }
    return std::string::npos;
}

bool read_line_piece(FILE* in, std::string& line) {
    line.clear();
    int c;
    // The stream's lock is taken once per piece, not once per character.
    flockfile(in);
    while ((c = getc_unlocked(in)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
        if (line.size() >= kLinePiece && (c == ' ' || c == '\t' || line.size() >= 2 * kLinePiece)) break;
    }
    funlockfile(in);
    return !line.empty();
}

// The token file: an old entry is removed and the file created exclusively,
// so a planted link cannot redirect it. Counted, as the driver closes it so.
FILE* create_token_file(const char* path) {
    struct stat st;
    if (lstat(path, &st) == 0 && unlink(path) != 0) return nullptr;
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "w+");
    if (!f) {
        close(fd);
        return nullptr;
    }
    ++open_file_count;
    return f;
}

// State of one call of the pass.
class TokenPass {
public:
    explicit TokenPass(const VV& vv) : vv(vv) {}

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
        if (std::optional<std::string> t = time_reading(number)) return *t;
        if (std::optional<std::string> y = year_reading(number)) return *y;
        return vv.decimal(number).value_or("");
    }
    std::optional<std::string> year_reading(const std::string& number) const;
    std::optional<std::string> compound_unit(const std::string& head, size_t i, size_t& end) const;
    std::optional<std::string> fraction(size_t i, size_t& end) const;
    std::string previous_word(int back = 0) const;
    bool ordinal_before(size_t stop) const;
    std::optional<std::string> time_reading(const std::string& number) const;
    std::string declined_ordinal(const std::string& word) const;
    size_t after_uhr(size_t i) const;
    // A word before a punctuation mark or the end of the input is a unit
    // as much as one before a blank ("5 km.").
    std::string word_or_unit(const std::string& word) const { return vv.expand_unit(word).value_or(word); }
    void write_number() {
        write(reading(pending) + " ");
        pending.clear();
        digits = 0;
        number_written = true;
    }
    // A word after a number is a unit before it is an abbreviation:
    // "5 min." is minutes, "3 h." hours.
    std::optional<std::string> unit_after_number(const std::string& word) const {
        return number_written ? vv.expand_unit(word) : std::nullopt;
    }
    size_t command(size_t i);
    size_t digit(size_t i);
    size_t symbol(size_t i);
    void letter(char c);
    void blank();
    size_t punctuation(size_t i);

    const VV& vv;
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
        else if (is_blank_char(uc(c)))
            blank();
        else
            i = punctuation(i);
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
    const char n = at(i + 1);
    const char m = at(i + 2);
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
        write_number();
    } else if (is_blank_char(uc(n))) {
        // "12:30 Uhr" says "Uhr" once, after the hour.
        const bool time = time_reading(pending).has_value();
        write_number();
        if (time) return after_uhr(i);
    }
    return i;
}

namespace {

bool in_list(const std::string& word, const char* const* list) {
    for (; *list; ++list)
        if (word == *list) return true;
    return false;
}

// Words after which the number is an ordinal even at a sentence end
// ("der 3.", "am 3."): articles, contractions, possessives.
const char* const kOrdinalDeterminers[] = {
    "der", "die", "das", "dem", "den", "des", "am", "im", "zum", "zur", "vom", "beim", "ins", "ans",
    "jeder", "jede", "jedes", "jedem", "jeden", "sein", "seine", "seinem", "seinen", "ihr", "ihre",
    "ihrem", "ihren", "mein", "meine", "meinem", "meinen", "unser", "unsere", "unserem", "unseren",
    "dein", "deine", "euer", "eure", nullptr};

// Words whose number is a cardinal ("Seite 5", "Gleis 3"); compounds of
// "nummer" count too ("Hausnummer 7").
const char* const kCardinalTaking[] = {
    "nummer", "nr", "seite", "seiten", "kapitel", "absatz", "abschnitt", "artikel", "paragraf", "paragraph",
    "jahr", "telefon", "tel", "zimmer", "gleis", "bahnsteig", "linie", "bus", "platz", "rang", "band",
    "heft", "ausgabe", "teil", "folge", "tabelle", "abbildung", "haus", "raum", "zeile", "stufe", "klasse",
    "runde", "etage", "tor", "nummern", "fax", "kanal", "version", nullptr};

// Words after which a four-digit number is a year.
const char* const kYearWords[] = {
    "jahr", "jahre", "jahres", "seit", "bis", "von", "um", "anno", "ab", "januar", "februar", "m\xE4rz",
    "april", "mai", "juni", "juli", "august", "september", "oktober", "november", "dezember", "j\xE4nner",
    nullptr};

// Month names and their short forms: "3. Okt." is a date, hence an ordinal.
const char* const kMonths[] = {
    "Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
    "November", "Dezember", "J\xE4nner", "Jan", "Feb", "M\xE4r", "Mrz", "Apr", "Jun", "Jul", "Aug", "Sep",
    "Sept", "Okt", "Nov", "Dez", nullptr};

bool takes_cardinal(const std::string& word) {
    static const std::string kNumber = "nummer";
    return in_list(word, kCardinalTaking) ||
           (word.size() > kNumber.size() && word.compare(word.size() - kNumber.size(), kNumber.size(), kNumber) == 0);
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
    if (takes_cardinal(previous)) return false;
    bool determiner = in_list(previous, kOrdinalDeterminers);
    if (previous == "und" || previous == "oder" || previous == "bis") {
        // "der 3. und 4. Platz": a second ordinal after a first one.
        const std::string before = previous_word(1);
        for (const char* ending : {"te", "ten", "ter", "tes", "tem"}) {
            const size_t n = std::strlen(ending);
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
        if (in_list(line->substr(k, e - k), kMonths)) return true;
    }
    return determiner;
}

// Four digits from 1100 to 1999 after a year word are a year:
// "neunzehnhundertneunundneunzig", not "eintausendneunhundert...".
std::optional<std::string> TokenPass::year_reading(const std::string& number) const {
    if (number.size() != 4 || number[0] != '1' || number[1] == '0') return std::nullopt;
    for (char c : number)
        if (!is_pass_digit(c)) return std::nullopt;
    if (!in_list(previous_word(), kYearWords)) return std::nullopt;
    std::string text = vv.cardinal(number.substr(0, 2), 1) + "hundert";
    const int rest = std::stoi(number.substr(2));
    if (rest > 0) text += vv.cardinal(std::to_string(rest), 0);
    return text;
}

// After a dative or genitive article or contraction the ordinal takes the
// weak ending: "am dritten Mai", "seit dem ersten April".
std::string TokenPass::declined_ordinal(const std::string& word) const {
    if (word.empty() || word.back() != 'e') return word;
    std::string previous = previous_word();
    // "am 3. und 4. Mai": the second ordinal follows the first one's ending.
    if (previous == "und" || previous == "oder" || previous == "bis") {
        const std::string before = previous_word(1);
        if (before.size() > 3 && before.compare(before.size() - 3, 3, "ten") == 0) return word + "n";
    }
    static const char* const kDative[] = {"am", "im", "vom", "zum", "beim", "dem", "den", "des"};
    for (const char* d : kDative)
        if (previous == d) return word + "n";
    return word;
}

// "H:MM" with an hour up to 24 and two minute digits is a time of day and
// reads as one ("zwölf Uhr dreißig", "ein Uhr"); a colon read out as
// "Doppelpunkt" is never what a speaker says there.
std::optional<std::string> TokenPass::time_reading(const std::string& number) const {
    const size_t colon = number.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || number.size() != colon + 3) return std::nullopt;
    for (size_t k = 0; k < number.size(); ++k)
        if (k != colon && !is_pass_digit(number[k])) return std::nullopt;
    const int hour = std::stoi(number.substr(0, colon));
    const int minute = std::stoi(number.substr(colon + 1));
    if (hour > 24 || minute > 59) return std::nullopt;
    std::string text = vv.cardinal(number.substr(0, colon), hour == 0 ? 0 : 1) + " Uhr";
    if (minute > 0) text += " " + vv.cardinal(std::to_string(minute), 0);
    return text;
}

// The index of the last character of a "Uhr" word that follows position i
// after blanks, or i when none follows.
size_t TokenPass::after_uhr(size_t i) const {
    size_t k = i + 1;
    // at() gives '\0' past the end, which counts as blank: stop at the line's end.
    while (k < line->size() && is_blank_char(uc(at(k)))) ++k;
    if (at(k) == 'U' && at(k + 1) == 'h' && at(k + 2) == 'r' && !is_pass_letter(at(k + 3))) return k + 2;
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
    static const char* const kParts[] = {nullptr, nullptr, "halb", "Drittel", "Viertel", "F\xFCnftel",
                                         "Sechstel", "Siebtel", "Achtel", "Neuntel", "Zehntel"};
    if (pending.empty() || pending.size() > 2 || pending.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    size_t k = i + 1;
    while (is_pass_digit(at(k))) ++k;
    if (k == i + 1 || k - i - 1 > 2) return std::nullopt;
    const char after = at(k);
    if (after == '/' || ((after == '.' || after == ',' || after == ':') && is_pass_digit(at(k + 1))))
        return std::nullopt;
    const int numerator = std::stoi(pending);
    const int denominator = std::stoi(line->substr(i + 1, k - i - 1));
    if (numerator < 1 || denominator > 10 || numerator >= denominator) return std::nullopt;
    end = k;
    const std::string count = numerator == 1 ? std::string("ein") : vv.cardinal(pending, 0);
    return count + " " + kParts[denominator];
}

size_t TokenPass::symbol(size_t i) {
    ++produced;
    closed = false;
    const char c = (*line)[i];
    size_t end = 0;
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
        if (std::optional<std::string> u = compound_unit(pending, i, end)) {
            write(*u + " ");
            pending.clear();
            number_written = false;
            return end - 1;
        }
        std::optional<std::string> unit = vv.expand_unit(pending);
        // "km/h": the unit stands for itself, the sign is not spoken.
        write((unit ? *unit : pending) + " ");
        pending.clear();
        number_written = false;
        if (unit) {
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
        if (std::optional<std::string> e = vv.expand_symbol(uc(c))) write(*e + " ");
    }
    digits = 0;
    return i;
}

void TokenPass::letter(char c) {
    ++produced;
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
    std::optional<std::string> unit = vv.expand_unit(pending);
    write((unit ? *unit : pending) + " ");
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
            if (pending.size() >= 3 && pending.compare(pending.size() - 3, 3, "str") == 0) {
                write(pending + "a\xDF" "e  ");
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
    return (c == '.' || c == '!' || c == '?') && (i == 0 || is_blank(uc(text[i - 1]))) && i + 1 < text.size() &&
           is_blank(uc(text[i + 1]));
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
    while (i > 0 && is_blank(uc(text[i - 1]))) --i;
    return i > 0 && !sentence_mark_at(text.substr(0, i) + " ", i - 1);
}

void TokenPass::end_sentence() {
    finish();
    if (sentence_open(tail)) write(". ");
    closed = true;
}

// A sentence of standard input waits this long for its end before the text
// read so far is handed on as it stands.
constexpr size_t kOpenSentenceBytes = 1 << 20;

}  // namespace

// The pass over standard input, kept from line to line.
struct VV::LinePass {
    explicit LinePass(const VV& vv) : pass(vv) {}
    TokenPass pass;
    size_t scanned = 0;  // the open text before this holds no sentence end
    // Preprocessed text not yet passed: the pass takes it in the pieces a
    // named file's preprocessed text is read in, so both read alike.
    std::string text;
    void run(const std::string& piece) {
        if (debug_level > 1) log_printf("IN VV: %s", piece.c_str());
        pass.run_line(clean_line(to_latin1(piece)));
    }
    void run_pieces() {
        for (size_t end; (end = piece_end(text)) != std::string::npos; text.erase(0, end)) run(text.substr(0, end));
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

// The token file of a chunked run takes every chunk in turn through one
// buffered stream, emptied through its own descriptor once it has grown;
// the chunk itself is read back from memory, so a line of input costs no
// system call of its own. The lines go through one pass, as the lines of
// a named file do; a chunk is what they hold of finished sentences.
FILE* VV::chunk_pass(const std::string& text, ChunkLine kind, const char* token_file, FILE*& file) {
    create_failed = false;
    if (file && file_bytes >= kChunkFileBytes) {
        std::fflush(file);
        std::rewind(file);
        file_bytes = 0;
        if (ftruncate(fileno(file), 0) != 0) {
            counted_fclose(file);
            file = nullptr;
        }
    }
    if (!file) {
        file = token_file ? create_token_file(token_file) : nullptr;
        file_bytes = 0;
    }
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
        if (cut == 0 && open.size() > kOpenSentenceBytes) {
            log_printf("Sentence cut after %zu bytes of tokens\n", open.size());
            cut = open.size();
        }
    }
    if (cut == 0) {
        // A mark is written with its blank: only the last character can
        // still become one.
        line_pass->scanned = open.empty() ? 0 : open.size() - 1;
        return nullptr;
    }
    chunk.assign(open, 0, cut);
    open.erase(0, cut);
    line_pass->scanned = 0;
    if (kind == ChunkLine::last) line_pass.reset();
    std::fwrite(chunk.data(), 1, chunk.size(), file);
    file_bytes += static_cast<long>(chunk.size());
    bool tokens = false;
    for (char c : chunk)
        if (!is_blank(uc(c))) {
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

bool VV::read_input_line(std::string& line) {
    if (input_exhausted || !input_stream) {
        line.clear();
        return false;
    }
    if (read_line_piece(input_stream, line)) return true;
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
    const auto handle = [&](const std::string& raw) {
        if (debug_level > 1) log_printf("IN VV: %s", raw.c_str());
        pass.run_line(clean_line(to_latin1(raw)));
        std::fwrite(pass.output().data(), 1, pass.output().size(), tokens);
        pass.output().clear();
    };
    if (text) {
        handle(*text);
    } else if (string_mode) {
        handle(input ? input : "");
    } else if (in) {
        std::string raw;
        while (read_line_piece(in, raw)) {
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
