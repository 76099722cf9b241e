/*
 * Loads the normaliser's named word lists and its acronym transcriptions from two line-based
 * files. for_each_line splits every line that is not blank or a comment into fields and hands it
 * to a loader. load_lists switches the current List at each "[name]" header, chosen through
 * by_name, and adds words and key values to it. load_acronyms checks each line's transcription
 * with is_syllabified before storing it. Problems go into the caller's vector and loading goes on.
 */
#include "vv_wordlists.h"

#include <fstream>
#include <functional>

#include "phonemes.h"

namespace {

// Splits at runs of blanks and tabs and drops empty fields: "  a\tb " gives {"a", "b"}, and a
// blank line gives none, which for_each_line then skips.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > i) fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

// Files are opened in binary mode, so a CRLF line keeps its '\r' until this strips it.
void strip_line_end(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

std::string where(const std::string& path, int number) { return path + ":" + std::to_string(number) + ": "; }

// A transcription the per-word command takes: phoneme symbols and stress
// marks, every syllable closed by '|', one primary stress.
bool is_syllabified(const std::string& t) {
    // The transcription must end with a syllable bar and carry at least one primary stress mark;
    // each other character must be a bar, a stress mark or a symbol scan_phoneme accepts.
    if (t.empty() || t.back() != '|' || t.find('\'') == std::string::npos) return false;
    const char* pos = t.c_str();
    while (*pos) {
        if (*pos == '|' || *pos == '\'' || *pos == ',') {
            ++pos;
            continue;
        }
        if (scan_phoneme(pos) < 0) return false;
    }
    return true;
}

}  // namespace

// Built anew on each call; its pointers lead to members of this object, so the map must not
// outlive it.
std::unordered_map<std::string, VVWordLists::List*> VVWordLists::by_name() {
    return {
        {"ordinal-determiners", &ordinal_determiners},
        {"weak-ordinal-words", &weak_ordinal_words},
        {"ordinal-links", &ordinal_links},
        {"ordinal-endings", &ordinal_endings},
        {"cardinal-nouns", &cardinal_nouns},
        {"cardinal-endings", &cardinal_endings},
        {"year-words", &year_words},
        {"months", &months},
        {"fractions", &fractions},
        {"clock-words", &clock_words},
        {"score-words", &score_words},
        {"dative-words", &dative_words},
        {"accusative-words", &accusative_words},
        {"feminine-names", &feminine_names},
        {"feminine-endings", &feminine_endings},
        {"masculine-endings", &masculine_endings},
        {"neuter-endings", &neuter_endings},
        {"object-verbs", &object_verbs},
        {"street-endings", &street_endings},
    };
}

void VVWordLists::load(const std::string& data_dir, std::vector<std::string>& problems) {
    // data_dir is joined to the file name directly, so it must end with a path separator.
    load_lists(data_dir + "morvent.wls", problems);
    load_acronyms(data_dir + "morvent.akr", problems);
}

namespace {

// Calls `take` with the number, text and fields of every line that is
// neither empty nor a comment; false when the file cannot be read.
bool for_each_line(const std::string& path,
                   const std::function<void(int, const std::string&, const std::vector<std::string>&)>& take) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    // Counts every line, skipped ones too, so the numbers in messages match the file.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        strip_line_end(line);
        const std::vector<std::string> fields = fields_of(line);
        // Only a first field that starts with '#' makes a comment line; a '#' later in the line
        // stays as text.
        if (!fields.empty() && fields[0][0] != '#') take(number, line, fields);
    }
    return true;
}

}  // namespace

void VVWordLists::load_lists(const std::string& path, std::vector<std::string>& problems) {
    const auto lists = by_name();
    List* list = nullptr;
    const bool read = for_each_line(path, [&](int number, const std::string& line, const std::vector<std::string>& fields) {
        // A header names the list between the line's first '[' and first ']'. With no ']' or an
        // unknown name, list becomes null, so every entry line up to the next known header is
        // reported as well.
        if (fields[0][0] == '[') {
            const size_t open = line.find('['), close = line.find(']');
            const std::string name = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
            auto found = lists.find(name);
            list = close == std::string::npos || found == lists.end() ? nullptr : found->second;
            if (!list) problems.push_back(where(path, number) + "unknown list [" + name + "]");
            return;
        }
        if (!list) {
            problems.push_back(where(path, number) + "words outside a known list");
            return;
        }
        // first is taken from the list's first entry line only.
        if (list->first.empty()) list->first = fields[0];
        // Every field, including the value fields, becomes a word of the list.
        for (const std::string& f : fields) list->add_word(f);
        std::string rest;
        // The value is the other fields joined by single spaces: "Jan 1" stores the words Jan and
        // 1 and the value "1" for Jan. A one-field line stores an empty value, and a repeated key
        // keeps its first value.
        for (size_t k = 1; k < fields.size(); ++k) rest += (k > 1 ? " " : "") + fields[k];
        list->add_value(fields[0], rest);
    });
    // Nothing is cleared here, so the lists keep whatever they held before.
    if (!read) problems.push_back(path + ": cannot be read; the normaliser's word lists are empty");
}

void VVWordLists::load_acronyms(const std::string& path, std::vector<std::string>& problems) {
    const bool read = for_each_line(path, [&](int number, const std::string&, const std::vector<std::string>& fields) {
        // A line needs exactly two fields: the acronym and its syllabified transcription.
        if (fields.size() != 2 || !is_syllabified(fields[1])) {
            problems.push_back(where(path, number) + "not \"ACRONYM transcription|\" with syllables and stress");
            return;
        }
        // A duplicate keeps its first transcription; inserting the word again leaves the word set
        // unchanged.
        if (!acronyms.add_value(fields[0], fields[1]))
            problems.push_back(where(path, number) + "listed twice: " + fields[0]);
        acronyms.add_word(fields[0]);
    });
    if (!read) problems.push_back(path + ": cannot be read; every acronym is spelled");
}
