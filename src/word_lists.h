// Readable word lists of the data directory: "[name]" starts a section, every
// other line is one entry of fields separated by blanks or tabs, '#' starts a
// comment. ISO-8859-1, like every data file.
#pragma once

#include <map>
#include <string>
#include <vector>

class WordLists {
public:
    using Entry = std::vector<std::string>;

    // Reads the file; false with a message in `error` (file and line) when it
    // cannot be read, an entry stands before the first section, or a section
    // is named twice.
    bool Read(const std::string& path, std::string& error);
    // Parses the text of a list file; `name` only for the messages.
    bool Parse(const std::string& text, const std::string& name, std::string& error);

    // The entries of a section, in file order; none for an unknown section.
    const std::vector<Entry>& Section(const std::string& name) const;
    // The names of the sections, sorted.
    std::vector<std::string> Names() const;
    // The first field of every entry of a section.
    std::vector<std::string> Words(const std::string& name) const;
    // False with a message when a section is missing, or an entry of it has
    // a field count other than `fields`.
    bool Require(const std::string& name, size_t fields, std::string& error) const;

private:
    std::string file;
    std::map<std::string, std::vector<Entry>> sections;
};
