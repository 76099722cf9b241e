// The preprocessor for named input files: token window, rules, abbreviation
// list and category expansion, writing the preprocessed text that the
// normaliser reads.
#pragma once

#include <bitset>
#include <cstdio>
#include <vector>
#include <memory>
#include <string>
#include <unordered_map>

#include "latin1.h"

// Results of preprocess(). Anything but PREPROCESS_OK means the output is not
// to be used; PREPROCESS_NO_INPUT and PREPROCESS_NO_OUTPUT are already
// reported on standard error and should fail the run.
constexpr int PREPROCESS_OK = 0;
constexpr int PREPROCESS_NO_RULES = 2;   // rules file missing: output left empty
constexpr int PREPROCESS_NO_INPUT = 3;   // input file cannot be opened
constexpr int PREPROCESS_NO_OUTPUT = 4;  // output file cannot be created or written

// Runs the preprocessor over input_path ("-" for standard input) into
// output_path. abbreviation_path may be empty (no list). The files that the
// text's "{UsePrepocRules:" and "{UseAbbreviationList:" commands name are
// looked up in the directory of rules_path (the data directory).
int preprocess(const std::string& rules_path, const std::string& abbreviation_path,
               const std::string& input_path, const std::string& output_path);

class Preprocessor;
class TokenReader;

// The preprocessor of a standard-input run: one line at a time, with the
// rules and the abbreviation list (and the files that commands choose)
// kept from line to line.
class LinePreprocessor {
public:
    LinePreprocessor(const std::string& rules_path, const std::string& abbreviation_path);
    ~LinePreprocessor();
    LinePreprocessor(const LinePreprocessor&) = delete;
    LinePreprocessor& operator=(const LinePreprocessor&) = delete;
    // False when the rules file could not be read: the text then goes to
    // the normaliser as it stands, as with a named file.
    bool ready() const { return impl != nullptr; }
    // The preprocessed text of one line (ISO-8859-1) into out; the
    // caller's buffer is kept from line to line.
    void run(const std::string& line, std::string& out);

private:
    std::unique_ptr<Preprocessor> impl;
    std::unique_ptr<TokenReader> reader;  // one for all lines: its buffers stay
    std::string latin;  // the line in ISO-8859-1, its buffer kept
};

// The window of text the rules look at: older tokens, the current token and
// one token of look-ahead, each followed by a single blank.
constexpr size_t kWindowCapacity = 1024;
constexpr size_t kWindowRoom = kWindowCapacity - 5;
// The longest token: a current and a look-ahead token of this length still
// fit the window together. Longer tokens are cut into pieces.
constexpr size_t kMaxWindowToken = (kWindowRoom - 2) / 2;

// The single-token form drops old tokens once its buffer holds this much.
constexpr size_t kTokenBufferRoom = 960;
class AbbreviationList;

class TokenReader {
public:
    // separators: characters that always stand as tokens of their own.
    // A named file is read in blocks, not held whole.
    explicit TokenReader(const std::string& input_path, std::string separators = "()&%");
    // Reads the given text instead of a file.
    struct FromText {};
    TokenReader(FromText, std::string text, std::string separators = "()&%");
    ~TokenReader();
    // Reads the given text from its start, as a new reader of it would.
    void restart(std::string text);
    // The same, with this reader's last `kept` tokens leading the new
    // windows, as set_context(context(kept)) would put them, without the
    // tokens being written out and read back. Only text that may be UTF-8
    // is looked at for conversion.
    void restart_after(std::string text, size_t kept, bool may_be_utf8);
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    bool is_open() const { return opened; }
    // The next window and the offset of its current token in it; false when
    // every token has been handed out.
    bool next_window(std::string& window, size_t& current);
    // The same in place: the window stays valid until the next step.
    bool advance(size_t& current);
    const std::string& window() const { return built; }
    // An empty line stands before the current token.
    bool paragraph_before() const { return current_paragraph; }
    // The older tokens that the rules see: those of an earlier line lead
    // the window of the next one. They are passed as one text, each token
    // followed by a single blank (tokens hold no blanks).
    void set_context(const std::string& tokens);
    std::string context(size_t count) const {
        std::string kept;
        context(count, kept);
        return kept;
    }
    // The same into kept, whose buffer is reused.
    void context(size_t count, std::string& kept) const;
    // Joins the abbreviations written in parts ("z. B.") before the first
    // token is read.
    void join_abbreviation_parts(const AbbreviationList& list);

    // The input as the tokens see it: a run of blanks, TABs and line ends
    // as its first character, a blank around every separator that touches
    // another character, a NUL as a blank; -1 at the end of the input.
    int next_char();
    // The single-token form of the reader: the older tokens, each with its
    // blank, and the current token at the end; null after the last token.
    // Not to be mixed with the windows of one reader.
    const std::string* next_token();

private:
    bool read_token(std::string& token);
    // Forgets what was read of the text, except the older tokens.
    void reset_reading();
    // Removes the window's oldest token and its blank; false when none is left.
    bool drop_oldest();
    void set_separators(const std::string& characters);
    bool is_separator(int c) const { return c >= 0 && separators[static_cast<unsigned char>(c)]; }
    // The next character of the input and the one after it; -1 at the end.
    // Inline while two characters are ready, which fill() would not change.
    int take() {
        if (position + 2 <= ready()) return static_cast<unsigned char>(text[position++]);
        return fill() ? static_cast<unsigned char>(text[position++]) : -1;
    }
    int peek() {
        if (position + 2 <= ready()) return static_cast<unsigned char>(text[position]);
        return fill() ? static_cast<unsigned char>(text[position]) : -1;
    }
    // The end of the text that may be taken: with abbreviations to join,
    // only what is joined.
    size_t ready() const { return joiner ? joined : text.size(); }
    bool fill();

    std::bitset<256> separators;
    // Characters next_char hands out as they are: no blank, NUL or separator.
    bool plain[256] = {};
    // The input: a stream read in blocks into `text`, or the whole text.
    FILE* input = nullptr;
    std::string input_path;
    bool utf8 = false;  // the whole input is UTF-8: converted on the way in
    Latin1Converter converter;
    bool input_done = true;
    std::string text;  // read and not yet taken from `position` on
    size_t position = 0;
    bool opened = false;
    // What next_char keeps: whether the blank before a separator was handed
    // out (the separator is due) or a blank after one is due.
    enum class ReaderState { normal, separator_due, blank_due } state = ReaderState::normal;
    int last = ' ';            // the character next_char returned last
    int due_separator = 0;
    int held = -1;             // a character read_token read and gave back
    bool started = false;
    bool finished = false;
    bool cutting = false;  // inside an over-long token
    // Lengths of the older tokens in the window, from older_first on; a
    // vector, not a deque, so that the reader of every standard-input line
    // allocates nothing before its first token.
    std::vector<size_t> older;
    size_t older_first = 0;
    size_t older_length = 0;  // characters of the older tokens with their blanks
    std::string built;        // the window, grown by one token per step
    std::string current_token;
    std::string lookahead;
    bool have_lookahead = false;
    std::string token_buffer;  // of next_token
    bool lookahead_paragraph = false, current_paragraph = false;
    int newlines = 0;  // line ends since the last token
    // Abbreviations in parts are joined in `text` up to `joined` as it is read.
    const AbbreviationList* joiner = nullptr;
    size_t joined = 0;
    void join_ready();
};

// The abbreviations of "morvent.ppa": lines of key, TAB and expansion.
constexpr size_t kAbbreviationLineLimit = 510;
constexpr long kAbbreviationFileLimit = 65526;

class AbbreviationList {
public:
    // Reads an open abbreviation file; the caller closes it.
    explicit AbbreviationList(FILE* file);
    // The expansion that replaces the whole token, or the token unchanged.
    // A token wrapped as "street(...)" is looked up by the name inside.
    std::string expand(const std::string& token) const;
    // The expansion that replaces the whole token, or null.
    const std::string* find(const std::string& token) const;
    bool has(const std::string& key) const { return entries.count(key) != 0; }
    // The text with its abbreviations written in parts joined ("z. B." "z.B.").
    std::string join_parts(const std::string& text) const;
    size_t size() const { return entries.size(); }

private:
    std::unordered_map<std::string, std::string> entries;
    size_t longest_key = 0;  // a longer token is no key: not hashed
    // The last characters of the keys (nearly all a '.'): a token ending
    // otherwise is no key either.
    std::bitset<256> last_of_key;
};

// Blank, TAB and LF (and CR, so CR LF files read like the others).
bool is_space_char(char c);
