/*
 * Reads the tree language from an open file into the parse-tree structures of tree.h, with one
 * recursive-descent rule per grammar level. Characters come line by line with '#' comments
 * removed. advance() turns them into one current token, a kind plus its text, which every rule
 * inspects and consumes. varbuild() maps names and numeric literals onto the shared Varlist. A
 * condition is either a leaf 'name : formula ;' or 'name op formula ?' followed by its yes and no
 * subtrees, so trees nest by position alone; errors are counted and reported, and parsing goes on
 * with the following token.
 */
#include "tree_parser.h"

#include "diag.h"
#include "text_lines.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Tok { End, Symbol, Number, Name };

// Indexed by the error number passed to error(); numbers 0 through 10 have a text here, and any
// other number gets a fixed fallback message.
const char* const kMessages[] = {
    "unrecognized error",     "null pointer returned",     "unrecognized token", "problem with variable",
    "variable name expected", "operand '=|<>' expected",   "'?' expected",       "';' expected",
    "')' expected",           "unexpected symbol",          "symbol expected",
};

bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Comma counts as a decimal point, so '1,5' is one number token. Names are letters only, so 'x2'
// splits into the name 'x' and the number '2'.
bool is_number_char(int c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; }
bool is_symbol_char(int c) { return c != 0 && std::strchr("+-/*()=|<>:?;", c) != nullptr; }

class Parser {
public:
    // trace is forced to 0 without a stream, so the trace prints below never need a null check.
    // The constructor reads the first token because every rule starts by looking at the current
    // one.
    Parser(FILE* in, Varlist& vars, int trace, FILE* trace_out)
        : in(in), vars(vars), trace(trace_out ? trace : 0), trace_out(trace_out) {
        advance();
    }

    // Each call to condition() consumes one whole tree with all its nested subtrees, so roots gets
    // one entry per top-level tree; a tree that does not start with a name also pushes a null
    // entry.
    int parse_all(std::vector<std::unique_ptr<Condition>>& roots) {
        while (kind != Tok::End) {
            roots.push_back(condition());
            // An empty slot only when the file ended first; after an error
            // the parser has moved on and the next tree follows.
            if (!roots.back() && kind == Tok::End) break;
        }
        return errors;
    }

private:
    // Characters line by line; the line break is never delivered, so a
    // token may run on into the next line. CR and CR LF end lines as LF does.
    int next_char() {
        while (pos >= line.size()) {
            if (!read_line()) return EOF;
        }
        // The cast keeps bytes above 127 positive, so they are never mistaken for EOF.
        return static_cast<unsigned char>(line[pos++]);
    }
    int peek_char() {
        while (pos >= line.size()) {
            if (!read_line()) return EOF;
        }
        return static_cast<unsigned char>(line[pos]);
    }
    bool read_line() {
        line.clear();
        pos = 0;
        int c;
        bool any = false;
        while ((c = std::fgetc(in)) != EOF) {
            any = true;
            if (c == '\n') break;
            if (c == '\r') {
                int d = std::fgetc(in);
                if (d != '\n' && d != EOF) std::ungetc(d, in);
                break;
            }
            line.push_back(static_cast<char>(c));
        }
        // False only when not a single character, not even a line break, was read; an empty line
        // still returns true, and next_char simply reads the following line.
        if (!any) return false;
        // The raw line is echoed before comments are cut, so the trace shows the file as written.
        if (trace) std::fprintf(trace_out, "%s\n", line.c_str());
        // A line that is empty, starts with a NUL byte or starts with '#' yields no characters at
        // all.
        if (line.empty() || line[0] == '\0' || line[0] == '#') {
            line.clear();
            return true;
        }
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        return true;
    }

    void advance() {
        text.clear();
        for (;;) {
            int c = next_char();
            while (c != EOF && is_blank_char(c)) c = next_char();
            if (c == EOF) {
                kind = Tok::End;
                return;
            }
            text.push_back(static_cast<char>(c));
            if (is_symbol_char(c)) {
                kind = Tok::Symbol;
                return;
            }
            if (is_number_char(c)) {
                kind = Tok::Number;
                while (is_number_char(peek_char())) text.push_back(static_cast<char>(next_char()));
                return;
            }
            if (is_ascii_letter(c)) {
                kind = Tok::Name;
                while (is_ascii_letter(peek_char())) text.push_back(static_cast<char>(next_char()));
                return;
            }
            // Any other character is reported and dropped and the loop reads on, so advance
            // returns only with a real token or End.
            error(2, true);
            text.clear();
        }
    }

    bool is_sym(char c) const { return kind == Tok::Symbol && text[0] == c; }

    void error(int n, bool with_token) {
        ++errors;
        const char* msg = (n >= 0 && n <= 10) ? kMessages[n] : "internal error - starting self destruction";
        std::string s = "-----ERROR " + std::to_string(n) + ": " + msg;
        // At End the text is empty, so no token is appended there.
        if (with_token && (kind != Tok::End || !text.empty())) s += " (" + text + ")";
        s += "\n";
        if (trace_out)
            std::fputs(s.c_str(), trace_out);
        else
            log_printf("%s", s.c_str());
    }

    void enter(const char* rule) {
        // indent grows before it is used as the field width, so the outermost rule prints at 3
        // spaces and each nesting level adds 3; leave prints at the same width before shrinking
        // it.
        if (trace > 1) std::fprintf(trace_out, "%*s%s entered\n", indent += 3, "", rule);
    }
    void leave(const char* rule) {
        if (trace > 1) {
            std::fprintf(trace_out, "%*s%s left\n", indent, "", rule);
            indent -= 3;
        }
    }

    Variable* varbuild() {
        enter("varbuild");
        Variable* v = nullptr;
        if (kind == Tok::Name) {
            v = vars.find_or_add(text);
        } else if (kind == Tok::Number) {
            // Example: '0,25' becomes '0.25' and gives 0.25. strtof stops at a second point, so
            // '1.2.3' gives 1.2, and a lone ',' gives 0.
            std::string num = text;
            for (char& ch : num)
                if (ch == ',') ch = '.';
            v = vars.find_or_add_constant(std::strtof(num.c_str(), nullptr));
        } else {
            error(3, true);
        }
        leave("varbuild");
        return v;
    }

    // A name or number straight after a complete operand.
    void expect_operator() {
        // Each level takes at most one operator, so the '2' of 'x2' or a name after 'a*b' is
        // flagged here as error 10; the token is not consumed.
        if (kind == Tok::Name || kind == Tok::Number) error(10, true);
    }

    std::unique_ptr<Factor> factor() {
        enter("factor");
        auto f = std::make_unique<Factor>();
        // Only one leading minus is taken; it applies to whatever follows, including a bracketed
        // formula.
        if (is_sym('-')) {
            f->sign = -1;
            advance();
        }
        if (is_sym('(')) {
            advance();
            f->sub = formula();
            if (is_sym(')'))
                advance();
            else
                error(8, true);
        } else if (kind == Tok::Number || kind == Tok::Name) {
            f->var = varbuild();
            advance();
        } else if (kind == Tok::Symbol) {
            error(9, true);
            advance();
        }
        leave("factor");
        return f;
    }

    std::unique_ptr<Term> term() {
        enter("term");
        auto t = std::make_unique<Term>();
        t->first = factor();
        expect_operator();
        if (is_sym('*') || is_sym('/')) {
            t->op = is_sym('/') ? 1 : 0;
            advance();
            t->second = factor();
            expect_operator();
        }
        leave("term");
        return t;
    }

    // Only one '+' or '-' is taken, so 'a+b+c' stops after 'a+b'. The remaining '+c' stays unread,
    // and the caller's check for ';', '?' or ')' then fails on it; longer sums need brackets, as
    // in 'a+(b+c)'.
    std::unique_ptr<Formula> formula() {
        enter("formula");
        auto f = std::make_unique<Formula>();
        f->first = term();
        if (is_sym('+') || is_sym('-')) {
            f->op = is_sym('-') ? 1 : 0;
            advance();
            f->second = term();
        }
        // find_single runs only once both terms are known, because whether the formula is one
        // plain operand depends on both.
        f->find_single();
        leave("formula");
        return f;
    }

    std::unique_ptr<Action> action(Variable* target) {
        enter("action");
        auto a = std::make_unique<Action>();
        a->target = target;
        a->formula = formula();
        if (is_sym(';')) {
            advance();
        } else {
            // The offending token is skipped, unless the file ended, so the next tree can start
            // after it.
            error(7, true);
            if (kind != Tok::End) advance();
        }
        leave("action");
        return a;
    }

    std::unique_ptr<Condition> condition() {
        // Returning null without consuming anything lets a subtree cut off by the end of the file
        // become an empty yes or no branch.
        if (kind == Tok::End) return nullptr;
        enter("condition");
        if (kind != Tok::Name) {
            error(4, true);
            advance();
            leave("condition");
            return nullptr;
        }
        auto c = std::make_unique<Condition>();
        // The tested variable is also a leaf's target, so 'DUR : a*b ;' assigns a*b to DUR.
        c->var = varbuild();
        advance();
        if (is_sym(':')) {
            advance();
            c->action = action(c->var);
            leave("condition");
            return c;
        }
        if (is_sym('=') || is_sym('|') || is_sym('<') || is_sym('>')) {
            // The symbol's position in the string gives the code: '=' 0, '|' 1, '<' 2, '>' 3.
            c->comparison = static_cast<int>(std::strchr("=|<>", text[0]) - "=|<>");
            advance();
        } else {
            error(5, true);
            // Without a comparison symbol the test becomes equality, and the current token is
            // parsed as the start of the formula.
            c->comparison = 0;
        }
        c->formula = formula();
        if (is_sym('?'))
            advance();
        else
            error(6, true);
        // The yes branch is the first complete condition after '?' and the no branch is the one
        // right after it; nothing marks where a branch ends, so each subtree must be complete.
        c->yes = condition();
        c->no = condition();
        leave("condition");
        return c;
    }

    FILE* in;
    Varlist& vars;
    int trace;
    FILE* trace_out;
    std::string line;
    size_t pos = 0;
    Tok kind = Tok::End;
    std::string text;
    int errors = 0;
    int indent = 0;
};

}  // namespace

// A fresh parser is built per file; roots only grows, so entries already in it stay ahead of the
// new trees.
int parse_tree_file(FILE* in, Varlist& vars, std::vector<std::unique_ptr<Condition>>& roots, int trace,
                    FILE* trace_out) {
    Parser p(in, vars, trace, trace_out);
    return p.parse_all(roots);
}
