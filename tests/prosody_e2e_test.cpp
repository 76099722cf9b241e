// The whole program over a page of prose: MBROLA input that both German
// voices accept and whose durations and pitch are those of German speech.
#include "test_support.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PhoLine {
    std::string name;
    int duration = 0;
    std::vector<float> f0;
    std::vector<float> at;  // percent of the duration
};

std::vector<PhoLine> parse(const std::string& text) {
    std::vector<PhoLine> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';') continue;
        std::istringstream l(line);
        PhoLine p;
        l >> p.name >> p.duration;
        float pos, hz;
        while (l >> pos >> hz) {
            p.at.push_back(pos);
            p.f0.push_back(hz);
        }
        out.push_back(p);
    }
    return out;
}

std::vector<PhoLine> speak(const TempDir& dir, const char* voice_option) {
    std::string pho = dir.file(std::string("out") + voice_option + ".pho");
    CommandResult r = run_command(std::string(KELVARA_BINARY) + " -p " + KELVARA_DATA_DIR + " " + voice_option +
                                  " -i " + KELVARA_FIXTURE_DIR + "prose.txt -o " + pho);
    EXPECT_EQ(r.status, 0);
    return parse(read_file(pho));
}

// The sentences, split at their final pauses.
std::vector<std::vector<PhoLine>> sentences(const std::vector<PhoLine>& all) {
    std::vector<std::vector<PhoLine>> out(1);
    for (const PhoLine& p : all) {
        out.back().push_back(p);
        if (p.name == "_" && p.duration >= 300) out.emplace_back();
    }
    if (out.back().empty()) out.pop_back();
    return out;
}

float mean_f0(const std::vector<PhoLine>& lines) {
    double s = 0;
    int n = 0;
    for (const PhoLine& p : lines)
        if (p.name != "_")
            for (float f : p.f0) s += f, ++n;
    return n ? static_cast<float>(s / n) : 0.0f;
}

// The change of pitch at the end of a sentence: the mean of its last 60 ms
// of pitch points against the mean 200 to 300 ms before the last point.
float final_movement(const std::vector<PhoLine>& s) {
    struct Point {
        double t;
        float f0;
    };
    std::vector<Point> points;
    double t = 0, end = 0;
    for (const PhoLine& p : s) {
        if (p.name != "_") {
            for (size_t i = 0; i < p.f0.size(); ++i) {
                points.push_back({t + p.duration * p.at[i] / 100, p.f0[i]});
                end = points.back().t;
            }
        }
        t += p.duration;
    }
    auto mean = [&](double from, double to) {
        double sum = 0;
        int n = 0;
        for (const Point& p : points)
            if (p.t >= from && p.t <= to) sum += p.f0, ++n;
        return n ? sum / n : 0.0;
    };
    return static_cast<float>(mean(end - 60, end) - mean(end - 300, end - 200));
}

TEST(ProsodyEndToEnd, PageOfProse) {
    TempDir dir;
    const std::string text = read_file(std::string(KELVARA_FIXTURE_DIR) + "prose.txt");
    std::vector<PhoLine> female = speak(dir, "-f"), male = speak(dir, "-m");
    ASSERT_GT(female.size(), 500u);

    // Speaking rate: German read speech runs at about 12 to 20 characters a second.
    int total = 0;
    for (const PhoLine& p : female) total += p.duration;
    double chars_per_second = text.size() * 1000.0 / total;
    EXPECT_GT(chars_per_second, 10.0);
    EXPECT_LT(chars_per_second, 25.0);

    // Pitch inside each voice's range; the male voice far lower.
    for (const PhoLine& p : female)
        for (float f : p.f0) EXPECT_TRUE(f > 140 && f < 320) << p.name << " " << f;
    for (const PhoLine& p : male)
        for (float f : p.f0) EXPECT_TRUE(f > 70 && f < 180) << p.name << " " << f;
    EXPECT_GT(mean_f0(female), 1.6f * mean_f0(male));

    // Statements fall at their end, yes/no questions rise. Sentence 11 asks
    // with a question word, 12 and 15 are yes/no questions, the rest statements.
    auto fs = sentences(female);
    ASSERT_EQ(fs.size(), 15u);
    int statements = 0, falling = 0;
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13}) {
        ++statements;
        falling += final_movement(fs[i]) < 0;
    }
    EXPECT_GE(falling, statements * 2 / 3);
    EXPECT_GT(final_movement(fs[11]), 20.0f);  // Fahren wir ... wieder hin?
    EXPECT_GT(final_movement(fs[14]), 20.0f);  // Kommst du mit, ...?

    std::string why;
    if (run_command("command -v mbrola >/dev/null 2>&1").status != 0) GTEST_SKIP() << "mbrola is not installed";
    for (const char* v : {"de1", "de2"}) {
        std::string voice = std::string("/usr/share/mbrola/") + v + "/" + v;
        if (!file_exists(voice)) GTEST_SKIP() << v << " is not installed";
        std::string pho = dir.file(std::string("out") + (v[2] == '1' ? "-f" : "-m") + ".pho");
        CommandResult r = run_command("mbrola " + voice + " " + pho + " " + dir.file("out.wav") + " 2>&1");
        EXPECT_EQ(r.status, 0) << v << ": " << r.out;
        EXPECT_EQ(r.out, "") << v;
    }
}

}  // namespace
