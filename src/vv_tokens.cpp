// The normaliser's token pass: raw text line by line into the token file.
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diag.h"
#include "latin1.h"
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
        mark(symbol, "%&$=*+<>()/-");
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

const CharSets& sets() {
    static const CharSets s;
    return s;
}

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

// One line of input including its LF; false at the end of the stream.
bool read_line(FILE* in, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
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
    int produced_count() const { return produced; }
    std::string& output() { return out; }

private:
    char at(size_t k) const { return k < line->size() ? (*line)[k] : '\0'; }
    void write(const std::string& text) { out += text; }
    std::string reading(const std::string& number) const {
        if (std::optional<std::string> t = time_reading(number)) return *t;
        return vv.decimal(number).value_or("");
    }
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
    std::string pending;
    int digits = 0;
    bool closed = true;
    bool comma = false;
    int blank_run = 0;
    int produced = 0;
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
    if (n == '.' && plain && (m == ' ' || m == '\n' || m == '\t' || m == '\0')) {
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

// After a dative or genitive article or contraction the ordinal takes the
// weak ending: "am dritten Mai", "seit dem ersten April".
std::string TokenPass::declined_ordinal(const std::string& word) const {
    if (word.empty() || word.back() != 'e') return word;
    size_t end = out.find_last_not_of(' ');
    if (end == std::string::npos) return word;
    const size_t start = out.find_last_of(' ', end);
    std::string previous = out.substr(start == std::string::npos ? 0 : start + 1,
                                      end - (start == std::string::npos ? 0 : start + 1) + 1);
    if (!previous.empty() && previous[0] >= 'A' && previous[0] <= 'Z') previous[0] = static_cast<char>(previous[0] - 'A' + 'a');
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

size_t TokenPass::symbol(size_t i) {
    ++produced;
    closed = false;
    const char c = (*line)[i];
    if (digits > 0) {
        write_number();
    } else if (!pending.empty()) {
        std::optional<std::string> unit = vv.expand_unit(pending);
        // "km/h": the unit stands for itself, the sign is not spoken.
        write((unit ? *unit : pending) + " ");
        pending.clear();
        if (unit) {
            digits = 0;
            return i;
        }
    }
    const char n = at(i + 1);
    if (c != '-' || is_pass_digit(n) || is_pass_symbol(n)) {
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
    std::optional<std::string> unit = vv.expand_unit(pending);
    write((unit ? *unit : pending) + " ");
    pending.clear();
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
    if (mark == '.' && blank_run == 0 && is_blank_char(uc(n))) {
        if (digits == 0) {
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

}  // namespace

FILE* VV::next_input(const char* mode, const char* input, int incremental, const char*,
                     const char* token_file) {
    try {
        return token_pass(mode, input, incremental, token_file);
    } catch (const std::bad_alloc&) {
        vv_allocation_failed(__LINE__, "result");
    }
}

FILE* VV::token_pass(const char* mode, const char* input, int incremental, const char* token_file) {
    if (input_exhausted) return nullptr;
    const bool string_mode = mode && std::strcmp(mode, "STRING") == 0;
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
    if (string_mode) {
        handle(input ? input : "");
    } else if (in) {
        std::string raw;
        while (read_line(in, raw)) {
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
