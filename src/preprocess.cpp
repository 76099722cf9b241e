#include "preprocess.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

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

bool read_whole(FILE* stream, std::string& text) {
    // A file's length known in advance spares the copies of a growing text.
    const long length = file_length(stream);
    if (length > 0) text.reserve(static_cast<size_t>(length));
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
    return !std::ferror(stream);
}

}  // namespace

void TokenReader::set_separators(const std::string& characters) {
    for (char c : characters) separators.set(static_cast<unsigned char>(c));
}

TokenReader::TokenReader(const std::string& input_path, std::string separator_chars) {
    set_separators(separator_chars);
    if (input_path == "-") {
        opened = read_whole(stdin, text);
    } else if (FILE* in = std::fopen(input_path.c_str(), "rb")) {
        opened = read_whole(in, text);
        std::fclose(in);
    }
    if (!opened) {
        log_printf("Cannot open %s\n", input_path.c_str());
        text.clear();
        return;
    }
    // UTF-8 text becomes ISO-8859-1 here; ISO-8859-1 text stays as it is.
    make_latin1(text);
}

TokenReader::TokenReader(FromText, const std::string& input, std::string separator_chars)
    : text(to_latin1(input)), opened(true) {
    set_separators(separator_chars);
}

void TokenReader::set_context(const std::string& tokens) {
    older.clear();
    size_t from = 0, blank;
    while ((blank = tokens.find(' ', from)) != std::string::npos) {
        older.push_back(blank - from);
        from = blank + 1;
    }
    older_length = from;
    built.assign(tokens, 0, from);
}

std::string TokenReader::context(size_t count) const {
    // The window's older part is its tokens in order, each with its blank.
    const size_t tokens = older.size() + (current_token.empty() ? 0 : 1);
    size_t skipped = tokens > count ? tokens - count : 0;
    size_t from = 0;
    auto length = older.begin();
    for (; skipped > 0 && length != older.end(); --skipped, ++length) from += *length + 1;
    std::string kept;
    if (skipped == 0) kept.assign(built, from, older_length - from);
    if (!current_token.empty() && skipped == 0) kept.append(current_token).push_back(' ');
    return kept;
}

bool TokenReader::read_token(std::string& token) {
    token.clear();
    // NUL bytes are no text: they separate tokens like blanks.
    while (position < text.size() && (is_space_char(text[position]) || text[position] == '\0')) {
        cutting = false;
        ++position;
    }
    if (position >= text.size()) return false;
    if (is_separator(text[position])) {
        token = text[position++];
        cutting = false;
        return true;
    }
    size_t start = position;
    while (position < text.size()) {
        char c = text[position];
        if (is_space_char(c) || c == '\0' || is_separator(c)) break;
        if (position - start == kMaxWindowToken) {
            if (!cutting) log_printf("TOKEN TOO LONG %.*s...\n", 60, text.c_str() + start);
            cutting = true;
            break;
        }
        ++position;
    }
    if (position >= text.size() || is_space_char(text[position]) || text[position] == '\0' ||
        is_separator(text[position]))
        cutting = false;
    token.assign(text, start, position - start);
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
    have_lookahead = read_token(lookahead);
    if (!have_lookahead) lookahead.clear();

    // The window of the step before already ends with the new current
    // token: only the new lookahead is added and old tokens dropped.
    if (first) built.append(current_token).push_back(' ');
    if (have_lookahead) built.append(lookahead).push_back(' ');
    size_t needed = current_token.size() + 1 + (have_lookahead ? lookahead.size() + 1 : 0);
    size_t dropped = 0;
    while (!older.empty() && older_length + needed > kWindowRoom) {
        older_length -= older.front() + 1;
        dropped += older.front() + 1;
        older.pop_front();
    }
    built.erase(0, dropped);
    current = older_length;
    return true;
}

void TokenReader::join_abbreviation_parts(const AbbreviationList& list) { text = list.join_parts(text); }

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
    }
}

std::string AbbreviationList::expand(const std::string& token) const {
    if (token.compare(0, 7, "street(") == 0 && token.size() > 7) {
        auto found = entries.find(token.substr(7, token.size() - 8));
        return found == entries.end() ? token : found->second;
    }
    if (token.size() > longest_key) return token;
    auto found = entries.find(token);
    return found == entries.end() ? token : found->second;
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
        while (reader.advance(offset)) {
            std::string token = window.substr(offset, window.find(' ', offset) - offset);
            std::string rest;
            if (pending != SaidUnit::None && drop_said_unit(token, pending, rest)) {
                pending = SaidUnit::None;
                write_result(out, rest);
                continue;
            }
            handle_commands(token);
            std::string wrapped = rules->apply(window, offset);
            pending = unit_said_by(wrapped);
            std::string result = abbreviations ? abbreviations->expand(wrapped) : wrapped;
            write_result(out, expand_category(result));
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

std::unique_ptr<AbbreviationList> read_abbreviations(const std::string& path) {
    if (path.empty()) return nullptr;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        log_printf("Cannot open %s\n", path.c_str());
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
        return;
    }
    auto rules = std::make_unique<PreprocRuleSet>(rules_file);
    std::fclose(rules_file);
    impl = std::make_unique<Preprocessor>(std::move(rules), read_abbreviations(abbreviation_path),
                                          directory_of(rules_path));
}

LinePreprocessor::~LinePreprocessor() = default;

std::string LinePreprocessor::run(const std::string& line) {
    if (!impl) return line;
    TokenReader reader(TokenReader::FromText{}, impl->join_parts(to_latin1(line)));
    reader.set_context(context);
    std::string out;
    impl->run(reader, out, nullptr);
    context = reader.context(8);
    // The line end stays, so a line's last word is not joined to the next.
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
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
