// The reading set: German sentences the engine was not tuned on, each with
// the words a German reader says for it. Both go through the engine's
// word module and are compared word by word; the errors per 100
// words may not rise above what the engine reaches now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "morvent.h"
#include "test_support.h"

namespace {

struct Sentence {
    std::string written;
    std::string spoken;
};

std::vector<Sentence> reading_set() {
    std::ifstream in(std::string(KELVARA_FIXTURE_DIR) + "reading_set.txt", std::ios::binary);
    std::vector<Sentence> set;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        set.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return set;
}

// The sounds of every word of the text as the word module has them, after
// the per-word commands: syllables joined, prominences left out.
std::vector<std::string> transcribed_words(Morvent& engine, const TempDir& temp, const std::string& text) {
    const std::string out = temp.file("words.txt");
    engine.Process(out.c_str(), 13, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::string> words;
    std::istringstream lines(read_file(out));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t bracket = line.find('[');
        if (line.empty() || line[0] == '*' || line[0] == '{' || line.compare(0, 2, "##") == 0 ||
            bracket == std::string::npos)
            continue;
        const bool first = line[0] == '#';
        const std::string syllable = line.substr(first ? 1 : 0, bracket - (first ? 1 : 0)) + "|";
        if (first || words.empty())
            words.push_back(syllable);
        else
            words.back() += syllable;
    }
    std::remove(out.c_str());
    return words;
}

// Words to insert, drop or replace to turn one sequence into the other.
size_t word_distance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Errors per 100 words of the whole set may not exceed this figure; lower
// it when the reading improves.
constexpr double kErrorCeiling = 1.0;

TEST(ReadingSet, UnseenTextIsReadAsAGermanReaderSaysIt) {
    const std::vector<Sentence> set = reading_set();
    ASSERT_GE(set.size(), 150u);
    PrivateHome home;
    TempDir temp;
    Morvent engine("82", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 1);
    size_t errors = 0, words = 0, right = 0;
    for (const Sentence& s : set) {
        const std::vector<std::string> expected = transcribed_words(engine, temp, s.spoken);
        const size_t e = word_distance(transcribed_words(engine, temp, s.written), expected);
        errors += e;
        words += expected.size();
        if (e == 0)
            ++right;
        else
            std::printf("%zu  %s\n", e, s.written.c_str());
    }
    const double per_100 = 100.0 * static_cast<double>(errors) / static_cast<double>(words);
    std::printf("reading set: %zu sentences, %zu words, %zu errors, %.1f per 100 words, %.0f %% of the sentences right\n",
                set.size(), words, errors, per_100, 100.0 * static_cast<double>(right) / static_cast<double>(set.size()));
    EXPECT_LE(per_100, kErrorCeiling);
}

}  // namespace
