/*
 * Builds small Soundlist and Syllablelist contents by hand, writes them as MBROLA .pho text and
 * compares the captured text with expected strings. Other cases read sound listings back and drop
 * sounds. The helpers sound and pho are the entry points: sound fills one Soundinfo, and pho wraps
 * a run of sounds in a single syllable entry before calling Syllablelist::write_pho. The
 * ImpossiblePairs index is checked case by case against the plain text search
 * find_impossible_pair. Soundlist::write_pho, print_sounds, write_marks and the print, read and
 * reread listing functions are exercised the same way.
 */
#include "pho_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sentence_lists.h"
#include "test_support.h"

namespace {

// Sets level to 3 for every sound, and appends each (time, pitch) pair at point_count in the given
// order. The caller keeps the number of pairs within the size of the point arrays.
Soundinfo sound(const char* name, int duration, std::vector<std::pair<float, float>> points = {}) {
    Soundinfo s;
    s.name = name;
    s.duration = duration;
    s.level = 3;
    for (auto& p : points) {
        s.point_time[static_cast<size_t>(s.point_count)] = p.first;
        s.point_f0[static_cast<size_t>(s.point_count)] = p.second;
        ++s.point_count;
    }
    return s;
}

// One syllable entry holding all the sounds, plus the given commands first.
std::string pho(const std::vector<Soundinfo>& sounds, const char* pairs = nullptr,
                const std::vector<std::string>& commands = {}) {
    // Commands go in first as COM entries with all numbers zero. The syllable "#x" then covers the
    // sounds: its fourth argument is the first sound, 1, and its fifth is their count, as "#ta"
    // with 2, 3 covers sounds 2 to 4 further down.
    Syllablelist l;
    Soundlist s;
    for (const std::string& c : commands) l.append(c, "", "COM", 0, 0, 0, 0);
    for (const Soundinfo& x : sounds) s.append(x);
    l.append("#x", "-", "SIL", 1, static_cast<int>(sounds.size()), 1, 10);
    // The pairs text is passed as a plain C string; nullptr means nothing is bridged.
    return capture([&](FILE* f) { l.write_pho(s, f, pairs); });
}

}  // namespace

TEST(PhoWriterTest, ClosureCarryRepeatsAndShortSounds) {
    // The closure "_t" of 30 ms is folded into the following "t", giving 50 ms. The point at 25 ms
    // is placed against those 50 ms, giving position 50.
    EXPECT_EQ(pho({sound("_t", 30), sound("t", 20, {{25, 120}})}), "t 50  50 120 \n");
    // The second "a" is dropped whole: its 40 ms are not added to the first one.
    EXPECT_EQ(pho({sound("a", 50), sound("a", 40), sound("n", 30)}), "a 50 \nn 30 \n");
    // Repeats across syllables, after a closure's carry.
    EXPECT_EQ(pho({sound("n", 30), sound("_t", 10), sound("t", 20), sound("t", 20)}), "n 30 \nt 30 \n");
    // Pauses are exempt from the repeat rule, so each "pau" is written as its own "_" line.
    EXPECT_EQ(pho({sound("a", 50), sound("pau", 40), sound("pau", 30)}), "a 50 \n_ 40 \n_ 30 \n");
    // Written at least 10 ms, positions against the real 7 ms.
    EXPECT_EQ(pho({sound("a", 7, {{3.5f, 100}})}), "a 10  50 100 \n");
    // A sound of 0 ms never writes a non-finite position.
    EXPECT_EQ(pho({sound("a", 0, {{0, 100}, {5, 110}})}), "a 10   0 100  50 110 \n");
    // Twenty-five points at one per millisecond. The line may hold only a name, a duration and at
    // most ten position and pitch pairs.
    std::vector<std::pair<float, float>> many;
    for (int i = 0; i < 25; ++i) many.push_back({static_cast<float>(i), 100});
    std::string line = pho({sound("a", 100, many)});
    std::istringstream in(line);
    int tokens = 0;
    for (std::string t; in >> t;) ++tokens;
    EXPECT_EQ(tokens, 2 + 2 * 10);
}

// mbrola_name maps a phoneme symbol to the MBROLA sound name; both "?" and "pau" become the pause
// "_".
TEST(PhoWriterTest, NameMapping) {
    struct Case {
        const char* symbol;
        const char* name;
    };
    const Case cases[] = {{"<i", "i:"}, {"=6", "6"},  {"b0", "b"},  {"E:", "E:"}, {"O:", "O"},  {"a~", "a^"},
                          {"EI", "e:"}, {"O~", "o^"}, {"9~", "E^"}, {"a+", "a^"}, {"E+", "E^"}, {"O+", "o^"},
                          {"9+", "E^"}, {"i", "i:"},  {"?", "_"},   {"pau", "_"}, {"@:", "@"},  {"R0", "R"},
                          {"aI", "aI"}, {"=n", "n"}};
    for (const Case& c : cases) EXPECT_EQ(mbrola_name(c.symbol), c.name) << c.symbol;
}

// Each "-A-B-" entry names MBROLA names that may not follow each other, and bridge lines without a
// trailing space are inserted between them.
TEST(PhoWriterTest, BridgingForImpossiblePairs) {
    const char* pairs = "-d-N-\n-_-6-\n-x-E^-\n";
    // "d" before "N" hits "-d-N-", so "a 10", "_ 5", "a 10" are put between them.
    EXPECT_EQ(pho({sound("d", 40), sound("N", 50)}, pairs), "d 40 \na 10\n_ 5\na 10\nN 50 \n");
    // The key uses MBROLA names: "pau" as "_" and "=6" as "6" form "-_-6-", which is bridged by "t
    // 10".
    EXPECT_EQ(pho({sound("pau", 40), sound("=6", 50)}, pairs), "_ 40 \nt 10\n6 50 \n");
    EXPECT_EQ(pho({sound("x", 40), sound("9~", 50)}, pairs), "x 40 \n_ 5\nt 10\nE^ 50 \n");
    // Names that are no symbols are looked up in the text itself.
    EXPECT_EQ(pho({sound("Q", 40), sound("N", 50)}, "-Q-N-"), "Q 40 \n_ 5\na 10\nN 50 \n");
    // "Qx" is not a symbol and is used as it stands, so "-d-Qx-" matches.
    EXPECT_EQ(pho({sound("d", 40), sound("Qx", 50)}, "-d-Qx-"), "d 40 \na 10\n_ 5\nQx 50 \n");
    // "-d-Q-" is not found in the key "-d-Qx-", because the key must match up to its closing dash.
    EXPECT_EQ(pho({sound("d", 40), sound("Qx", 50)}, "-d-Q-"), "d 40 \nQx 50 \n");
    // Without the pairs text nothing is bridged.
    EXPECT_EQ(pho({sound("d", 40), sound("N", 50)}), "d 40 \nN 50 \n");
    // find_impossible_pair gives 1 when the key occurs in the text and 0 otherwise, including for
    // a null text.
    EXPECT_EQ(find_impossible_pair(pairs, "-d-N-"), 1);
    EXPECT_EQ(find_impossible_pair(pairs, "-d-n-"), 0);
    EXPECT_EQ(find_impossible_pair(nullptr, "-d-N-"), 0);
}

// The index of ImpossiblePairs must answer exactly as the plain search of
// the text does, for the shipped file and for texts whose entries run into
// each other, hold a NUL or are cut off.
TEST(ImpossiblePairsTest, AnswersAsTheTextSearch) {
    // The names include empty ones, dashes, a newline and one with a NUL inside, so that keys can
    // overlap entry borders.
    std::vector<std::string> names = {"", "-", "--", "a-", "-a", "a-b", "b-c", "a", "b", "c", "ab", "\n"};
    names.emplace_back("x\0y", 3);
    for (int i = 0; i < PHONEME_COUNT; ++i) {
        names.emplace_back(phoneme_symbols[i].symbol);
        names.emplace_back(phoneme_symbols[i].mbrola);
    }
    names.emplace_back(kMbrolaPause);
    // Besides the shipped file, the texts cover entries sharing a dash ("-a-b-c-" holds "-b-c-"),
    // an unclosed entry and a NUL. The text search stops at the NUL, so the index must ignore
    // everything after it.
    const std::string texts[] = {
        read_file(std::string(KELVARA_DATA_DIR) + "imppairs.xxx"),
        "",
        "----",
        "-a-b-c-\n-ab--b-",
        "-a-b",
        std::string("-a-b-\0-b-c-", 11),
        "-x-y-\n-a-b-c-d-\n--a-",
    };
    ASSERT_FALSE(texts[0].empty()) << "imppairs.xxx missing from the data directory";
    for (const std::string& text : texts) {
        const ImpossiblePairs pairs(text);
        for (const std::string& first : names)
            for (const std::string& second : names) {
                // The key as "-%s-%s-" makes it: each name ends at a NUL.
                const std::string key = "-" + std::string(first.c_str()) + "-" + std::string(second.c_str()) + "-";
                // ASSERT stops at the first mismatch instead of reporting every pair of names that
                // follows.
                ASSERT_EQ(pairs.find(first, second), find_impossible_pair(text.c_str(), key.c_str()))
                    << "text \"" << text.substr(0, 40) << "\" key \"" << key << "\"";
            }
    }
}

// The SATZ entry with 1, 1 holds the leading pause, and "#ta" with 2, 3 holds "_t", "t" and "a".
TEST(PhoWriterTest, CommentsAndSideFile) {
    Syllablelist l;
    Soundlist s;
    s.append(sound("pau", 20));
    s.append(sound("_t", 30));
    s.append(sound("t", 20));
    s.append(sound("a", 100));
    l.append("SATZ", "02", "PGR", 1, 1, 0, 1);
    l.append("{Comment:start", "", "COM", 0, 0, 0, 0);
    l.append("#ta", "H", "SIL", 2, 3, 1, 20);
    l.append("{Comment:end", "", "COM", 0, 0, 0, 0);
    l.append("{Voice:x", "", "COM", 0, 0, 0, 0);
    // The cast picks the ImpossiblePairs pointer overload; a bare nullptr would match the const
    // char* one as well. Only "{Comment:" lines appear, as "; text" at their place; "{Voice:x"
    // writes nothing.
    EXPECT_EQ(capture([&](FILE* f) { l.write_pho(s, f, static_cast<const ImpossiblePairs*>(nullptr)); }), "_ 20 \n; start\nt 50 \na 100 \n; end\n");
    // write_marks returns 0 and gives each comment's time in ms: "start" after the 20 ms pause,
    // "end" at 20+30+20+100 = 170.
    EXPECT_EQ(capture([&](FILE* f) { EXPECT_EQ(l.write_marks(s, f), 0); }), "start 20\nend 170\n");
}

TEST(SoundListingTest, RoundTrip) {
    Soundlist s;
    s.append(sound("a:", 123, {{0, 120}, {61.5f, 135}, {120, 1100}}));
    s.append(sound("pau", 40));
    s.append(sound("_b0", 7, {{1, 90}}));
    std::string listing = capture([&](FILE* f) { s.print(f); });
    // The listing has fixed-width columns: index, name, duration, level, then the points.
    EXPECT_EQ(listing.substr(0, 29), "  1   a: -    123 -      3 - ");
    FILE* f = std::tmpfile();
    std::fputs(listing.c_str(), f);
    std::fputs("{Comment:skipped}\n", f);
    std::rewind(f);
    Soundlist back;
    // read returns the number of sounds read; the "{Comment:" line adds none.
    EXPECT_EQ(back.read(f), 3);
    std::fclose(f);
    ASSERT_EQ(back.count(), 3);
    const Soundinfo* a = back.get(1);
    EXPECT_EQ(a->name, "a:");
    EXPECT_EQ(a->duration, 123);
    EXPECT_EQ(a->level, 3);
    EXPECT_EQ(a->prominence, 0);
    ASSERT_EQ(a->point_count, 3);
    EXPECT_EQ(a->point_f0[1], 135.0f);
    // The listing holds whole numbers, so the time 61.5 comes back as 62.
    EXPECT_EQ(a->point_time[1], 62.0f);
    EXPECT_EQ(a->point_f0[2], 1100.0f);
    EXPECT_EQ(a->point_time[2], 120.0f);
    EXPECT_EQ(back.get(2)->name, "pau");
    EXPECT_EQ(back.get(2)->point_count, 0);
    EXPECT_EQ(back.get(3)->name, "_b0");
}

// The over-long name, the "short" line and the line of 3000 digits are each rejected. Only the "a"
// line is kept, with its 40 points cut to kMaxPitchPoints.
TEST(SoundListingTest, ReaderBounds) {
    std::string points;
    for (int i = 0; i < 40; ++i) points += "100  10 ";
    const std::string text = "  1 averyverylongname -     50 -      1 - \n"
                             "short\n"
                             "  2    a -     50 -      1 - " + points + "\n" +
                             "  3    n -     60 -      2 - " + std::string(3000, '1') + "\n";
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    Soundlist back;
    EXPECT_EQ(back.read(f), 1);
    std::fclose(f);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.get(1)->name, "a");
    EXPECT_EQ(back.get(1)->point_count, kMaxPitchPoints);
}

// Points that no whole number of milliseconds or hertz can hold end the
// points of their line; the points before them stay.
TEST(SoundListingTest, PointsOutOfRangeEndThePoints) {
    for (const char* bad : {"nan  10 ", "inf  10 ", "1e39  10 ", "100 1e39 ", "100  nan "}) {
        SCOPED_TRACE(bad);
        FILE* f = std::tmpfile();
        // One good point, then the bad one, then another good one. Only the first survives,
        // because reading stops at the bad point.
        std::fprintf(f, "  1    a -     50 -      1 - 100  10 %s120  20 \n", bad);
        std::rewind(f);
        Soundlist back;
        EXPECT_EQ(back.read(f), 1);
        std::fclose(f);
        EXPECT_EQ(back.get(1)->point_count, 1);
    }
}

// Segments MBROLA would refuse: long silences are written in pieces, long
// sounds are shortened to what their pitch allows, and the points of a
// line are chosen from the whole sound.
TEST(PhoWriterTest, LongSoundsStayWithinWhatMbrolaTakes) {
    // A pause over 5000 ms is split into 5000 ms pieces; a remainder below 10 ms is raised to 10,
    // as 10004 gives 5000, 5000, 10.
    EXPECT_EQ(pho({sound("pau", 12003)}), "_ 5000\n_ 5000\n_ 2003\n");
    EXPECT_EQ(pho({sound("pau", 10004)}), "_ 5000\n_ 5000\n_ 10\n");
    // The cap on a sound's length depends on its pitch: 5000 ms at 100 Hz, but 2000 ms at 500 Hz.
    // The points at 0 and 40000 ms are written at positions 0 and 100.
    EXPECT_EQ(pho({sound("a", 40000, {{0, 100}, {40000, 100}})}), "a 5000   0 100 100 100 \n");
    EXPECT_EQ(pho({sound("a", 40000, {{0, 500}, {40000, 500}})}), "a 2000   0 500 100 500 \n");
    EXPECT_EQ(pho({sound("a", 4000, {{0, 150}})}), "a 4000   0 150 \n");
    std::vector<std::pair<float, float>> spread;
    // Thirty points, one every 100 ms, from which ten spread over the whole sound are chosen. For
    // example, the point at 300 ms is 300/2900 of the way, about 10.3 percent, and is written as
    // "10" with pitch 103.
    for (int i = 0; i < 30; ++i) spread.push_back({static_cast<float>(i * 100), static_cast<float>(100 + i)});
    EXPECT_EQ(pho({sound("a", 2900, spread)}),
              "a 2900   0 100  10 103  21 106  31 109  41 112  55 116  66 119  76 122  86 125 100 129 \n");
}

// Positions and pitch values are written as "%3.0f" writes them: ties to
// even, a negative value rounded to zero keeps its sign, wide values whole.
TEST(PhoWriterTest, NumbersAsPrintfWritesThem) {
    for (float f0 : {0.0f, -0.0f, 0.49f, 0.5f, 1.5f, 2.5f, 7.0f, 99.5f, 998.5f, 999.49f, 999.5f, 1000.5f, 12345.6f, -0.2f,
                     -0.5f, -1.5f, -999.6f}) {
        char expected[64];
        // The expected text comes from snprintf with "%3.0f" on the same value, so the writer must
        // match printf even for "-0" and values wider than three digits.
        std::snprintf(expected, sizeof expected, "a 10  50 %3.0f \n", static_cast<double>(f0));
        EXPECT_EQ(pho({sound("a", 10, {{5, f0}})}), expected) << f0;
    }
}

namespace {

// Writes through Soundlist::write_pho with no syllables; the empty ImpossiblePairs only exists so
// that a pointer can be taken when a pairs text is given.
std::string sound_pho(const std::vector<Soundinfo>& sounds, const char* pairs = nullptr) {
    Soundlist s;
    for (const Soundinfo& x : sounds) s.append(x);
    const ImpossiblePairs impossible(pairs ? pairs : "");
    return capture([&](FILE* f) { s.write_pho(f, pairs ? &impossible : nullptr); });
}

}  // namespace

TEST(PhoWriterTest, SoundsAloneAfterTheFirst) {
    // The first sound only counts as the one before: a repeat of it is dropped.
    EXPECT_EQ(sound_pho({sound("a", 50), sound("a", 40), sound("_t", 30), sound("t", 20)}), "t 50 \n");
    // A repeated pause is dropped here too.
    EXPECT_EQ(sound_pho({sound("n", 30), sound("pau", 40), sound("pau", 30), sound("a", 7, {{3.5f, 100}})}),
              "_ 40 \na 10  50 100 \n");
    // The first "d" is not written, yet as the sound before "N" it still causes the bridge.
    EXPECT_EQ(sound_pho({sound("d", 40), sound("N", 50)}, "-d-N-"), "a 10\n_ 5\na 10\nN 50 \n");
    EXPECT_EQ(sound_pho({}), "");
    EXPECT_EQ(sound_pho({sound("a", 50)}), "");
}

// print_sounds puts "##" ahead of the sounds of "#tan" and of "#haUs", and lists no sound of the
// SATZ entry.
TEST(PhoWriterTest, SoundNamesOfEveryWord) {
    Syllablelist l;
    Soundlist s;
    for (const char* n : {"pau", "_t", "t", "a", "n", "h", "aU", "s"}) s.append(sound(n, 10));
    l.append("SATZ", "02", "PGR", 1, 1, 0, 1);
    l.append("{WordClass:NOM", "", "COM", 0, 0, 0, 0);
    l.append("#tan", "H", "SIL", 2, 4, 1, 20);
    l.append("{WordClass:NOM", "", "COM", 0, 0, 0, 0);
    l.append("{Comment:x", "", "COM", 0, 0, 0, 0);
    l.append("#haUs", "H", "SIL", 6, 3, 1, 20);
    EXPECT_EQ(capture([&](FILE* f) { l.print_sounds(s, f); }), "##\n_t\nt\na\nn\n##\nh\naU\ns\n");
}

TEST(SoundListingTest, RereadOverwritesFromTheCursorAndKeepsTheNames) {
    Soundlist given;
    given.append(sound("x", 11, {{5, 200}}));
    given.append(sound("y", 22));
    const std::string listing = capture([&](FILE* f) { given.print(f); });
    Soundlist s;
    for (const char* n : {"a", "b", "c", "d"}) s.append(sound(n, 1, {{0, 99}}));
    // Called only to move the list's cursor to the second sound, where reread starts.
    s.get(2);
    FILE* f = std::tmpfile();
    std::fputs(("{Comment:skipped}\n" + listing + listing).c_str(), f);
    std::rewind(f);
    // Three sounds from the cursor on, though the listing has four lines.
    EXPECT_EQ(s.reread(f), 3);
    std::fclose(f);
    // The sound before the cursor keeps its duration.
    EXPECT_EQ(s.get(1)->duration, 1);
    const int durations[] = {11, 22, 11};
    for (int i = 2; i <= 4; ++i) {
        const Soundinfo* x = s.get(i);
        EXPECT_EQ(x->name, std::string(1, static_cast<char>('a' + i - 1)));
        EXPECT_EQ(x->duration, durations[i - 2]);
        EXPECT_EQ(x->level, 3);
        // Sound 3 takes "y", which has no points, so its old point is gone too.
        EXPECT_EQ(x->point_count, i == 3 ? 0 : 1);
    }
    EXPECT_EQ(s.get(2)->point_f0[0], 200.0f);
}

TEST(SoundListTest, DropEmptyAndRepeats) {
    struct Case {
        std::vector<const char*> names;
        std::vector<int> durations;
        bool repeats;  // drop_repeats, else drop_empty
        const char* kept;
    };
    // drop_empty removes durations of 0 and below. drop_repeats removes a sound equal to the one
    // before it, except "pau", and also a plain sound right after its "0" form, as "b" after "b0",
    // but not the reverse.
    const Case cases[] = {
        {{"a", "b", "c", "d"}, {10, 0, -5, 3}, false, "a d"},
        {{"a", "a", "a", "n"}, {1, 1, 1, 1}, true, "a n"},
        {{"pau", "pau", "a"}, {1, 1, 1}, true, "pau pau a"},
        {{"b0", "b", "d0", "d", "d"}, {1, 1, 1, 1, 1}, true, "b0 d0"},
        {{"b", "b0", "t0", "d"}, {1, 1, 1, 1}, true, "b b0 t0 d"},
        {{}, {}, true, ""},
    };
    for (const Case& c : cases) {
        Soundlist s;
        for (size_t i = 0; i < c.names.size(); ++i) s.append(sound(c.names[i], c.durations[i]));
        if (c.repeats)
            s.drop_repeats();
        else
            s.drop_empty();
        std::string kept;
        for (int i = 1; i <= s.count(); ++i) kept += (i > 1 ? " " : "") + s.get(i)->name;
        EXPECT_EQ(kept, c.kept);
        // Asking for the entry one past the end gives a duration of -1 for every case, including
        // the empty list.
        EXPECT_EQ(s.get(s.count() + 1)->duration, -1) << c.kept;
    }
}
