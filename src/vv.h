// VV: the text normaliser. It turns raw German text into the token file:
// numbers become words, units, abbreviations and symbols are expanded from
// the list files of the data directory, punctuation is marked.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vv_wordlists.h"

[[noreturn]] void vv_allocation_failed(int line, const char* pointer);

class VV {
public:
    // Loads "morvent.abk", "morvent.ehe", "morvent.zhl", "morvent.dtm" and
    // "morvent.smb" from the data directory (which ends with '/').
    explicit VV(const char* data_path);
    virtual ~VV();
    VV(const VV&) = delete;
    VV& operator=(const VV&) = delete;

    // Appends "abbreviation expansion" to the list and rewrites the list file; always 1.
    int add_abbreviation(const char* abbreviation, const char* expansion);
    // 1 when the file was loaded, -1 when it could not be read (the list is then empty).
    int set_abbreviation_list(const char* file_name);
    int set_unit_list(const char* file_name);

    // Lookups; nothing when the word is not listed or the list is not loaded.
    std::optional<std::string> expand_abbreviation(const std::string& word) const;  // word ends in '.'
    std::optional<std::string> expand_unit(const std::string& word) const;
    // The unit's singular, said after "1" ("1 Std." "eine Stunde"): what follows
    // the '<' of its line, else its expansion.
    std::optional<std::string> unit_singular(const std::string& word) const;
    // The singular of a unit's plural ("Stunden" "Stunde"), where its line has one.
    std::optional<std::string> singular_of_unit(const std::string& plural) const;
    std::optional<std::string> expand_symbol(unsigned char symbol) const;

    // Number readers. Mode 0 reads a whole number, 1 a part inside a larger
    // compound (no "null", no final "s"), 2 one spelled digit.
    std::string cardinal(const std::string& digits, int mode) const;
    // Digits followed by '.'.
    std::optional<std::string> ordinal(const std::string& text) const;
    // Digits, possibly with ',' '.' ':' inside.
    std::optional<std::string> decimal(const std::string& text) const;

    // The token pass. Mode "STRING": input is the text itself (whole-input
    // calls only); otherwise input names a file, "-..." meaning standard
    // input. Incremental (nonzero): reads the input stream line by line until
    // a line yields output. Returns the token file open for update and
    // positioned at its end, or none; the caller closes it with
    // counted_fclose and removes it.
    FILE* next_input(const char* mode, const char* input, int incremental, const char* temp_prefix,
                     const char* token_file);

    // Standard input one line at a time, for a caller that treats each line
    // before the pass (the preprocessor): the next line of the input stream
    // (an over-long line in pieces, cut at a blank where one is near);
    // false at its end, which also sets the end of input.
    bool read_input_line(std::string& line);
    // A whole-input pass over the text itself, line ends and NUL bytes
    // included; the result as for next_input.
    FILE* next_text(const std::string& text, const char* token_file);
    // Standard input read line by line: the lines of a run go through one
    // pass, so a line end inside a sentence is a blank. `text` is the next
    // line (after the preprocessor); an empty input line ends the sentence,
    // as does the last call. `spare` holds the run's token file (created
    // by the first call, then kept, empty: the chunks are read from memory;
    // the caller closes and removes it); the result reads the sentences
    // finished so far, valid until the next call, or is none while they
    // wait for their end.
    enum class ChunkLine { text, blank, last };
    FILE* next_line(const std::string& text, ChunkLine kind, const char* token_file, FILE*& spare);
    // Forgets a sentence left open by an earlier run.
    void restart_lines() {
        line_pass.reset();
        input_kind = -1;
    }

    // The German word lists the token pass consults ("morvent.wls", "morvent.akr").
    const VVWordLists& word_lists() const { return words; }

    // The stream incremental calls read; standard input unless replaced.
    void set_input_stream(FILE* stream) {
        input_stream = stream;
        input_kind = -1;
    }
    bool end_of_input() const { return input_exhausted != 0; }
    // The last call could not create its token file.
    bool token_file_failed() const { return create_failed; }

private:
    // A list file held as its whole text; not loaded when it could not be read.
    struct ListText {
        std::string text;
        bool loaded = false;
        // The starts of the lines by their first word (up to the first
        // blank), in file order: made on the first look-up, dropped with
        // every change of the text.
        mutable std::unordered_map<std::string, std::vector<size_t>> lines_by_key;
        mutable bool indexed = false;
        // The longest of those keys: a longer word is no key, unhashed.
        mutable size_t longest_key = 0;
        mutable KeyFilter key_filter;  // of those keys
        void changed() {
            lines_by_key.clear();
            indexed = false;
            longest_key = 0;
            key_filter.clear();
        }
    };
    static int load_list(const std::string& path, ListText& list, const char* name);
    static int read_list(const std::string& path, ListText& list);
    // A required list has no `optional_effect` (what the speech goes
    // without when an optional list is missing).
    static void check_list(const std::string& path, int loaded, ListText& list, const char* optional_effect);
    static std::optional<std::string> find_key(const ListText& list, const std::string& word, char stop,
                                               bool skip_dotted);
    FILE* token_pass(const char* mode, const std::string* text, const char* input, int incremental,
                     const char* token_file);
    FILE* chunk_pass(const std::string& text, ChunkLine kind, const char* token_file, FILE*& file);
    struct LinePass;
    std::shared_ptr<LinePass> line_pass;

    // Number words composed by value (vv_numbers.cpp).
    std::string number_word(long value) const;
    std::string ordinal_word(long value) const;
    std::string below_thousand(long value) const;
    std::string below_million(long value) const;
    std::string count_phrase(long count, const char* one, const char* many) const;
    std::string large_number(long long value, bool final_s) const;
    std::string ordinal_words(long long value) const;
    std::string spelled(const std::string& digits) const;

    ListText abklst;
    ListText einlst;
    ListText symlst;
    ListText numlst;
    ListText ordlst;
    VVWordLists words;
    // The last chunk's tokens.
    std::string chunk;
    int input_exhausted = 0;
    bool create_failed = false;
    FILE* input_stream = stdin;
    // Whether the input stream is a regular file: 1 yes, 0 no, -1 not yet asked.
    int input_kind = -1;
    // Whether the input's next line can be read without waiting: always
    // from a file, else when the stream's buffer holds it whole.
    bool next_line_at_hand();
    std::string abbreviation_path;
    std::string unit_path;
};
