/*
 * Tests the pitch and loudness stages on tiny sentences built with the test helpers. Each test
 * writes a voice file into a temporary directory, builds a syllable list and a sound list, fixes
 * the sound durations and runs compute. It then inspects the accent commands, the sampled pitch
 * points or the per-sound levels. The Voice fixture holds a model built from a four-line v.int,
 * and CapturedLog points the global log_file at a private file for one test. Several tests run
 * more sentences through one model, so clear_commands between runs keeps each result separate.
 */
#include "intensity.h"
#include "intonation.h"
#include "sentence_builder.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Declares dir before model, so the directory exists while the model reads v.int from it and
// outlives the model on destruction.
struct Voice {
    TempDir dir;
    std::unique_ptr<Intonation_Model> model;
    Voice() {
        dir.write("v.int", "300\n250\n200\n170\n");
        // The model gets the voice name "v" and the directory holding v.int, not a file path.
        model = std::make_unique<Intonation_Model>("v", dir.path().c_str());
    }
};

// Every sound gets a fixed duration before the pitch is sampled.
void set_durations(Soundlist& s, int ms) {
    // Sounds are numbered from 1 to count(), so the loop bound is inclusive.
    for (int i = 1; i <= s.count(); ++i) s.get(i)->duration = ms;
}

// Flushes first so buffered log text is in the file before it is read back.
std::string read_log(const std::string& path) {
    log_flush();
    return read_file(path);
}

// The log for one test, restored afterwards.
struct CapturedLog {
    // Member order matters: dir must exist before path is taken from it, and saved must capture
    // the global log_file before the constructor body replaces it.
    TempDir dir;
    std::string path = dir.file("log");
    FILE* saved = log_file;
    CapturedLog() { log_file = std::fopen(path.c_str(), "w"); }
    // Closes the test's file and puts the earlier log_file back, so later tests log where they did
    // before.
    ~CapturedLog() {
        std::fclose(log_file);
        log_file = saved;
    }
    std::string text() { return read_log(path); }
};

// Each name must match within 0.01 Hz. An unknown name "x" and an empty name both give 350, a'
// doubles a to 880, and a'' gives the same 880 as a'.
TEST(Intonation, NoteFrequencies) {
    struct {
        const char* name;
        double hz;
    } cases[] = {{"c", 261.63}, {"cis", 277.18}, {"d", 293.67},     {"e", 329.0},  {"es", 311.13},
                 {"f", 349.23}, {"fis", 369.99}, {"g", 392.0},      {"a", 440.0},  {"as", 415.31},
                 {"b", 466.16}, {"h", 493.88},   {"x", 350.0},      {"a'", 880.0}, {"a''", 880.0},
                 {"cis'", 554.36}, {"", 350.0}};
    for (auto c : cases) EXPECT_NEAR(note_frequency(c.name), c.hz, 0.01) << c.name;
}

// The voice starts with range 100 and declination 30. A base pitch of 30 is raised to 50, the top
// line starts at base plus range, and a declination of 1000 cannot pull either end line below 50.
TEST(Intonation, LineSettersClamp) {
    Voice v;
    Intonation_Model& m = *v.model;
    EXPECT_FLOAT_EQ(m.get_pitch_range(), 100.0f);
    EXPECT_FLOAT_EQ(m.get_declination(), 30.0f);
    m.set_base_pitch(30);
    EXPECT_FLOAT_EQ(m.get_base_pitch(), 50.0f);
    EXPECT_FLOAT_EQ(m.get_base_end(), 50.0f);
    m.set_base_pitch(200);
    m.set_pitch_range(80);
    EXPECT_FLOAT_EQ(m.get_top_start(), m.get_base_pitch() + 80);
    m.set_declination(1000);
    EXPECT_FLOAT_EQ(m.get_base_end(), 50.0f);
    EXPECT_FLOAT_EQ(m.get_top_end(), 50.0f);
}

// Without a v.int file loaded() is false, yet compute must still give finite points strictly
// between 50 and 500 Hz.
TEST(Intonation, MissingFileKeepsDefinedLines) {
    TempDir d;
    Intonation_Model m("none", d.path().c_str());
    EXPECT_FALSE(m.loaded());
    EXPECT_GE(m.get_base_pitch(), 50.0f);
    EXPECT_GT(m.get_pitch_range(), 0.0f);
    Syllablelist s;
    Soundlist snd;
    build_sentence(s, snd, {satz("02", 1), syl("#ma", "H", 20), satz("02", 8)});
    set_durations(snd, 100);
    m.compute(s, snd, 8, nullptr);
    for (int i = 1; i <= snd.count(); ++i)
        for (int p = 0; p < snd.get(i)->point_count; ++p) {
            float f = snd.get(i)->point_f0[static_cast<size_t>(p)];
            EXPECT_TRUE(std::isfinite(f));
            EXPECT_GT(f, 50.0f);
            EXPECT_LT(f, 500.0f);
        }
}

// CapturedLog is declared before the voice, so it outlives the model and catches everything the
// model logs. Labels that trigger no rule give one default command at time 0 with offset 80 and
// amplitude 0.5, and the fallback is written to the log.
TEST(Intonation, DefaultPeakWhenNoRuleMatches) {
    CapturedLog log;
    Voice v;
    Syllablelist s;
    Soundlist snd;
    build_sentence(s, snd, {satz("02", 1), syl("#ma", "HM", 20), syl("ma", "-", 8), satz("02", 8)});
    set_durations(snd, 100);
    v.model->compute(s, snd, 8, nullptr);
    ASSERT_EQ(v.model->get_commands().size(), 1u);
    const I_Command& c = v.model->get_commands()[0];
    EXPECT_EQ(c.time, 0);
    EXPECT_FLOAT_EQ(c.offset, 80.0f);
    EXPECT_DOUBLE_EQ(c.amplitude, 0.5);
    EXPECT_NE(log.text().find("NO INTONATION PEAKS FOUND FOR UTTERANCE - DEFAULT ADDED\n"), std::string::npos);
    v.model->clear_commands();
    EXPECT_TRUE(v.model->get_commands().empty());
}

TEST(Intonation, LabelRulesAndTreePeaks) {
    Voice v;
    Syllablelist s;
    Soundlist snd;
    // pau, m a, m a, pau: each sound 100 ms.
    build_sentence(s, snd, {satz("02", 1), syl("#ma", "H", 20), syl("ma", "EHw", 20), satz("02", 8)});
    set_durations(snd, 100);
    // Command times are in ms from the sentence start: pause 0 to 100, m 100 to 200, a 200 to 300,
    // and so on.
    v.model->compute(s, snd, 8, nullptr);
    const auto& c = v.model->get_commands();
    // The H and EHw syllables each give one command, placed at the onset of their vowel.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].time, 200);  // vowel onset: pause and m
    EXPECT_FLOAT_EQ(c[0].offset, 180.0f);  // P + 160 on the first syllable
    EXPECT_DOUBLE_EQ(c[0].left, 0.002);
    EXPECT_EQ(c[1].time, 400);
    EXPECT_FLOAT_EQ(c[1].offset, 160.0f);  // 80 (n + 1), n = 1
    v.model->clear_commands();

    // With a prosody list: the slopes are rescaled by the amplitude.
    Syllablelist s2;
    Soundlist snd2;
    build_sentence(s2, snd2, {satz("02", 1), syl("#ma", "H", 20), syl("ma", "-", 8), satz("02", 8)});
    set_durations(snd2, 100);
    // Four prosody entries give three commands. The test ties the second entry to the accent at
    // 200 with offset 40 and amplitude 0.5, and the last to the final boundary with amplitude
    // -0.3.
    Proslist p;
    p.append(20, 0, 0, 0, 0);
    p.append(200, 40, 50, 2, 1);
    p.append(200, 0, 0, 0, 0);
    p.append(300, 0, -30, -1, -1);
    // The contour is read below with f0_at at a total length of 600, the six sounds of 100 ms.
    v.model->compute(s2, snd2, 8, &p);
    const auto& d = v.model->get_commands();
    ASSERT_EQ(d.size(), 3u);  // first boundary, accent, last boundary
    EXPECT_EQ(d[1].time, 200);
    EXPECT_FLOAT_EQ(d[1].offset, 40.0f);
    EXPECT_NEAR(d[1].left, 2 * 0.7856425 / 50 / 2, 1e-9);
    EXPECT_DOUBLE_EQ(d[1].amplitude, 0.5);
    EXPECT_DOUBLE_EQ(d[0].left, 0.01);  // zero slopes become 0.01
    EXPECT_EQ(d[2].time, 500);         // the start of the final pause
    EXPECT_DOUBLE_EQ(d[2].amplitude, -0.3);
    // The peak lifts the contour near its centre above the base line.
    EXPECT_GT(v.model->f0_at(240, 600), v.model->f0_at(20, 600) + 10);
    // The final dip takes the end below the base line.
    EXPECT_LT(v.model->f0_at(480, 600), 175.0);
}

// Point times are relative to their own sound. With 50 ms sounds the second sound's first point at
// 10 lies 60 ms into the sentence, on the same 20 ms grid as the first sound's points at 0, 20 and
// 40.
TEST(Intonation, SamplingEveryTwentyMs) {
    Voice v;
    Syllablelist s;
    Soundlist snd;
    build_sentence(s, snd, {satz("02", 1), syl("#ma", "H", 20), syl("ma", "-", 8), satz("02", 8)});
    set_durations(snd, 50);
    // The fourth sound, the second m, is stretched to 700 ms, and the test expects it to carry 30
    // points.
    snd.get(4)->duration = 700;
    v.model->compute(s, snd, 8, nullptr);
    const Soundinfo* first = snd.get(1);
    ASSERT_EQ(first->point_count, 3);
    EXPECT_FLOAT_EQ(first->point_time[0], 0.0f);
    EXPECT_FLOAT_EQ(first->point_time[2], 40.0f);
    EXPECT_FLOAT_EQ(snd.get(2)->point_time[0], 10.0f);
    EXPECT_EQ(snd.get(4)->point_count, 30);
    // A point on a sound's end belongs to that sound only.
    Syllablelist s2;
    Soundlist snd2;
    build_sentence(s2, snd2, {satz("02", 1), syl("#ma", "H", 20), satz("02", 8)});
    // With 40 ms sounds the grid reaches 40, the boundary between the first two sounds. That point
    // is kept only as the first sound's third, so the second sound starts at its own 20.
    set_durations(snd2, 40);
    v.model->compute(s2, snd2, 8, nullptr);
    EXPECT_FLOAT_EQ(snd2.get(1)->point_time[2], 40.0f);
    EXPECT_FLOAT_EQ(snd2.get(2)->point_time[0], 20.0f);
}

// Runs three sentences through one model. A {Pitch:20 command must lift every later point by 20
// Hz, apart from the point at the command's own instant. The following plain sentence must match
// the first one exactly, so the shift does not carry over into the next compute call.
TEST(Intonation, PitchShiftHoldsToTheSentenceEnd) {
    Voice v;
    auto sentence = [&](bool shifted, Soundlist& snd) {
        Syllablelist s;
        if (shifted)
            build_sentence(s, snd, {satz("02", 1), com("{Pitch:20"), syl("#ma", "-", 8), syl("ma", "-", 8),
                                    satz("02", 8)});
        else
            build_sentence(s, snd, {satz("02", 1), syl("#ma", "-", 8), syl("ma", "-", 8), satz("02", 8)});
        set_durations(snd, 100);
        v.model->compute(s, snd, 8, nullptr);
        v.model->clear_commands();
    };
    Soundlist plain, shifted, after;
    sentence(false, plain);
    sentence(true, shifted);
    sentence(false, after);
    // Sounds 2 to 6 run from the first m to the final pause.
    for (int i = 2; i <= 6; ++i)
        for (int p = 0; p < plain.get(i)->point_count; ++p) {
            size_t k = static_cast<size_t>(p);
            if (i == 2 && p == 0) continue;  // the command's own instant
            EXPECT_NEAR(shifted.get(i)->point_f0[k], plain.get(i)->point_f0[k] + 20, 0.01) << i << " " << p;
            EXPECT_FLOAT_EQ(after.get(i)->point_f0[k], plain.get(i)->point_f0[k]);
        }
}

// Huge, NaN and huge negative shifts must each still leave every sampled pitch finite.
TEST(Intonation, OutlandishShiftsStayFinite) {
    Voice v;
    for (const char* command : {"{Pitch:1e30", "{Pitch:nan", "{Pitch:-1e30"}) {
        Syllablelist s;
        Soundlist snd;
        build_sentence(s, snd, {satz("02", 1), com(command), syl("#ma", "-", 8), satz("02", 8)});
        set_durations(snd, 100);
        v.model->compute(s, snd, 8, nullptr);
        v.model->clear_commands();
        for (int i = 1; i <= snd.count(); ++i)
            for (int p = 0; p < snd.get(i)->point_count; ++p)
                EXPECT_TRUE(std::isfinite(snd.get(i)->point_f0[static_cast<size_t>(p)])) << command;
    }
}

// Sings a, then cis', over three syllables and reads each vowel's second point, from sounds 3, 5
// and 7. note_frequency gives 440 and 554.36 for these notes, so the expected 220 and 277 are
// halved and whole numbers, and {SetOctave:c' gives 440 and 554. The third syllable has no note
// left and returns to the contour.
TEST(Intonation, SungNotesAndOctaves) {
    Voice v;
    auto sing = [&](const char* octave) {
        Syllablelist s;
        Soundlist snd;
        if (octave)
            build_sentence(s, snd, {satz("02", 1), com(octave), com("{Singing:4,a;4,cis'"), syl("#ma", "H", 20),
                                    syl("#ma", "H", 20), syl("#ma", "H", 20), satz("02", 8)});
        else
            build_sentence(s, snd, {satz("02", 1), com("{Singing:4,a;4,cis'"), syl("#ma", "H", 20),
                                    syl("#ma", "H", 20), syl("#ma", "H", 20), satz("02", 8)});
        set_durations(snd, 100);
        v.model->compute(s, snd, 8, nullptr);
        std::vector<I_Command> c = v.model->get_commands();
        v.model->clear_commands();
        // The vowel of each syllable.
        return std::vector<float>{snd.get(3)->point_f0[1], snd.get(5)->point_f0[1], snd.get(7)->point_f0[1]};
    };
    std::vector<float> low = sing(nullptr);
    EXPECT_FLOAT_EQ(low[0], 220.0f);
    EXPECT_FLOAT_EQ(low[1], 277.0f);
    EXPECT_NE(low[2], 277.0f);  // singing has ended: the contour is back
    std::vector<float> high = sing("{SetOctave:c'");
    EXPECT_FLOAT_EQ(high[0], 440.0f);
    EXPECT_FLOAT_EQ(high[1], 554.0f);
    // Checked through the global octave_factor, which {SetOctave:c sets to 0.5, the same halving
    // the first run showed.
    sing("{SetOctave:c");
    EXPECT_FLOAT_EQ(octave_factor, 0.5f);
}

// More angles than the cache has slots, so slots are shared and taken over;
// asked again in another order, each must still give its own cosine.
TEST(Intonation, CosineCacheGivesEachAngleItsOwnCosine) {
    CosineCache cache;
    std::vector<float> angles;
    // Builds 12001 angles in steps of 0.00025 from -1.5 to 1.5. It adds the float just above 0.5,
    // 0.5 itself and negative zero, which differ from their neighbours only in the lowest bit or
    // the sign.
    for (int i = -6000; i <= 6000; ++i) angles.push_back(static_cast<float>(i) * 0.00025f);
    angles.push_back(std::nextafter(0.5f, 1.0f));
    angles.push_back(0.5f);
    angles.push_back(-0.0f);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < angles.size(); ++k) {
            const float a = pass == 0 ? angles[k] : angles[angles.size() - 1 - k];
            const double want = std::cos(static_cast<double>(a)), got = cache.cosine(a);
            // Compared byte for byte with memcmp, so the cached value must equal std::cos of the
            // double exactly, not just within a tolerance.
            ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << a;
        }
}

// The v.amp file gives a declared entry count, then a value, then one name and number per line.
// entry_count must report the two lines given.
TEST(Intensity, LevelsFallOverTheSentence) {
    TempDir d;
    d.write("v.amp", "2\n1.0\na:      31\n@       22\n");
    Intensity_Control c("v", d.path().c_str());
    EXPECT_EQ(c.entry_count(), 2);
    Syllablelist s;
    Soundlist snd;
    // pau, m a, m a, pau: levels from prominences 31 and 0
    build_sentence(s, snd, {satz("02", 1), syl("#ma", "H", 31), syl("ma", "-", 0), satz("02", 8)});
    c.compute(snd);
    EXPECT_EQ(snd.get(1)->level, 2);   // pause keeps its pause level
    EXPECT_EQ(snd.get(2)->level, -2);  // k 0, v 31
    EXPECT_EQ(snd.get(3)->level, -2);  // k 1: 4 / 5 truncates to 0
    EXPECT_EQ(snd.get(4)->level, -2 - 4 - 1);
    EXPECT_EQ(snd.get(5)->level, -2 - 4 - 2);
    EXPECT_EQ(snd.get(6)->level, 2);   // the last sound keeps its level

    // With no .amp file for the voice there are no entries, yet compute still sets a level of 1 on
    // both sounds of the syllable.
    Intensity_Control missing("none", d.path().c_str());
    EXPECT_EQ(missing.entry_count(), 0);
    Soundlist snd2;
    Syllablelist s2;
    build_sentence(s2, snd2, {satz("02", 1), syl("#ma", "H", 31), satz("02", 8)});
    missing.compute(snd2);
    EXPECT_EQ(snd2.get(2)->level, 1);
    EXPECT_EQ(snd2.get(3)->level, 1);
}

// The header claims 100000 entries but only one line follows, and only that one is counted.
TEST(Intensity, DeclaredCountBeyondTheFileIsNotTrusted) {
    TempDir d;
    d.write("v.amp", "100000\n1.0\na:      31\n");
    Intensity_Control c("v", d.path().c_str());
    EXPECT_EQ(c.entry_count(), 1);
}

}  // namespace
