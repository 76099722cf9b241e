#include "preprocess.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <utility>

#include <sys/stat.h>

#include "abbreviation_parts.h"
#include "categories.h"
#include "diag.h"
#include "latin1.h"
#include "preproc_rules.h"
#include "text_lines.h"
#include "tfile.h"

bool is_space_char(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// ---- token reader ----

namespace {

constexpr size_t kInputBlock = 65536;

bool is_regular_file(FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the whole of a file is UTF-8 beyond ASCII; the file is read to
// its end and put back at its start.
bool scan_utf8(FILE* f, bool& failed) {
    Utf8Scan scan;
    char block[8192];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) scan.feed(block, n);
    failed = std::ferror(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0;
    return scan.utf8_beyond_ascii();
}

}  // namespace

void TokenReader::set_separators(const std::string& characters) {
    for (char c : characters) separators.set(static_cast<unsigned char>(c));
    for (int c = 1; c < 256; ++c) plain[c] = !is_space_char(static_cast<char>(c)) && !separators[static_cast<size_t>(c)];
}

TokenReader::TokenReader(const std::string& path, std::string separator_chars) : input_path(path) {
    set_separators(separator_chars);
    FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    bool failed = in == nullptr;
    if (in && is_regular_file(in)) {
        utf8 = scan_utf8(in, failed);
        input = in;
        input_done = false;
    } else if (in) {
        // A pipe cannot be read twice: its text is held whole.
        char block[8192];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
        failed = std::ferror(in) != 0;
        make_latin1(text);
        if (in != stdin) std::fclose(in);
    }
    if (failed) {
        log_printf("Cannot open %s\n", path.c_str());
        text.clear();
        input_done = true;
        return;
    }
    opened = true;
}

TokenReader::TokenReader(FromText, std::string input_text, std::string separator_chars)
    : text(std::move(input_text)), opened(true) {
    // Converted where it lies: a line of standard input is not copied again.
    make_latin1(text);
    set_separators(separator_chars);
}

void TokenReader::restart(std::string input_text) {
    text = std::move(input_text);
    if (beyond_ascii(text)) make_latin1(text);
    older.clear();
    older_first = older_length = 0;
    built.clear();
    reset_reading();
}

void TokenReader::restart_after(std::string input_text, size_t kept, bool may_be_utf8) {
    text = std::move(input_text);
    if (may_be_utf8 && beyond_ascii(text)) make_latin1(text);
    // The window ends in the current token (still to be made older) and
    // the look-ahead; the oldest tokens beyond `kept` go.
    const size_t tokens = older.size() - older_first + (current_token.empty() ? 0 : 1);
    size_t skipped = tokens > kept ? tokens - kept : 0;
    size_t from = 0, first = older_first;
    for (; skipped > 0 && first < older.size(); --skipped, ++first) from += older[first] + 1;
    if (skipped > 0) {
        older.clear();
        built.clear();
    } else {
        built.resize(older_length);
        built.erase(0, from);
        older.erase(older.begin(), older.begin() + static_cast<std::ptrdiff_t>(first));
        if (!current_token.empty()) {
            built.append(current_token).push_back(' ');
            older.push_back(current_token.size());
        }
    }
    older_first = 0;
    older_length = built.size();
    reset_reading();
}

void TokenReader::reset_reading() {
    position = 0;
    state = ReaderState::normal;
    last = ' ';
    due_separator = 0;
    held = -1;
    started = finished = cutting = false;
    current_token.clear();
    lookahead.clear();
    have_lookahead = false;
    token_buffer.clear();
    lookahead_paragraph = current_paragraph = false;
    newlines = 0;
}

TokenReader::~TokenReader() {
    if (input && input != stdin) std::fclose(input);
}

bool TokenReader::fill() {
    // One character more than is taken stays in the text while the input
    // goes on: a combining mark at the start of a block composes with it.
    while (!input_done && ready() - position < 2) {
        text.erase(0, position);
        if (joiner) joined -= position;
        position = 0;
        char block[kInputBlock];
        const size_t n = std::fread(block, 1, sizeof block, input);
        if (n == 0) {
            if (std::ferror(input)) log_printf("Cannot read %s\n", input_path.c_str());
            if (utf8) converter.finish(text);
            input_done = true;
            break;
        }
        if (utf8)
            converter.feed(block, n, text);
        else
            text.append(block, n);
        join_ready();
    }
    if (joiner && input_done) join_ready();
    return position < text.size();
}

int TokenReader::next_char() {
    if (state == ReaderState::separator_due) {
        const int after = peek();
        state = after >= 0 && after != '\0' && !is_space_char(static_cast<char>(after)) ? ReaderState::blank_due
                                                                                        : ReaderState::normal;
        return last = due_separator;
    }
    if (state == ReaderState::blank_due) {
        state = ReaderState::normal;
        return last = ' ';
    }
    for (;;) {
        int c = take();
        if (c < 0) return -1;
        if (c == '\n') ++newlines;
        // NUL bytes are no text: they separate tokens like blanks.
        if (c == '\0') c = ' ';
        if (is_space_char(static_cast<char>(c))) {
            if (is_space_char(static_cast<char>(last))) continue;
            return last = c;
        }
        if (is_separator(c)) {
            if (!is_space_char(static_cast<char>(last))) {
                due_separator = c;
                state = ReaderState::separator_due;
                return last = ' ';
            }
            const int after = peek();
            if (after >= 0 && after != '\0' && !is_space_char(static_cast<char>(after))) state = ReaderState::blank_due;
        }
        return last = c;
    }
}

void TokenReader::set_context(const std::string& tokens) {
    older.clear();
    older_first = 0;
    // Room for a line's tokens at once.
    older.reserve(32);
    size_t from = 0, blank;
    while ((blank = tokens.find(' ', from)) != std::string::npos) {
        older.push_back(blank - from);
        from = blank + 1;
    }
    older_length = from;
    built.assign(tokens, 0, from);
}

void TokenReader::context(size_t count, std::string& kept) const {
    // The window's older part is its tokens in order, each with its blank.
    const size_t tokens = older.size() - older_first + (current_token.empty() ? 0 : 1);
    size_t skipped = tokens > count ? tokens - count : 0;
    size_t from = 0;
    auto length = older.begin() + static_cast<std::ptrdiff_t>(older_first);
    for (; skipped > 0 && length != older.end(); --skipped, ++length) from += *length + 1;
    kept.clear();
    if (skipped == 0) kept.assign(built, from, older_length - from);
    if (!current_token.empty() && skipped == 0) kept.append(current_token).push_back(' ');
}

bool TokenReader::read_token(std::string& token) {
    token.clear();
    int c = held >= 0 ? held : next_char();
    held = -1;
    for (; c >= 0 && is_space_char(static_cast<char>(c)); c = next_char()) cutting = false;
    // An empty line before the token starts a paragraph.
    lookahead_paragraph = newlines >= 2;
    if (c < 0) return false;
    // The stream puts a blank after every separator, so a token ends at a
    // blank or the end of the input, or is cut when it would not fit.
    for (; c >= 0 && !is_space_char(static_cast<char>(c)); c = next_char()) {
        if (token.size() == kMaxWindowToken) {
            if (!cutting) log_printf("TOKEN TOO LONG %.*s...\n", 60, token.c_str());
            cutting = true;
            held = c;
            newlines = 0;
            return true;
        }
        token += static_cast<char>(c);
        // The plain characters after it, as next_char would hand them out
        // one by one, taken from the buffer at once.
        if (state == ReaderState::normal) {
            const size_t from = position, room = kMaxWindowToken - token.size(), end_ready = ready();
            size_t end = from;
            while (end - from < room && end + 2 <= end_ready && plain[static_cast<unsigned char>(text[end])]) ++end;
            if (end > from) {
                token.append(text, from, end - from);
                last = static_cast<unsigned char>(text[end - 1]);
                position = end;
            }
        }
    }
    cutting = false;
    // The blank that ended the token is the first of the gap to the next.
    newlines = c == '\n' ? 1 : 0;
    return true;
}

const std::string* TokenReader::next_token() {
    std::string token;
    if (!read_token(token)) return nullptr;
    while (!token_buffer.empty() && token_buffer.size() + 1 + token.size() >= kTokenBufferRoom) {
        const size_t blank = token_buffer.find(' ');
        if (blank == std::string::npos) {
            token_buffer.clear();
            break;
        }
        token_buffer.erase(0, blank + 1);
    }
    // The token of the call before becomes an older one.
    if (!token_buffer.empty() && token_buffer.back() != ' ') token_buffer += ' ';
    token_buffer += token;
    return &token_buffer;
}

bool TokenReader::drop_oldest() {
    if (older_first == older.size()) return false;
    const size_t oldest = older[older_first++];
    older_length -= oldest + 1;
    built.erase(0, oldest + 1);
    // The dropped lengths go once they are half the vector.
    if (2 * older_first >= older.size()) {
        older.erase(older.begin(), older.begin() + static_cast<std::ptrdiff_t>(older_first));
        older_first = 0;
    }
    return true;
}

bool TokenReader::next_window(std::string& window, size_t& current) {
    if (!advance(current)) return false;
    window = built;
    return true;
}

bool TokenReader::advance(size_t& current) {
    if (finished) return false;
    if (!started) {
        started = true;
        have_lookahead = read_token(lookahead);
    }
    if (!have_lookahead) {
        finished = true;
        return false;
    }
    const bool first = current_token.empty();
    if (!first) {
        older.push_back(current_token.size());
        older_length += current_token.size() + 1;
    }
    current_token.swap(lookahead);
    current_paragraph = lookahead_paragraph;
    have_lookahead = read_token(lookahead);
    if (!have_lookahead) lookahead.clear();

    // The window of the step before already ends with the new current
    // token: only the new lookahead is added and old tokens dropped.
    if (first) built.append(current_token).push_back(' ');
    if (have_lookahead) built.append(lookahead).push_back(' ');
    const size_t needed = current_token.size() + 1 + (have_lookahead ? lookahead.size() + 1 : 0);
    while (older_length + needed > kWindowRoom && drop_oldest()) {
    }
    current = older_length;
    return true;
}

void TokenReader::join_abbreviation_parts(const AbbreviationList& list) {
    joiner = &list;
    joined = position;
    join_ready();
}

void TokenReader::join_ready() {
    if (!joiner) return;
    size_t cut = text.size();
    if (!input_done) {
        // A run of parts goes on only after a dot: a blank after anything
        // else ends every run, so the text up to there can be joined now.
        cut = joined;
        for (size_t i = text.size(); i > joined + 1;) {
            --i;
            if (is_space_char(text[i]) && text[i - 1] != '.') {
                cut = i;
                break;
            }
        }
    }
    if (cut <= joined) return;
    const std::string done = joiner->join_parts(text.substr(joined, cut - joined));
    text.replace(joined, cut - joined, done);
    joined += done.size();
}

// ---- abbreviation list ----

AbbreviationList::AbbreviationList(FILE* file) {
    if (!file) return;
    long length = file_length(file);
    if (length > kAbbreviationFileLimit) {
        log_printf("LENGTH OF ABBREVIATIONLIST EXCEEDS 65526\n");
        return;
    }
    std::string line;
    while (read_text_line(file, line)) {
        if (line.size() < 3 || line[0] == '#') continue;
        strip_line_end(line);
        if (line.size() > kAbbreviationLineLimit) {
            log_printf("Abbreviation line longer than %zu characters skipped: %.40s...\n", kAbbreviationLineLimit,
                       line.c_str());
            continue;
        }
        size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        // The first line of a key counts.
        entries.emplace(line.substr(0, tab), line.substr(tab + 1));
        longest_key = std::max(longest_key, tab);
        last_of_key.set(static_cast<unsigned char>(line[tab - 1]));
    }
}

std::string AbbreviationList::expand(const std::string& token) const {
    const std::string* expansion = find(token);
    return expansion ? *expansion : token;
}

const std::string* AbbreviationList::find(const std::string& token) const {
    if (token.size() > 7 && token[0] == 's' && token.compare(0, 7, "street(") == 0) {
        auto found = entries.find(token.substr(7, token.size() - 8));
        return found == entries.end() ? nullptr : &found->second;
    }
    if (token.empty() || token.size() > longest_key || !last_of_key[static_cast<unsigned char>(token.back())])
        return nullptr;
    auto found = entries.find(token);
    return found == entries.end() ? nullptr : &found->second;
}

std::string AbbreviationList::join_parts(const std::string& text) const {
    return join_abbreviation_parts(text, [this](const std::string& key) { return has(key); });
}

// ---- the preprocessor ----

namespace {

const char* const kRulesCommand = "{UsePrepocRules:";
const char* const kAbbreviationCommand = "{UseAbbreviationList:";

// The file named by a command token "{prefix:name}", or false.
bool command_file(const std::string& token, const char* prefix, std::string& name) {
    size_t n = std::strlen(prefix);
    if (token.compare(0, n, prefix) != 0) return false;
    size_t close = token.find('}', n);
    if (close == std::string::npos) return false;
    name = token.substr(n, close - n);
    return true;
}

// Words after a time or an amount that the expansion has already said:
// "12:30 Uhr" is "zwölf Uhr dreissig", "3,50 Euro" is "drei Euro fünfzig".
enum class SaidUnit { None, Clock, Euro };

SaidUnit unit_said_by(const std::string& wrapped) {
    // Only these categories say a unit; most tokens come back bare.
    if (wrapped.empty() || (wrapped[0] != 't' && wrapped[0] != 'm')) return SaidUnit::None;
    if (wrapped.compare(0, 5, "time(") == 0 || wrapped.compare(0, 16, "time_before_Uhr(") == 0) return SaidUnit::Clock;
    if (wrapped.compare(0, 11, "money_post(") == 0) return SaidUnit::Euro;
    return SaidUnit::None;
}

// The token without the unit word it repeats, keeping any final marks;
// false when the token is not that word.
bool drop_said_unit(const std::string& token, SaidUnit unit, std::string& rest) {
    size_t end = token.find_last_not_of(".,;:?!");
    if (end == std::string::npos) return false;
    std::string word = token.substr(0, end + 1);
    bool said = unit == SaidUnit::Clock ? (word == "Uhr" || word == "h")
                                        : unit == SaidUnit::Euro && (word == "Euro" || word == "EUR" || word == "\x80");
    if (!said) return false;
    rest = token.substr(end + 1);
    return true;
}

// Every result ends in a blank; a final mark stands apart and a sentence
// mark ends the line.
void write_result(std::string& out, const std::string& result) {
    if (result.empty()) return;
    char last = result.back();
    out.append(result, 0, result.size() - 1);
    bool mark = last != '\0' && std::strchr(",.;:?!", last);
    if (mark) out += ' ';
    out += last;
    out += ' ';
    if (mark && std::strchr(".;?!", last)) out += '\n';
}

}  // namespace

class Preprocessor {
public:
    Preprocessor(std::unique_ptr<PreprocRuleSet> rule_set, std::unique_ptr<AbbreviationList> list,
                 std::string directory)
        : rules(std::move(rule_set)), abbreviations(std::move(list)), data_dir(std::move(directory)) {}

    // Writes the preprocessed text to out; with a file, in blocks to it.
    void run(TokenReader& reader, std::string& out, FILE* file) {
        const std::string& window = reader.window();
        size_t offset = 0;
        SaidUnit pending = SaidUnit::None;
        bool written = false;
        while (reader.advance(offset)) {
            std::string token = window.substr(offset, window.find(' ', offset) - offset);
            std::string rest;
            if (pending != SaidUnit::None && drop_said_unit(token, pending, rest)) {
                pending = SaidUnit::None;
                write_result(out, rest);
                continue;
            }
            // An empty line ends a sentence: it stays in the text.
            if (reader.paragraph_before() && written) out += "\n\n";
            written = true;
            handle_commands(token);
            std::string wrapped = rules->apply(window, offset);
            pending = unit_said_by(wrapped);
            const std::string* expansion = abbreviations ? abbreviations->find(wrapped) : nullptr;
            write_result(out, expand_category(expansion ? *expansion : wrapped));
            if (file && out.size() >= 65536) {
                std::fwrite(out.data(), 1, out.size(), file);
                out.clear();
            }
        }
        if (file) {
            std::fwrite(out.data(), 1, out.size(), file);
            out.clear();
        }
    }

    std::string join_parts(const std::string& text) const {
        return abbreviations ? abbreviations->join_parts(text) : text;
    }

private:
    void handle_commands(const std::string& token) {
        if (token.empty() || token[0] != '{') return;
        std::string name;
        if (command_file(token, kRulesCommand, name)) {
            if (FILE* f = open_named(token, name)) {
                rules = std::make_unique<PreprocRuleSet>(f);
                std::fclose(f);
                log_printf("%s", rules->print().c_str());
            }
        } else if (command_file(token, kAbbreviationCommand, name)) {
            if (FILE* f = open_named(token, name)) {
                abbreviations = std::make_unique<AbbreviationList>(f);
                std::fclose(f);
            }
        }
    }

    FILE* open_named(const std::string& token, const std::string& name) const {
        if (!is_plain_file_name(name)) {
            log_printf("Command %s ignored: only file names of the data directory are allowed\n", token.c_str());
            return nullptr;
        }
        std::string path = data_dir + name;
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) log_printf("Cannot open %s\n", path.c_str());
        return f;
    }

    std::unique_ptr<PreprocRuleSet> rules;
    std::unique_ptr<AbbreviationList> abbreviations;
    std::string data_dir;
};

namespace {

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Without its rules the preprocessor would leave dates, times, amounts and
// addresses to be read digit by digit: the file is required.
void missing_rules(const std::string& path) { report_unusable_file(path, "missing or unreadable", true); }

std::unique_ptr<AbbreviationList> read_abbreviations(const std::string& path) {
    if (path.empty()) return nullptr;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        log_printf("Cannot open %s\n", path.c_str());
        note_missing_optional_file(path, "the preprocessor expands no abbreviations");
        return nullptr;
    }
    auto list = std::make_unique<AbbreviationList>(f);
    std::fclose(f);
    return list;
}

}  // namespace

LinePreprocessor::LinePreprocessor(const std::string& rules_path, const std::string& abbreviation_path) {
    FILE* rules_file = std::fopen(rules_path.c_str(), "r");
    if (!rules_file) {
        log_printf("Cannot open %s\n", rules_path.c_str());
        missing_rules(rules_path);
        return;
    }
    auto rules = std::make_unique<PreprocRuleSet>(rules_file);
    std::fclose(rules_file);
    impl = std::make_unique<Preprocessor>(std::move(rules), read_abbreviations(abbreviation_path),
                                          directory_of(rules_path));
}

LinePreprocessor::~LinePreprocessor() = default;

void LinePreprocessor::run(const std::string& line, std::string& out) {
    if (!impl) {
        out = line;
        return;
    }
    // Converted in a kept buffer: a line in ISO-8859-1 is neither copied
    // into a new string nor changed.
    latin = line;
    bool converted = false;
    if (beyond_ascii(latin)) {
        make_latin1(latin);
        converted = latin != line;
    }
    // Joining drops only blanks after a dot: a line that was no UTF-8
    // stays none, and only a converted one is looked at again.
    std::string text = impl->join_parts(latin);
    // The last tokens of the line before lead the windows of this one.
    if (reader)
        reader->restart_after(std::move(text), 8, converted);
    else
        reader = std::make_unique<TokenReader>(TokenReader::FromText{}, std::move(text));
    out.clear();
    impl->run(*reader, out, nullptr);
    // Every result ends in a blank, so a line's last word is not joined to
    // the next; the line end itself is no more than that blank.
}

int preprocess(const std::string& rules_path, const std::string& abbreviation_path,
               const std::string& input_path, const std::string& output_path) {
    TokenReader reader(input_path);
    if (!reader.is_open()) {
        user_message("Cannot open %s\n", input_path.c_str());
        return PREPROCESS_NO_INPUT;
    }
    FILE* out = create_private_file(output_path, 0600);
    if (!out) {
        log_printf("Cannot open %s\n", output_path.c_str());
        user_message("Cannot create %s\n", output_path.c_str());
        return PREPROCESS_NO_OUTPUT;
    }
    FILE* rules_file = std::fopen(rules_path.c_str(), "r");
    if (!rules_file) {
        log_printf("Cannot open %s\n", rules_path.c_str());
        missing_rules(rules_path);
        std::fclose(out);
        return PREPROCESS_NO_RULES;
    }
    auto rules = std::make_unique<PreprocRuleSet>(rules_file);
    std::fclose(rules_file);

    std::unique_ptr<AbbreviationList> abbreviations = read_abbreviations(abbreviation_path);
    if (abbreviations) reader.join_abbreviation_parts(*abbreviations);
    std::string text;
    Preprocessor(std::move(rules), std::move(abbreviations), directory_of(rules_path)).run(reader, text, out);

    bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0) failed = true;
    if (failed) {
        log_printf("Cannot write %s\n", output_path.c_str());
        user_message("Cannot write %s\n", output_path.c_str());
        return PREPROCESS_NO_OUTPUT;
    }
    return PREPROCESS_OK;
}
