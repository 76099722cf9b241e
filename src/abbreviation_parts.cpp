#include "abbreviation_parts.h"

#include <vector>

namespace {

bool is_part_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool is_gap(char c) { return c == ' ' || c == '\t'; }

// A part may stand after these, so "(z. B." is found too.
bool may_precede(char c) { return is_gap(c) || c == '\n' || c == '\r' || c == '(' || c == '"' || c == '\''; }

// A run ends where a word would end.
bool may_follow(char c) {
    return !is_part_letter(static_cast<unsigned char>(c)) && !(c >= '0' && c <= '9') && c != '.';
}

constexpr size_t kMostParts = 4;
constexpr size_t kLongestPart = 4;

}  // namespace

std::string join_abbreviation_parts(const std::string& text, const std::function<bool(const std::string&)>& is_key) {
    std::string out;
    out.reserve(text.size());
    // The text from `copied` to i goes out unchanged, in one piece.
    size_t i = 0, copied = 0;
    while (i < text.size()) {
        const bool start = (i == 0 || may_precede(text[i - 1])) && is_part_letter(static_cast<unsigned char>(text[i]));
        if (start) {
            // The parts from here: each one's letters and dot, and where it ends.
            std::vector<std::string> parts;
            std::vector<size_t> ends;
            size_t k = i;
            while (parts.size() < kMostParts) {
                size_t letters = k;
                while (letters < text.size() && letters - k < kLongestPart + 1 &&
                       is_part_letter(static_cast<unsigned char>(text[letters])))
                    ++letters;
                if (letters == k || letters - k > kLongestPart || letters >= text.size() || text[letters] != '.')
                    break;
                parts.push_back(text.substr(k, letters + 1 - k));
                ends.push_back(letters + 1);
                k = letters + 1;
                while (k < text.size() && is_gap(text[k])) ++k;
            }
            bool joined = false;
            for (size_t n = parts.size(); n >= 2 && !joined; --n) {
                const size_t end = ends[n - 1];
                if (end < text.size() && !may_follow(text[end])) continue;
                std::string key;
                for (size_t p = 0; p < n; ++p) key += parts[p];
                if (!is_key(key)) continue;
                out.append(text, copied, i - copied);
                out += key;
                i = copied = end;
                joined = true;
            }
            if (joined) continue;
        }
        ++i;
    }
    out.append(text, copied, std::string::npos);
    return out;
}
