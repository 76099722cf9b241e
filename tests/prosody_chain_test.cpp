// The prosody stages in the driver's order over the shipped voices and tree:
// the figures a listener would notice (rate, pauses, pitch range, declination,
// the end of statements and questions).
#include "duration_model.h"
#include "intensity.h"
#include "intonation.h"
#include "nnprosody.h"
#include "sentence_builder.h"
#include "test_support.h"
#include "tree.h"

#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Runs the prosody stages over hand-built sentences for each shipped voice and checks what a
// listener would hear. Voice bundles one voice's duration, intonation and intensity models with a
// shared preparation step and the german tree. speak feeds a sentence through them in a fixed
// order and flattens the sounds into a timeline of pitch points and pause lengths. The helpers
// then average voiced pitch over time windows. The models are reused from call to call, so speak
// resets their per-sentence state after each run, while settings such as the speech rate carry
// over.
const std::string kVoices = std::string(KELVARA_SOURCE_DIR) + "data/voices/";

// Each voice name selects its own duration, intonation and intensity data from the voices
// directory, while the tree is loaded the same way for every voice.
struct Voice {
    Duration_Model duration;
    Intonation_Model intonation;
    Intensity_Control intensity;
    NNProsody prep{"", ""};
    Tree tree{"german", kVoices.c_str(), 0, nullptr};
    explicit Voice(const char* name)
        : duration(name, kVoices.c_str(), 0), intonation(name, kVoices.c_str()), intensity(name, kVoices.c_str()) {}
};

// time is in ms from the sentence start; voiced is false for pauses and for sounds whose name
// begins with '_'.
struct Point {
    int time;
    float f0;
    bool voiced;
};

struct Result {
    int total_ms = 0;
    int syllables = 0;
    std::vector<int> pauses;
    std::vector<Point> points;
};

// The order is required: the tree reads the syllable list that prep.compute fills, and the
// duration and intonation stages both consume the tree's output in pros.
Result speak(Voice& v, std::initializer_list<Entry> entries) {
    Syllablelist s;
    Soundlist snd;
    build_sentence(s, snd, entries);
    v.prep.compute(s, snd);
    Proslist pros;
    EXPECT_EQ(v.tree.evaluate(*v.prep.get_dbsyllist(), pros), 1);
    v.duration.compute(s, snd, &pros, 0, nullptr, v.prep.get_dbsyllist());
    v.intonation.compute(s, snd, 8, &pros);
    v.intensity.compute(snd);
    // Resets the intonation commands and the preparation step so the next sentence on this Voice
    // starts fresh; set_speechrate is not reset.
    v.intonation.clear_commands();
    v.prep.clear();
    Result r;
    // Counts the entries whose kind is "SIL" as syllables.
    for (const Entry& e : entries) r.syllables += e.kind == "SIL";
    int t = 0;
    // Sounds are numbered from 1 to count() inclusive.
    for (int i = 1; i <= snd.count(); ++i) {
        const Soundinfo* x = snd.get(i);
        if (x->name == "pau") r.pauses.push_back(x->duration);
        // Point times are relative to their sound, so the running offset t is added. With sounds
        // of 80 and 120 ms, a point at 30 ms in the second sound lands at 110.
        for (int p = 0; p < x->point_count; ++p)
            r.points.push_back({t + static_cast<int>(x->point_time[static_cast<size_t>(p)]),
                                x->point_f0[static_cast<size_t>(p)], x->name != "pau" && x->name[0] != '_'});
        t += x->duration;
    }
    r.total_ms = t;
    return r;
}

// "Die Kinder kamen gestern, weil sie Kuchen wollten." as the word module
// builds it (a clause boundary of strength 3, the sentence end 8).
Result statement(Voice& v, const char* end_label = "02") {
    return speak(v, {satz("02", 1), syl("#di:", "-", 8), syl("#kIn", "HL", 22), syl("d6", "-", 3),
                     syl("#ka:", "H", 20), syl("m@n", "-", 3), syl("#gEs", "HE", 20), syl("t6n", "-", 3),
                     gruppe(3), syl("#vaIl", "-", 8), syl("#zi:", "-", 8), syl("#ku:", "HM", 24),
                     syl("x@n", "-", 3), syl("#vOl", "HE", 20), syl("t@n", "-", 3), satz(end_label, 8)});
}

// The window is half-open, [from_ms, to_ms), so callers pass end + 1 to include the last point.
std::vector<float> voiced(const Result& r, int from_ms, int to_ms) {
    std::vector<float> f;
    for (const Point& p : r.points)
        if (p.voiced && p.time >= from_ms && p.time < to_ms) f.push_back(p.f0);
    return f;
}
float mean(const std::vector<float>& v) {
    float s = 0;
    for (float x : v) s += x;
    return v.empty() ? 0 : s / static_cast<float>(v.size());
}
// Returns 0 when no point is voiced.
int last_voiced_time(const Result& r) {
    int t = 0;
    for (const Point& p : r.points)
        if (p.voiced) t = p.time;
    return t;
}

TEST(ProsodyChain, SpeakingRateAtRateOne) {
    Voice v("female");
    ASSERT_TRUE(v.tree.loaded());
    Result r = statement(v);
    // For example, 8 syllables in 1600 ms gives 5 syllables a second.
    double per_second = r.syllables * 1000.0 / r.total_ms;
    EXPECT_GE(per_second, 4.0);
    EXPECT_LE(per_second, 7.0);
    v.duration.set_speechrate(2.0f);
    Result slow = statement(v);
    // Doubling the rate setting must lengthen the sentence by more than half.
    EXPECT_GT(slow.total_ms, r.total_ms + r.total_ms / 2);
}

TEST(ProsodyChain, PausesGrowWithBoundaryStrength) {
    Voice v("female");
    Result r = speak(v, {satz("02", 1), syl("#ma", "H", 20), gruppe(2), syl("#ma", "H", 20), gruppe(3),
                         syl("#ma", "H", 20), gruppe(5), syl("#ma", "H", 20), satz("02", 8)});
    // Five pauses come from the opening satz, the boundaries of strength 2, 3 and 5, and the
    // sentence end, and each must be longer than the one before.
    ASSERT_EQ(r.pauses.size(), 5u);
    for (size_t i = 1; i < r.pauses.size(); ++i) EXPECT_GT(r.pauses[i], r.pauses[i - 1]) << i;
    EXPECT_GE(r.pauses.back(), 250);
}

TEST(ProsodyChain, StatementDeclinesAndFallsQuestionRises) {
    for (const char* name : {"female", "male"}) {
        Voice v(name);
        Result s = statement(v);
        int end = last_voiced_time(s);
        // Compares the mean pitch of the first third of the voiced span with that of the last
        // third.
        float first = mean(voiced(s, 0, end / 3)), last = mean(voiced(s, 2 * end / 3, end + 1));
        EXPECT_GT(first, last + 5) << name;  // declination
        float before_end = mean(voiced(s, end - 300, end - 150)), at_end = mean(voiced(s, end - 60, end + 1));
        EXPECT_GT(before_end, at_end) << name;  // final fall
        for (const Point& p : s.points) {
            if (!p.voiced) continue;
            EXPECT_GE(p.f0, v.intonation.get_base_end() - 20) << name;
            EXPECT_LE(p.f0, v.intonation.get_top_start()) << name;
        }

        // The end label "12" turns the same words into a question.
        Result q = statement(v, "12");
        int qend = last_voiced_time(q);
        float q_before = mean(voiced(q, qend - 400, qend - 250)), q_end = mean(voiced(q, qend - 40, qend + 1));
        EXPECT_GT(q_end, q_before + 20) << name;  // final rise
    }
}

TEST(ProsodyChain, MaleAndFemaleDifferInPitch) {
    Voice f("female"), m("male");
    float ff = mean(voiced(statement(f), 0, 100000)), mf = mean(voiced(statement(m), 0, 100000));
    EXPECT_GT(ff, 170.0f);
    EXPECT_LT(mf, 140.0f);
    EXPECT_GT(ff, 1.5f * mf);
}

TEST(ProsodyChain, NonFiniteTreeValuesStayOutOfTheOutput) {
    TempDir d;
    // Rules whose values outgrow any finite number, through huge * huge and huge - huge; the chain
    // must still keep durations within 0 to 60000 and every pitch finite.
    d.write("inf.prt",
            "big : big + 1 ; huge : 10000000000000000000000000000000000000 * 1000 ;\n"
            "syldur : huge * huge ; delay : huge - huge ; amplitude : huge ; betali : 1 ; betare : 1 ;\n");
    Voice v("female");
    Tree t("inf", d.path().c_str(), 0, nullptr);
    ASSERT_TRUE(t.loaded());
    Syllablelist s;
    Soundlist snd;
    build_sentence(s, snd, {satz("02", 1), syl("#ma", "H", 20), satz("02", 8)});
    v.prep.compute(s, snd);
    Proslist pros;
    t.evaluate(*v.prep.get_dbsyllist(), pros);
    v.duration.compute(s, snd, &pros, 0, nullptr, v.prep.get_dbsyllist());
    v.intonation.compute(s, snd, 8, &pros);
    for (int i = 1; i <= snd.count(); ++i) {
        EXPECT_GE(snd.get(i)->duration, 0);
        EXPECT_LE(snd.get(i)->duration, 60000);
        for (int p = 0; p < snd.get(i)->point_count; ++p)
            EXPECT_TRUE(std::isfinite(snd.get(i)->point_f0[static_cast<size_t>(p)]));
    }
}

}  // namespace
