/*
 * Parses a sectioned word-list file into a sorted map from section name to entries, where each
 * entry holds the blank-separated fields of one line. Read loads the whole file and hands its text
 * to Parse. Section, Words, Names and Require then answer from that map, and Require's messages
 * name the file Parse last received.
 */
#include "word_lists.h"

#include <fstream>
#include <sstream>

namespace {

// '\r' counts as a blank, so CRLF files parse like LF ones.
bool is_field_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool WordLists::Read(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": missing or unreadable";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

bool WordLists::Parse(const std::string& text, const std::string& name, std::string& error) {
    file = name;
    // State is reset first, so a failed parse keeps the sections read before the error.
    sections.clear();
    std::vector<Entry>* current = nullptr;
    size_t line_no = 0;
    // A final '\n' ends the loop without an extra empty line; line_no counts every line for the
    // messages.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++line_no;
        const size_t hash = line.find('#');
        // A '#' anywhere in the line cuts off the rest of it before the fields are split.
        if (hash != std::string::npos) line.erase(hash);
        Entry entry;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && is_field_blank(line[i])) ++i;
            const size_t f = i;
            while (i < line.size() && !is_field_blank(line[i])) ++i;
            if (i > f) entry.push_back(line.substr(f, i - f));
        }
        if (entry.empty()) continue;
        const std::string& first = entry[0];
        if (first.front() == '[') {
            // A header is a lone field of at least three characters, "[x]" the shortest, so "[]"
            // and "[a b]" fail.
            if (entry.size() != 1 || first.size() < 3 || first.back() != ']') {
                error = name + ":" + std::to_string(line_no) + ": a section is named as \"[name]\"";
                return false;
            }
            const std::string section = first.substr(1, first.size() - 2);
            if (sections.count(section)) {
                error = name + ":" + std::to_string(line_no) + ": section [" + section + "] named twice";
                return false;
            }
            current = &sections[section];
            continue;
        }
        if (!current) {
            error = name + ":" + std::to_string(line_no) + ": entry before the first section";
            return false;
        }
        current->push_back(std::move(entry));
    }
    return true;
}

const std::vector<WordLists::Entry>& WordLists::Section(const std::string& name) const {
    // An unknown name gets a reference to this one static empty vector, which lives for the whole
    // program.
    static const std::vector<Entry> none;
    auto it = sections.find(name);
    return it == sections.end() ? none : it->second;
}

std::vector<std::string> WordLists::Names() const {
    std::vector<std::string> names;
    for (const auto& s : sections) names.push_back(s.first);
    return names;
}

std::vector<std::string> WordLists::Words(const std::string& name) const {
    std::vector<std::string> words;
    // Parse stores no empty entry, so e[0] always exists.
    for (const Entry& e : Section(name)) words.push_back(e[0]);
    return words;
}

bool WordLists::Require(const std::string& name, size_t fields, std::string& error) const {
    auto it = sections.find(name);
    if (it == sections.end()) {
        error = file + ": section [" + name + "] missing";
        return false;
    }
    for (const Entry& e : it->second)
        if (e.size() != fields) {
            error = file + ": [" + name + "] \"" + e[0] + "\" needs " + std::to_string(fields) + " field" +
                    (fields == 1 ? "" : "s");
            return false;
        }
    return true;
}
