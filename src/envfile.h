// Envfile: a key=value configuration file held as its lines, with
// "Hosts:" sections that restrict lines to certain hosts.
#pragma once

#include <string>
#include <vector>

class Envfile {
public:
    // Reads directory + name; a file that cannot be opened ends the process
    // with status 1 after "environment file %s not found" in the log.
    Envfile(const std::string& directory, const std::string& name);

    // The value after "key=" on the first stored line that starts so;
    // the empty text when there is none.
    const char* get(const char* key) const;
    int set(const char* key, const char* value);
    void write(const char* path) const;

    const std::vector<std::string>& lines() const { return stored; }

    // Parses text as a file's contents; host is the value of HOST or none.
    static std::vector<std::string> parse(const std::string& text, const char* host);

private:
    std::vector<std::string> stored;
};
