// lextool: builds the stored lexicons from their readable sources, decodes
// them again, and checks and sorts the sources and the lexical word lists.
//
// A source line is "word TAB classes TAB transcription LF" in ISO-8859-1;
// lines beginning with '#' are comments.

#include "byte_table.h"
#include "letters.h"
#include "lexical_lists.h"
#include "word_lists.h"
#include "phonemes.h"
#include "newtable.h"
#include "wrdclass.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A source line with the file and 1-based line number that error messages cite.
struct Line {
    std::string text;  // without its line feed
    std::string file;
    size_t number = 0;
};

struct Entry {
    Line line;
    std::string word;
    // The sort key from make_search_key; entries are ordered and checked for order by it, not by
    // word.
    std::string key;
};

bool read_whole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

// Writes next to the target and renames, so a failed run leaves no half file.
bool write_whole(const std::string& path, const std::string& data) {
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "lextool: cannot write %s\n", tmp.c_str());
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Closing is checked separately because buffered data may fail to reach the file only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "lextool: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Splits at line feeds, numbering from 1; a final line feed makes no extra empty line, while a
// blank line in between gives an empty text.
std::vector<Line> split_lines(const std::string& file, const std::string& data) {
    std::vector<Line> lines;
    size_t start = 0, number = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        lines.push_back({data.substr(start, end - start), file, ++number});
        start = end + 1;
    }
    return lines;
}

bool is_comment(const std::string& text) { return !text.empty() && text[0] == '#'; }

// A tag is known when it is '<NULL>' or str2wcl maps it into the range 0 to WCL_COUNT - 1.
bool known_tag(const std::string& tag) {
    if (tag == "<NULL>") return true;
    TWordClass c = str2wcl(tag);
    return c >= 0 && c < WCL_COUNT;
}

// Validates source lines one at a time and remembers the first line of each spelling; errors
// counts every report across all the files it sees.
class Checker {
public:
    // Checks one source line; on success fills the entry.
    bool check(const Line& line, Entry& entry) {
        const std::string& t = line.text;
        // The length limit is tested before anything else, so an overlong line gets only that
        // message.
        if (t.size() > kLexiconLineLimit) return error(line, "line longer than " + std::to_string(kLexiconLineLimit) + " characters");
        if (t.empty()) return error(line, "empty line");
        if (t.find('\r') != std::string::npos) return error(line, "carriage return in line");
        if (t.find('\0') != std::string::npos) return error(line, "NUL byte in line");
        if (t.find(' ') != std::string::npos) return error(line, "blank in line (fields are separated by one TAB)");
        size_t tab1 = t.find('\t');
        // A line needs exactly two TABs: 'a TAB b TAB c' gives word a, classes b and transcription
        // c, while one TAB or three give the fields error.
        size_t tab2 = tab1 == std::string::npos ? tab1 : t.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || t.find('\t', tab2 + 1) != std::string::npos)
            return error(line, "expected word TAB classes TAB transcription");
        entry.word = t.substr(0, tab1);
        std::string classes = t.substr(tab1 + 1, tab2 - tab1 - 1);
        std::string transcription = t.substr(tab2 + 1);
        if (entry.word.empty()) return error(line, "empty word");
        if (entry.word.size() > kLexiconWordLimit)
            return error(line, "word longer than " + std::to_string(kLexiconWordLimit) + " characters");
        // The key, not only the word, must fit kLexiconWordLimit.
        entry.key = make_search_key(entry.word, true, true);
        if (entry.key.size() > kLexiconWordLimit)
            return error(line, "search key longer than " + std::to_string(kLexiconWordLimit) + " characters");
        // Classes are checked before the transcription, so a line with faults in both reports only
        // the class fault.
        if (!check_classes(line, classes) || !check_transcription(line, transcription)) return false;
        entry.line = line;
        return true;
    }

    // Reports a second line for one spelling; every line must be checked once.
    bool unique(const Entry& entry) {
        // emplace keeps the first line for a spelling; exact spellings are compared, so two words
        // with one key both pass here.
        auto found = first_line.emplace(entry.word, entry.line);
        if (found.second) return true;
        const Line& first = found.first->second;
        return error(entry.line, "duplicate entry for " + entry.word + " (first at " + first.file + ":" +
                                     std::to_string(first.number) + "); give one line with all its classes");
    }

    // Always returns false, so checks can report and fail in one return statement.
    bool error(const Line& line, const std::string& message) {
        std::fprintf(stderr, "%s:%zu: %s\n", line.file.c_str(), line.number, message.c_str());
        ++errors;
        return false;
    }

    int errors = 0;

private:
    // Tags are separated by ':'; each one, including an empty one between two colons, must be
    // known and appear once.
    bool check_classes(const Line& line, const std::string& classes) {
        std::vector<std::string> seen;
        for (size_t start = 0;;) {
            size_t colon = classes.find(':', start);
            std::string tag = classes.substr(start, colon == std::string::npos ? colon : colon - start);
            if (!known_tag(tag)) return error(line, "unknown word class '" + tag + "'");
            if (std::find(seen.begin(), seen.end(), tag) != seen.end())
                return error(line, "word class " + tag + " given twice");
            seen.push_back(tag);
            if (colon == std::string::npos) return true;
            start = colon + 1;
        }
    }

    // Stress marks ' and , are skipped; every other position must start a phoneme symbol that
    // scan_phoneme accepts, and the loop ends only because scan_phoneme moves p on.
    bool check_transcription(const Line& line, const std::string& transcription) {
        if (transcription.empty()) return error(line, "empty transcription");
        if (transcription.find('|') != std::string::npos)
            return error(line, "'|' in transcription (syllable borders are not stored)");
        const char* p = transcription.c_str();
        while (*p) {
            if (*p == '\'' || *p == ',') {
                ++p;
                continue;
            }
            const char* at = p;
            if (scan_phoneme(p) < 0)
                return error(line, "unknown phoneme symbol at '" + std::string(at) + "' in " + transcription);
        }
        return true;
    }

    std::unordered_map<std::string, Line> first_line;
};

// Compares as unsigned bytes, so ISO-8859-1 letters above 0x7F sort after all ASCII ones whatever
// the signedness of char.
bool key_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// Checks every source; gives the entries in file order.
bool check_sources(const std::vector<std::string>& files, std::vector<Entry>& entries) {
    // One checker for all files, so duplicates are found across sources and error counts add up.
    Checker checker;
    for (const std::string& file : files) {
        std::string data;
        if (!read_whole(file, data)) {
            std::fprintf(stderr, "%s: cannot read\n", file.c_str());
            // An unreadable source is counted as an error and the rest are still checked.
            ++checker.errors;
            continue;
        }
        // Order is checked only within a file and against the previous valid entry; lines that
        // fail checking are skipped for it.
        const Entry* previous = nullptr;
        std::vector<Entry> own;
        for (const Line& line : split_lines(file, data)) {
            if (is_comment(line.text)) continue;
            Entry e;
            if (!checker.check(line, e)) continue;
            // Duplicate and unsorted lines are still kept in the entries; the false return is what
            // stops callers from using them.
            checker.unique(e);
            if (previous && key_less(e.key, previous->key))
                checker.error(line, "not sorted: " + e.word + " (key " + e.key + ") after " + previous->word +
                                        " (key " + previous->key + ")");
            own.push_back(e);
            // previous is taken after the push_back, so a reallocation of own cannot leave it
            // pointing at freed storage before its next use.
            previous = &own.back();
        }
        entries.insert(entries.end(), own.begin(), own.end());
    }
    if (checker.errors) std::fprintf(stderr, "lextool: %d error(s)\n", checker.errors);
    return checker.errors == 0;
}

void sort_entries(std::vector<Entry>& entries) {
    // A stable sort keeps entries with equal keys in file order and the files in the order given.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return key_less(a.key, b.key); });
}

// The lines are written in key order across all sources, joined with line feeds and passed through
// lexicon_substitute before the atomic write.
int build(const std::string& out, const std::vector<std::string>& sources) {
    std::vector<Entry> entries;
    if (!check_sources(sources, entries)) return 1;
    sort_entries(entries);
    std::string data;
    for (const Entry& e : entries) {
        data += e.line.text;
        data += '\n';
    }
    lexicon_substitute(data);
    return write_whole(out, data) ? 0 : 1;
}

int decode(const std::string& in) {
    std::string data;
    if (!read_whole(in, data)) {
        std::fprintf(stderr, "%s: cannot read\n", in.c_str());
        return 1;
    }
    // Runs the same lexicon_substitute that build applies, then writes the result unchanged to
    // standard output.
    lexicon_substitute(data);
    return std::fwrite(data.data(), 1, data.size(), stdout) == data.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

int check(const std::vector<std::string>& sources) {
    std::vector<Entry> entries;
    return check_sources(sources, entries) ? 0 : 1;
}

// Sorts a source in place. Comments before the first entry stay at the top,
// later ones travel with the entry that follows them.
int sort_source(const std::string& file) {
    std::string data;
    if (!read_whole(file, data)) {
        std::fprintf(stderr, "%s: cannot read\n", file.c_str());
        return 1;
    }
    // A block is one entry line together with the comment and blank lines just before it.
    struct Block {
        std::string key;
        std::string text;
    };
    std::string head, pending;
    std::vector<Block> blocks;
    int errors = 0;
    for (const Line& line : split_lines(file, data)) {
        // Blank lines are carried like comments here, whereas check rejects them.
        if (is_comment(line.text) || line.text.empty()) {
            (blocks.empty() ? head : pending) += line.text + "\n";
            continue;
        }
        size_t tab = line.text.find('\t');
        // Only a non-empty word before a TAB is required; the full checks are left to check.
        if (tab == std::string::npos || tab == 0) {
            std::fprintf(stderr, "%s:%zu: expected word TAB classes TAB transcription\n", file.c_str(), line.number);
            ++errors;
            continue;
        }
        // Example: '# top', 'b...', '# on a', 'a...' keeps '# top' first and then writes '# on a'
        // with a ahead of b.
        blocks.push_back({make_search_key(line.text.substr(0, tab), true, true), pending + line.text + "\n"});
        pending.clear();
    }
    // Any malformed line leaves the file untouched.
    if (errors) return 1;
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return key_less(a.key, b.key); });
    std::string out = head;
    for (const Block& b : blocks) out += b.text;
    // Comments and blank lines after the last entry stay at the end.
    out += pending;
    return write_whole(file, out) ? 0 : 1;
}

// The lexical word lists of a data directory: their sections and fields
// as the engine reads them, and no entry twice in a section.
template <class Lists>
bool check_list(const std::string& dir) {
    // Lists::kFile names the list in the data directory; Take must accept what WordLists read
    // before duplicates are searched.
    const std::string path = dir + Lists::kFile;
    WordLists lists;
    Lists taken;
    std::string error;
    if (!lists.Read(path, error) || !taken.Take(lists, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    bool ok = true;
    for (const std::string& section : lists.Names()) {
        std::vector<WordLists::Entry> entries = lists.Section(section);
        // Sorting a copy puts equal entries side by side; an entry listed three times is reported
        // twice.
        std::sort(entries.begin(), entries.end());
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i] == entries[i - 1]) {
                std::string entry;
                for (const std::string& field : entries[i]) entry += (entry.empty() ? "" : " ") + field;
                std::fprintf(stderr, "%s: [%s] \"%s\" listed twice\n", path.c_str(), section.c_str(), entry.c_str());
                ok = false;
            }
    }
    return ok;
}

int check_lists(std::string dir) {
    // Adds the trailing '/' the paths are joined with, so both 'data' and 'data/' work.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // The three results are held apart so every list is checked and reported even after one fails.
    const bool loans = check_list<LoanStress>(dir);
    const bool compounds = check_list<CompoundLists>(dir);
    const bool homographs = check_list<Homographs>(dir);
    return loans && compounds && homographs ? 0 : 1;
}

int usage() {
    std::fputs("usage: lextool build OUT.sce SRC...\n"
               "       lextool decode IN.sce\n"
               "       lextool check SRC...\n"
               "       lextool sort SRC\n"
               "       lextool lists DATADIR\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Each command needs at least one argument; build needs OUT and at least one source, check
    // takes any number of sources.
    if (argc < 3) return usage();
    const std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "build" && args.size() >= 2) return build(args[0], {args.begin() + 1, args.end()});
    if (command == "decode" && args.size() == 1) return decode(args[0]);
    if (command == "check") return check(args);
    if (command == "sort" && args.size() == 1) return sort_source(args[0]);
    if (command == "lists" && args.size() == 1) return check_lists(args[0]);
    // A known command with the wrong count of arguments falls through to usage, which exits with
    // 2.
    return usage();
}
