#include "envfile.h"

#include "diag.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kLineLimit = 511;  // characters per read, terminator included
}

std::vector<std::string> Envfile::parse(const std::string& text, const char* host) {
    std::vector<std::string> out;
    bool applies = true;
    size_t pos = 0;
    while (pos < text.size()) {
        // Lines are read in pieces of at most 510 characters, like fgets.
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        if (end - pos > kLineLimit - 1) end = pos + kLineLimit - 1;
        std::string line = text.substr(pos, end - pos);
        pos = end;
        if (line.empty() || line[0] == '#' || line.size() < 2) continue;
        // Only the line end is dropped (a last line without one stays whole);
        // a CR of a DOS line end goes with it.
        if (line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 6, "Hosts:") == 0) {
            applies = line.find('*') != std::string::npos ||
                      (host && *host && line.find(host, 6) != std::string::npos);
            if (applies) out.push_back(line);
            continue;
        }
        if (applies) out.push_back(line);
    }
    return out;
}

Envfile::Envfile(const std::string& directory, const std::string& name) {
    std::string path = directory + name;
    FILE* f = counted_fopen(path.c_str(), "r");
    if (!f) {
        log_printf("environment file %s not found\n", path.c_str());
        log_flush();
        // The log may be removed or unread; say it where the user looks too.
        if (log_file != stderr)
            user_message("kelvara: environment file %s not found (-p names the data directory)\n", path.c_str());
        fatal_exit(1);
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    counted_fclose(f);
    stored = parse(text, std::getenv("HOST"));
}

const char* Envfile::get(const char* key) const {
    size_t k = std::strlen(key);
    for (const std::string& line : stored)
        if (line.size() > k && line[k] == '=' && line.compare(0, k, key) == 0) return line.c_str() + k + 1;
    return "";
}

int Envfile::set(const char* key, const char* value) {
    size_t k = std::strlen(key);
    for (std::string& line : stored)
        if (line.size() > k && line[k] == '=' && line.compare(0, k, key) == 0) {
            line = std::string(key) + "=" + value;
            break;
        }
    return 1;
}

void Envfile::write(const char* path) const {
    FILE* f = counted_fopen(path, "w");
    if (!f) return;
    for (const std::string& line : stored) std::fprintf(f, "%s\n", line.c_str());
    counted_fclose(f);
}
