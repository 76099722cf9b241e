// The word module: sentence type, phrase types, boundary strengths and word
// and syllable prominence of one sentence, handed on as a Syllablelist.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "list.h"
#include "wrdclass.h"

class Syllablelist;

// A word-module line longer than this is refused.
constexpr size_t kWordLineMaxLength = 255;

namespace phrase {
enum Type { PP = 0, VP, NP, VI, TNP, TPP, TVP, TVI, satzende, teilsatzende, emphase, invalid, Unknowne, Errore };
}
namespace sentence {
enum Type { aussage = 0, befehl, wfrage, efrage, garnix };
}

const char* phrase_type_name(int type);
const char* sentence_type_name(int type);

struct Word {
    std::string text;   // transcription, later its syllables; a command: the whole line
    std::string tag;    // first word-class tag, "COM" for a command
    int marker = 0;     // 1 for a spoken punctuation name; 127 in the end element
    int phrase_type = phrase::Unknowne;
    int sentence_type = sentence::garnix;
    int word_class = WCL_ANY;
    int boundary = 0;
    int prominence = -1;
    char accent = '-';
    int prominence_change = 0;
    bool command = false;  // commands keep this even when they take a clause-end mark
};

class Wordlist : public List<Word> {
public:
    Wordlist();
    explicit Wordlist(const std::vector<std::string>& lines);
    Wordlist(const std::string* lines, size_t count);
    // The lines of a text file, as the driver's lines but for this: '?'
    // always makes a question without a question word, emphasis commands
    // are kept as commands only, and no "{WordClass:" commands are added.
    explicit Wordlist(FILE* in);
    // Empties the list and reads the lines anew, as a new list would.
    void refill(const std::string* lines, size_t count);
    ~Wordlist() override;

    int MIN_BORDER = 2;

    Word* current();
    // Element p in place; null outside the list.
    Word* at(int p) { return in_place(p); }

    void mark_last(int phrase_type);
    int set_sentence_type(int sentence_type);
    int class_at(int p, int k);
    int phrase_type_ahead(int p, int c);
    // Syllables of word p and of the words of its phrase (or since the last
    // break) before it; the count stops once it is past limit.
    int syllables_in_phrase(int p, int limit);
    int syllables_since_break(int p, int limit);

    void default_prominence();     // pass 1
    void phrases_after_verb();     // pass 2
    void clause_ends();            // pass 3
    void phrase_boundaries();      // pass 4
    void sentence_boundaries();    // pass 5
    void normalize_r();
    // Every word's text becomes its syllables, one "syllable[n]|" a line, n
    // the syllable's prominence.
    void annotate_syllables();
    // Passes 1 to 5 and normalize_r.
    void mark_words();
    // mark_words and annotate_syllables.
    void run_passes();
    // The syllable list from the annotated words.
    void to_syllablelist(Syllablelist& list);
    // The same list straight from the words after mark_words, without their
    // annotated text (which only the text product and the log show).
    void syllables_to(Syllablelist& list);
    // The word module's text product.
    void print_boundaries(FILE* out);
    // The same without the line end after a word of no boundary.
    void write(FILE* out);
    void print(FILE* out);

private:
    void add_line(const std::string& line, bool& emphasis, int& pending_prominence, int& pending_change,
                  bool& question_word, bool from_file);
    void write_text(FILE* out, bool line_below_border);
    Word& new_word();
    Word& add_command(std::string_view text);
    // to_syllablelist and syllables_to: the entries around each word's own.
    template <typename Word_entries>
    void hand_off(Syllablelist& list, Word_entries&& word_entries);
};

int word_class_number(const char* tag);
int count_syllables(const std::string& text);
int is_question_word(std::string_view transcription);
// Appends "[n]" to `syllable`, n its prominence; returns the new length.
int syllable_prominence(std::string& syllable, int length, int word_prominence, char stress);

// The driver's entry: lines as put_lexem writes them; `text_out` receives the
// word module's text product when given.
void word_module(const std::vector<std::string>& lines, Syllablelist& list, FILE* text_out);
void word_module(const std::string* lines, size_t count, Syllablelist& list, FILE* text_out);
void word_module(char* const* lines, Syllablelist& list, int line_count, FILE* text_out);

// The word module from a file of word-module lines to a file of its text
// (Wordlist::write). 1 when done; 0, with a message on standard error, when
// a file cannot be opened or written.
int word_module_filter(const std::string& input_path, const std::string& output_path);
