#include "duration_model.h"
#include "nnprosody.h"
#include "sentence_builder.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Ten parameters: rate 1, sound norm 1, lengthening 0.3, accent weight 1.4,
// offset 30, divisor 1.2, addend 0.
const char kParams[] = "1\n0\n1\n0.3\n1.4\n30\n1.2\n0\n0\n0\n";

struct Voice {
    TempDir dir;
    std::unique_ptr<Duration_Model> model;
    explicit Voice(const std::string& sounds) {
        dir.write("v.dur", std::string(kParams) + sounds + "\n");
        model = std::make_unique<Duration_Model>("v", dir.path().c_str(), 0);
    }
};

std::string line(const char* name, double ms, double sigma) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%-6s %.4f %.4f\n", name, std::log(ms), sigma);
    return buf;
}

const std::string kSounds = line("_t", 50, 0.3) + line("t", 35, 0.3) + line("_d", 45, 0.3) + line("d", 15, 0.3) +
                            line("a", 80, 0.4) + line("a:", 120, 0.35) + line("n", 55, 0.3) +
                            line("m", 65, 0.3) + line("?", 30, 0.25) + line("longname", 40, 0.3);

int duration(Soundlist& s, int i) { return s.get(i)->duration; }
int sum(Soundlist& s, int from, int to) {
    int total = 0;
    for (int i = from; i <= to; ++i) total += duration(s, i);
    return total;
}

TEST(DurationModel, NoteLengths) {
    EXPECT_EQ(note_duration(112, 4), 535);
    EXPECT_EQ(note_duration(112, 8), 267);
    EXPECT_EQ(note_duration(60, 1), 4000);
    EXPECT_EQ(note_duration(112, 0), 0);
}

// The sum the stretch search minimises, written out plainly: e^(mu + k sigma)
// of every sound of some length.
float plain_sum(const std::vector<D_Sound>& list, float k) {
    float sum = 0.0f;
    for (const D_Sound& s : list)
        if (s.mu > 0.0001f) sum += static_cast<float>(std::exp(static_cast<double>(s.mu + k * s.sigma)));
    return sum;
}

TEST(DurationModel, StretchFactorSearch) {
    std::vector<D_Sound> list = {{"a", std::log(100.0f), 0.4f}, {"n", std::log(50.0f), 0.3f}};
    EXPECT_NEAR(Duration_Model::elasticity(list, 2, 150.0f), 0.0f, 0.02f);
    for (float target : {90.0f, 200.0f, 400.0f}) {
        float k = Duration_Model::elasticity(list, 2, target);
        EXPECT_NEAR(plain_sum(list, k), target, target * 0.02f) << target;
    }
    EXPECT_GT(Duration_Model::elasticity(list, 2, 300.0f), 0.0f);
    EXPECT_LT(Duration_Model::elasticity(list, 2, 100.0f), 0.0f);
    EXPECT_EQ(Duration_Model::elasticity(list, 0, 300.0f), 0.0f);
    // Nothing to stretch: every candidate is as good, k stays 0.
    EXPECT_EQ(Duration_Model::elasticity({}, 3, 300.0f), 0.0f);
}

// The reference the optimised search is compared against: the search as
// first written, all three candidates of every step tried on plain sums.
float plain_stretch_search(const std::vector<D_Sound>& list, float target) {
    float k = 0.0f, step = 1.0f;
    while (step > 0.01f) {
        const float candidates[3] = {k, k - step, k + step};
        float best = k, best_error = 1e10f;
        for (float c : candidates) {
            float d = plain_sum(list, c) - target;
            if (d * d < best_error) {
                best_error = d * d;
                best = c;
            }
        }
        if (best == k) step *= 0.25f;
        k = best;
    }
    return k;
}

// Skipping the neighbour on the far side of the target, and reusing errors
// met before, must not move k anywhere the full search would not.
TEST(DurationModel, StretchSearchMatchesTheFullSearch) {
    const std::vector<std::vector<D_Sound>> lists = {
        {{"a", std::log(100.0f), 0.4f}, {"n", std::log(50.0f), 0.3f}},
        {{"a:", std::log(140.0f), 0.25f}},
        {{"t", std::log(60.0f), 0.0f}, {"s", std::log(80.0f), 0.9f}, {"@", std::log(40.0f), 0.5f}},
        {{"n", std::log(50.0f), 0.0f}},                                   // nothing stretches
        {{"a", std::log(100.0f), 0.4f}, {"x", std::log(70.0f), -0.6f}},   // a falling part
    };
    for (size_t l = 0; l < lists.size(); ++l)
        for (float target = 1.0f; target < 3000.0f; target *= 1.07f) {
            const float want = plain_stretch_search(lists[l], target);
            EXPECT_EQ(Duration_Model::elasticity(lists[l], 1, target), want) << "list " << l << " target " << target;
        }
}

TEST(DurationModel, ReadsTheFileAndLongNames) {
    Voice v(kSounds);
    ASSERT_TRUE(v.model->loaded());
    EXPECT_FLOAT_EQ(v.model->get_accent_weight(), 1.4f);
    EXPECT_FLOAT_EQ(v.model->get_lengthening_weight(), 0.3f);
    EXPECT_EQ(v.model->statistics().sounds().size(), 10u);
    EXPECT_NEAR(v.model->statistics().find_sound("longname").mu, std::log(40.0f), 1e-3);
    EXPECT_EQ(v.model->statistics().find_sound("zz").mu, -1.0f);
}

TEST(DurationModel, RateLimits) {
    Voice v(kSounds);
    Duration_Model& m = *v.model;
    struct {
        float set, expect;
    } cases[] = {{0.5f, 0.5f}, {5.0f, 5.0f}, {0.49f, 1.0f}, {5.1f, 1.0f}, {2.0f, 2.0f}};
    for (auto c : cases) {
        m.set_speechrate(c.set);
        EXPECT_FLOAT_EQ(m.get_speechrate(), c.expect) << c.set;
    }
    m.set_speechrate(1.0f);
    m.change_speechrate(4.5f);
    EXPECT_FLOAT_EQ(m.get_speechrate(), 1.0f);
    m.change_speechrate(1.0f);
    EXPECT_FLOAT_EQ(m.get_speechrate(), 2.0f);
}

TEST(DurationModel, SyllableTargetFromFormulaAndTrees) {
    Voice v(kSounds);
    Syllablelist s;
    Soundlist snd;
    // Sounds: pau, _t t a n, pau
    build_sentence(s, snd, {satz("02", 1), syl("#tan", "H", 20), satz("02", 8)});
    EXPECT_EQ(v.model->compute(s, snd, nullptr, 0, nullptr, nullptr), 1);
    // Target: (1.4 * 20 + 30) * (4 + 0.3 * 1 * 4) / 1.2 * 1.2 = 301.6 ms
    EXPECT_NEAR(sum(snd, 2, 5), 302, 6);
    EXPECT_EQ(duration(snd, 1), 40);   // strength 1 without trees
    EXPECT_EQ(duration(snd, 6), 320);  // strength 8
    EXPECT_GT(duration(snd, 4), duration(snd, 5));  // the vowel stretches most

    Soundlist snd2;
    Syllablelist s2;
    build_sentence(s2, snd2, {satz("02", 1), syl("#tan", "H", 20), satz("02", 8)});
    Proslist pros;
    pros.append(3, 0, 0, 0, 0);    // pause of 3 ms becomes 5
    pros.append(200, 0, 0, 0, 0);  // syllable: 200 * 1.2
    pros.append(400, 0, 0, 0, 0);
    v.model->compute(s2, snd2, &pros, 0, nullptr, nullptr);
    EXPECT_EQ(duration(snd2, 1), 5);
    EXPECT_NEAR(sum(snd2, 2, 5), 240, 5);
    EXPECT_EQ(duration(snd2, 6), 400);
}

// The sentence's durations come from the stretch values elasticity finds for
// the same sounds, whether the search stays on its grid of kept durations
// (|k| up to 8) or leaves it, and again when the kept values or the stretch
// found for the same sounds and target are reused.
TEST(DurationModel, SyllableDurationsFollowTheStretchSearch) {
    Voice v(kSounds);
    for (const auto& [text, names] : {std::pair{"#tan", std::vector<const char*>{"_t", "t", "a", "n"}},
                                      std::pair{"#ta:m", std::vector<const char*>{"_t", "t", "a:", "m"}}}) {
        std::vector<D_Sound> list;
        for (const char* name : names) list.push_back(v.model->statistics().find_sound(name));
        for (int given : {3, 200, 200, 900, 30000, 30000}) {
            Syllablelist s;
            Soundlist snd;
            build_sentence(s, snd, {satz("02", 1), syl(text, "H", 20), satz("02", 8)});
            Proslist pros;
            for (float ms : {0.0f, static_cast<float>(given), 0.0f}) pros.append(ms, 0, 0, 0, 0);
            v.model->compute(s, snd, &pros, 0, nullptr, nullptr);
            const float k = Duration_Model::elasticity(list, 4, static_cast<float>(given) * 1.2f);
            if (given == 30000) {
                EXPECT_GT(k, 8.0f);
            }
            for (size_t i = 0; i < list.size(); ++i) {
                const double ms = std::exp(static_cast<double>(list[i].mu + k * list[i].sigma));
                EXPECT_EQ(duration(snd, static_cast<int>(i) + 2), static_cast<int>(ms))
                    << text << " " << given << " " << i;
            }
        }
    }
}

TEST(DurationModel, StrongBoundariesKeepTheirPauseAndLengthen) {
    Voice v(kSounds);
    Syllablelist s;
    Soundlist snd;
    build_sentence(s, snd, {satz("02", 1), syl("#tan", "H", 20), satz("0", 500), syl("#tan", "H", 20),
                            satz("02", 8)});
    v.model->compute(s, snd, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(duration(snd, 6), 500);
    // Lengthening level 2 before the strong boundary, 1 before the last.
    EXPECT_GT(sum(snd, 2, 5), sum(snd, 7, 10) + 30);
}

TEST(DurationModel, PlosiveFlagZeroGivesMeanDurations) {
    Voice v(kSounds);
    Syllablelist s;
    Soundlist snd;
    // pau, n a _t t, ?, a, m _d d a, pau
    build_sentence(s, snd, {satz("02", 1), com("{Plosivdur:0"), syl("#nat", "H", 20), syl("?a", "H", 20),
                            syl("mda", "H", 20), satz("02", 8)});
    v.model->compute(s, snd, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(snd.get(4)->name, "_t");
    EXPECT_EQ(duration(snd, 5), 34);  // e^mu of t
    EXPECT_EQ(duration(snd, 6), 30);  // the glottal stop keeps its mean
    EXPECT_EQ(snd.get(9)->name, "_d");
    EXPECT_EQ(duration(snd, 9), 45);  // after m only _p and _b shrink
    Syllablelist s2;
    Soundlist snd2;
    build_sentence(s2, snd2, {satz("02", 1), com("{Plosivdur:0"), syl("#nda", "H", 20), satz("02", 8)});
    v.model->compute(s2, snd2, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(snd2.get(3)->name, "_d");
    EXPECT_EQ(duration(snd2, 3), 5);  // a closure of d after n
}

TEST(DurationModel, UnknownSoundsGetFiftyMs) {
    TempDir d;
    Duration_Model missing("none", d.path().c_str(), 0);
    EXPECT_FALSE(missing.loaded());
    Syllablelist s;
    Soundlist snd;
    build_sentence(s, snd, {satz("02", 1), syl("#tan", "H", 20), satz("02", 8)});
    missing.compute(s, snd, nullptr, 0, nullptr, nullptr);
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(duration(snd, i), 50);
}

TEST(DurationModel, DurationCommandStaysInRange) {
    Voice v(kSounds);
    struct {
        const char* command;
        float rate;
    } cases[] = {{"{Duration:0.5", 1.5f}, {"{Duration:-1", 0.5f}, {"{Duration:9", 5.0f}, {"{Duration:x", 1.0f}, {"{Duration:nan", 1.0f}};
    for (auto c : cases) {
        v.model->set_speechrate(1.0f);
        Syllablelist s;
        Soundlist snd;
        build_sentence(s, snd, {satz("02", 1), com(c.command), syl("#tan", "H", 20), satz("02", 8)});
        v.model->compute(s, snd, nullptr, 0, nullptr, nullptr);
        EXPECT_FLOAT_EQ(v.model->get_speechrate(), c.rate) << c.command;
        for (int i = 2; i <= 5; ++i) EXPECT_GT(duration(snd, i), 5) << c.command;
    }
}

TEST(DurationModel, SingingTempoAndNotes) {
    Voice v(kSounds);
    struct {
        const char* value;
        int tempo;
    } tempos[] = {{"{SetSingingTempo:Andante", 92}, {"{SetSingingTempo:120", 120},
                  {"{SetSingingTempo:0", 120},      {"{SetSingingTempo:Presto", 180},
                  {"{SetSingingTempo:Allegretto", 112}};
    for (auto t : tempos) {
        Syllablelist s;
        Soundlist snd;
        build_sentence(s, snd, {satz("02", 1), com(t.value), syl("#a", "H", 20), satz("02", 8)});
        v.model->compute(s, snd, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(singing_tempo, t.tempo) << t.value;
    }
    // At 112: a quarter and an eighth, targets 1.2 times the note lengths.
    // A note value of 0 is passed over.
    Syllablelist s;
    Soundlist snd;
    build_sentence(s, snd, {satz("02", 1), com("{Singing:4,c;0,e;8,d"), syl("#a", "H", 20),
                            syl("#a:", "H", 20), syl("#a", "H", 20), satz("02", 8)});
    v.model->compute(s, snd, nullptr, 0, nullptr, nullptr);
    EXPECT_NEAR(duration(snd, 2), 642, 8);
    EXPECT_NEAR(duration(snd, 3), 320, 5);
    EXPECT_LT(duration(snd, 4), 200);  // the notes have run out
}

TEST(DurationModel, WordTimesWithoutTimingAreEmpty) {
    Voice v(kSounds);
    int* t = v.model->get_word_times(nullptr);
    EXPECT_EQ(t[0], 0);
    delete[] t;
    int buf[4] = {9, 9, 9, 9};
    v.model->get_word_times(buf);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(v.model->word_at_time(100), -1);
}

TEST(DurationModel, WordTimesFollowTheClock) {
    TempDir d;
    d.write("v.dur", std::string(kParams) + kSounds);
    Duration_Model m("v", d.path().c_str(), 1);
    Syllablelist s;
    Soundlist snd;
    build_sentence(s, snd, {satz("02", 1), syl("#tan", "H", 20), syl("#tan", "H", 20), satz("02", 8)});
    m.compute(s, snd, nullptr, 0, nullptr, nullptr);
    int* t = m.get_word_times(nullptr);
    ASSERT_EQ(t[0], 2);
    EXPECT_EQ(t[1], 1);  // the first boundary's strength
    EXPECT_EQ(t[2], 1 + sum(snd, 2, 5) + 20);
    EXPECT_EQ(m.word_at_time(0), -1);
    EXPECT_EQ(m.word_at_time(t[2]), 1);
    delete[] t;
}

}  // namespace
