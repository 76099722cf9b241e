/*
 * Loads the normaliser's list files (abbreviations, units, number words, ordinal words, symbols)
 * whole into memory and answers word lookups against them. The constructor reads each list through
 * load_list and read_list, then check_list reports missing, unreadable, blank or binary files and
 * leaves unusable lists empty and not loaded, which every lookup treats as "nothing listed".
 * find_key builds a per-list index of line starts by first word on its first keyed lookup. Any
 * change to a list's text must be followed by ListText::changed so that index is rebuilt. Number
 * and ordinal words come from lines led by an integer.
 */
#include "vv.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "diag.h"
#include "tfile.h"

namespace {

// Expansions found by key are cut to this many characters.
constexpr size_t kExpansionLimit = 499;
// Symbol expansions are cut to this many characters.
constexpr size_t kSymbolLimit = 49;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The text from pos up to CR, LF, the stop character (if any) or the end.
std::string rest_of_line(const std::string& text, size_t pos, char stop) {
    // A stop of '\n' adds nothing to the line-end test: rest_of_line("km Kilometer\r\n", 3, '\n')
    // gives "Kilometer".
    size_t end = pos;
    while (end < text.size() && !is_line_end(text[end]) && text[end] != stop) ++end;
    return text.substr(pos, end - pos);
}

}  // namespace

// Out of memory ends the process with the normaliser's own report; the
// status is 1, since the run has failed.
[[noreturn]] void vv_allocation_failed(int line, const char* pointer) {
    KELVARA_TRACE << "\n\a" << "Fehler in 'src/vv" << "' (" << line << "): " << "Speicheranforderung fNr Zeiger '"
                 << pointer << "' fehlgeschlagen" << "!\n";
    // Flushed before fatal_exit so the report is written out before the process ends.
    trace_stream.flush();
    fatal_exit(1);
}

VV::VV(const char* data_path) {
    // A null path gives bare file names; the paths are kept so add_abbreviation rewrites the same
    // file.
    const std::string dir = data_path ? data_path : "";
    abbreviation_path = dir + "morvent.abk";
    unit_path = dir + "morvent.ehe";
    // Without the number, ordinal and symbol words the pass would drop
    // numbers and signs from the speech: those lists are required. Without
    // abbreviations or units the words are read as they are written.
    check_list(abbreviation_path, load_list(abbreviation_path, abklst, "abklst"), abklst,
               "abbreviations are read as written");
    check_list(unit_path, load_list(unit_path, einlst, "einlst"), einlst, "units are read as written");
    // A null optional_effect marks a list as required.
    check_list(dir + "morvent.zhl", load_list(dir + "morvent.zhl", numlst, "numlst"), numlst, nullptr);
    check_list(dir + "morvent.dtm", load_list(dir + "morvent.dtm", ordlst, "ordlst"), ordlst, nullptr);
    check_list(dir + "morvent.smb", load_list(dir + "morvent.smb", symlst, "symlst"), symlst, nullptr);
    // Word-list problems are each shown to the user on their own line; construction goes on.
    std::vector<std::string> problems;
    words.load(dir, problems);
    for (const std::string& problem : problems) user_message("%s\n", problem.c_str());
}

void VV::check_list(const std::string& path, int loaded, ListText& list, const char* optional_effect) {
    const bool required = optional_effect == nullptr;
    // A list that could not be read is reported as unreadable if the file exists, else as missing;
    // a missing optional list is only noted, with what the speech goes without.
    if (loaded < 0) {
        if (TFile(path).Exists() || required)
            report_unusable_file(path, TFile(path).Exists() ? "cannot be read" : "missing", required);
        else
            note_missing_optional_file(path, optional_effect);
        return;
    }
    const char* problem = nullptr;
    // A text of only blanks and line ends, or one holding a NUL byte, is unusable: it is cleared
    // and marked not loaded, so its lookups return nothing.
    if (list.text.find_first_not_of(" \t\r\n") == std::string::npos)
        problem = "empty";
    else if (list.text.find('\0') != std::string::npos)
        problem = "not a text file";
    if (!problem) return;
    report_unusable_file(path, problem, required);
    list.text.clear();
    list.changed();
    list.loaded = false;
}

VV::~VV() = default;

// Reads a list file whole. A file that cannot be opened or read completely
// (a directory, for one) leaves the list empty: -1.
int VV::load_list(const std::string& path, ListText& list, const char* name) {
    // A failed allocation of the whole-file string ends the process, naming the list; the catch
    // never returns.
    try {
        return read_list(path, list);
    } catch (const std::bad_alloc&) {
        vv_allocation_failed(__LINE__, name);
    }
}

int VV::read_list(const std::string& path, ListText& list) {
    // Cleared first, so every -1 return leaves the list empty and not loaded.
    list.text.clear();
    list.changed();
    list.loaded = false;
    TFile file(path);
    if (!file.OpenRead('b')) return -1;
    long size = file.Size();
    if (size < 0) {
        file.Close();
        return -1;
    }
    std::string text(static_cast<size_t>(size), '\0');
    // A zero-size file skips Read and returns 1 with an empty text, which check_list then reports
    // as empty.
    size_t got = size > 0 ? file.Read(&text[0], 1, text.size()) : 0;
    bool failed = std::ferror(file.Stream()) != 0;
    file.Close();
    if (failed || got != text.size()) return -1;
    list.text = std::move(text);
    list.loaded = true;
    return 1;
}

int VV::set_abbreviation_list(const char* file_name) {
    abbreviation_path = file_name ? file_name : "";
    return load_list(abbreviation_path, abklst, "abklst");
}

int VV::set_unit_list(const char* file_name) {
    unit_path = file_name ? file_name : "";
    return load_list(unit_path, einlst, "einlst");
}

int VV::add_abbreviation(const char* abbreviation, const char* expansion) {
    // A last line without its line end would swallow the new entry.
    if (!abklst.text.empty() && abklst.text.back() != '\n') abklst.text += "\r\n";
    abklst.text += abbreviation ? abbreviation : "";
    abklst.text += ' ';
    abklst.text += expansion ? expansion : "";
    abklst.text += "\r\n";
    abklst.changed();
    // The entry counts as loaded even when the file was not; if the file cannot be opened the
    // in-memory entry stays and the result is still 1.
    abklst.loaded = true;
    TFile file(abbreviation_path);
    if (!file.OpenWrite('b')) {
        log_printf("CANNOT OPEN %s\n", abbreviation_path.c_str());
        return 1;
    }
    file.Write(abklst.text.data(), 1, abklst.text.size());
    file.Close();
    return 1;
}

namespace {

// The expansion at `start` of a line found for its key.
std::optional<std::string> expansion_at(const std::string& text, size_t start, char stop, bool skip_dotted) {
    while (start < text.size() && text[start] == ' ') ++start;
    std::string expansion = rest_of_line(text, start, stop);
    if (skip_dotted && expansion.find('.') != std::string::npos) return std::nullopt;
    if (expansion.size() > kExpansionLimit) expansion.resize(kExpansionLimit);
    return expansion;
}

}  // namespace

// The expansion of the first line whose key (up to the first blank) is the
// word; skip_dotted passes over lines whose expansion holds a '.'.
std::optional<std::string> VV::find_key(const ListText& list, const std::string& word, char stop,
                                        bool skip_dotted) {
    if (word.empty()) return std::nullopt;
    const std::string& text = list.text;
    // The index splits keys at the first blank, so such words are matched in the raw text instead,
    // only where the key starts a line: "z. B." is looked for as "z. B. " at a line start.
    if (word.find(' ') != std::string::npos || word.find('\n') != std::string::npos) {
        // A word with a blank or a line end is searched for in the text.
        const std::string key = word + ' ';
        for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + 1)) {
            if (pos != 0 && text[pos - 1] != '\n') continue;
            if (std::optional<std::string> e = expansion_at(text, pos + key.size(), stop, skip_dotted)) return e;
        }
        return std::nullopt;
    }
    if (!list.indexed) {
        // A line's key is its text up to the first blank; a line with no blank before its line end
        // has no key.
        for (size_t line = 0; line < text.size();) {
            size_t end = line;
            while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
            if (end < text.size() && text[end] == ' ') {
                const std::string key = text.substr(line, end - line);
                list.lines_by_key[key].push_back(line);
                list.key_filter.add(key);
                list.longest_key = std::max(list.longest_key, end - line);
            }
            const size_t next = text.find('\n', end);
            if (next == std::string::npos) break;
            line = next + 1;
        }
        list.indexed = true;
    }
    // A word longer than every key, or one the filter rules out, is rejected before the map is
    // hashed.
    if (word.size() > list.longest_key || !list.key_filter.may_hold(word)) return std::nullopt;
    const auto found = list.lines_by_key.find(word);
    if (found == list.lines_by_key.end()) return std::nullopt;
    // Duplicate keys keep file order; the first line whose expansion passes wins.
    for (size_t line : found->second)
        if (std::optional<std::string> e = expansion_at(text, line + word.size() + 1, stop, skip_dotted)) return e;
    return std::nullopt;
}

namespace {

}  // namespace

std::optional<std::string> VV::expand_abbreviation(const std::string& word) const {
    if (!abklst.loaded) return std::nullopt;
    // Each abbreviation lookup writes the word to the log.
    log_printf("%s\n", word.c_str());
    const std::string street = "str.";
    // A word ending in "str." has that ending replaced by the suffix on the next line without
    // consulting the list: "Hauptstr." becomes "Haupt" plus that suffix.
    if (word.size() >= street.size() && word.compare(word.size() - street.size(), street.size(), street) == 0)
        return word.substr(0, word.size() - street.size()) + "stra\xDF" "e";
    return find_key(abklst, word, '\n', true);
}

std::optional<std::string> VV::expand_unit(const std::string& word) const {
    if (!einlst.loaded) return std::nullopt;
    // The stop '<' ends the expansion before the line's singular part.
    return find_key(einlst, word, '<', false);
}

std::optional<std::string> VV::unit_singular(const std::string& word) const {
    if (!einlst.loaded) return std::nullopt;
    std::optional<std::string> line = find_key(einlst, word, '\n', false);
    if (!line) return std::nullopt;
    const size_t mark = line->find('<');
    // For the line "Std. Stunden<Stunde" the found text is "Stunden<Stunde" and the result
    // "Stunde"; for "Std. Stunden<" the singular is empty and the result is "Stunden".
    if (mark == std::string::npos) return line;
    std::string singular = line->substr(mark + 1);
    return singular.empty() ? line->substr(0, mark) : singular;
}

std::optional<std::string> VV::singular_of_unit(const std::string& plural) const {
    if (!einlst.loaded || plural.empty()) return std::nullopt;
    const std::string& text = einlst.text;
    // The key " plural<" can match after any blank on a line; a match followed by an empty
    // singular is skipped and the search goes on.
    const std::string key = " " + plural + "<";
    for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + 1)) {
        const size_t start = pos + key.size();
        const std::string singular = rest_of_line(text, start, '\n');
        if (!singular.empty()) return singular;
    }
    return std::nullopt;
}

std::optional<std::string> VV::expand_symbol(unsigned char symbol) const {
    if (symbol == 0 || !symlst.loaded) return std::nullopt;
    const std::string& text = symlst.text;
    for (size_t pos = 0; pos < text.size();) {
        // A symbol line's first byte is the symbol and the rest of the line its expansion:
        // "%Prozent" gives "Prozent" for '%'.
        if (static_cast<unsigned char>(text[pos]) == symbol) {
            std::string expansion = rest_of_line(text, pos + 1, '\n');
            if (expansion.size() > kSymbolLimit) expansion.resize(kSymbolLimit);
            return expansion;
        }
        size_t next = text.find('\n', pos);
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return std::nullopt;
}

// The word of the first line whose leading integer is the value.
static std::string list_word(const std::string& text, long value) {
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // strtol reads a line that does not start with a number as 0, so such a line matches the
        // value 0.
        if (std::strtol(line.c_str(), nullptr, 10) == value) {
            size_t blank = line.find(' ');
            // A line with its number but no blank gives an empty word and ends the search.
            if (blank == std::string::npos) return std::string();
            return rest_of_line(line, blank + 1, '\n');
        }
        pos = end + 1;
    }
    return std::string();
}

// No loaded check is needed: an unloaded list has an empty text and yields an empty word.
std::string VV::number_word(long value) const { return list_word(numlst.text, value); }
std::string VV::ordinal_word(long value) const { return list_word(ordlst.text, value); }
