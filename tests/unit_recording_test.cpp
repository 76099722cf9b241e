// Recording units through mbrola: the carrier phoneme file with its context
// sounds and bridges, the diphones mbrola lacks, and the cut.
#include "unit_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mbrola_render.h"
#include "test_support.h"

TEST(UnitRecording, CarrierWithContextsAndBridges) {
    const std::vector<UnitSound> xh = unit_sounds("xh", 'k');
    ASSERT_EQ(xh.size(), 2u);
    const CarrierPho plain = unit_pho(xh, 200);
    EXPECT_EQ(plain.text, "_ 120\nx 110 0 200 100 200\nh 110 0 200 100 200\n_ 120\n");
    EXPECT_EQ(plain.contexts, 0);
    const CarrierPho both = unit_pho(xh, 200, "a", "@");
    EXPECT_EQ(both.text, "_ 120\na 100 0 200 100 200\nx 110 0 200 100 200\nh 110 0 200 100 200\n@ 100 0 200 100 200\n_ 120\n");
    EXPECT_EQ(both.lead_ms, 220);
    EXPECT_EQ(both.tail_ms, 220);
    EXPECT_EQ(both.contexts, 2);

    // A pair the voice cannot join gets the MBROLA writer's bridge (a vowel
    // after the v, a short pause), counted to the sound before it; the
    // closure stays merged into its plosive.
    const std::vector<UnitSound> vt = unit_sounds("vt", 's');
    ASSERT_EQ(vt.size(), 3u);  // v, _t, t
    const CarrierPho bridged = unit_pho(vt, 110, "", "", {"v-t"});
    EXPECT_NE(bridged.text.find("v 110 0 110 100 110\na 10\n_ 5\nt 95 0 110 100 110\n"), std::string::npos)
        << bridged.text;
    EXPECT_EQ(bridged.bridge_ms, (std::vector<int>{15, 0, 0}));
}

// Initial units named with a: or E: serve the short vowels too, which running
// text has more often: they are recorded with the short vowel under the long
// one's marker; other kinds and vowels keep the vowel they name.
TEST(UnitRecording, LongAOrEOfAnInitialUnitIsSpokenShort) {
    struct Case {
        const char* name;
        char kind;
        const char* line;  // the vowel's line of the carrier
        const char* marker;
    } cases[] = {
        {"ka:", 'a', "\na 140 ", "a:"}, {"?E:", 'a', "\nE 140 ", "E:"}, {"ko:", 'a', "\no: 200 ", "o:"},
        {"a:k", 'e', "\na: 200 ", "a:"}, {"E:s", 'e', "\nE: 200 ", "E:"},
    };
    for (const Case& c : cases) {
        const std::vector<UnitSound> sounds = unit_sounds(c.name, c.kind);
        const CarrierPho pho = unit_pho(sounds, 110);
        EXPECT_NE(pho.text.find(c.line), std::string::npos) << c.name << ":\n" << pho.text;
        const bool marked = std::any_of(sounds.begin(), sounds.end(), [&](const UnitSound& s) {
            return std::find(s.markers.begin(), s.markers.end(), c.marker) != s.markers.end();
        });
        EXPECT_TRUE(marked) << c.name;
    }
}

TEST(UnitRecording, MissingDiphonesAtTheEdgesAndInside) {
    const std::vector<UnitSound> xh = unit_sounds("xh", 'k');
    struct Case {
        std::vector<std::string> missing;
        std::string before, after;
        bool first, last;
        std::vector<std::string> inside;
    };
    const Case cases[] = {
        {{}, "", "", false, false, {}},
        {{"_-x"}, "", "", true, false, {}},
        {{"h-_"}, "", "", false, true, {}},
        {{"x-h", "h-_"}, "", "", false, true, {"x-h"}},
        {{"a-x"}, "a", "", true, false, {}},
        {{"_-x"}, "a", "", false, false, {"_-x"}},  // silence before a context is not the unit's edge
    };
    for (const Case& c : cases) {
        const MissingEdges e = missing_edges(xh, c.missing, c.before, c.after);
        EXPECT_EQ(e.first, c.first) << testing::PrintToString(c.missing);
        EXPECT_EQ(e.last, c.last) << testing::PrintToString(c.missing);
        EXPECT_EQ(e.inside, c.inside) << testing::PrintToString(c.missing);
    }
}

TEST(UnitRecording, CutLeavesContextAndBridgeOut) {
    // A rendering exactly as long as asked: 220 + 110 + 110 + 120 ms.
    const std::vector<UnitSound> xh = unit_sounds("xh", 'k');
    const CarrierPho pho = unit_pho(xh, 200, "a");
    std::vector<int16_t> rendering(16 * (220 + 110 + 110 + 120), 100);
    RecordedUnit unit;
    ASSERT_TRUE(cut_unit(rendering, 16, xh, pho, unit));
    EXPECT_EQ(unit.samples.size(), 16u * 220);
    ASSERT_EQ(unit.markers.size(), 3u);
    EXPECT_EQ(unit.markers[1].name, "h");
    EXPECT_EQ(unit.markers[1].position, 16 * 110);
    EXPECT_EQ(unit.markers[2].position, 16 * 220);
}

// A plosive's burst marker lies on its burst: after a silent closure, after
// a voiced one whose low murmur sets in with a rise of its own, and a few
// milliseconds past the vowel's nominal start, which then moves behind it.
// Bursts near the vowel's start keep a release of their own.
TEST(UnitRecording, BurstMarkerOnTheBurst) {
    const std::vector<UnitSound> ba = unit_sounds("ba", 'a');  // _b 60, b 35, a 140 ms
    ASSERT_EQ(ba.size(), 3u);
    const CarrierPho pho = unit_pho(ba, 200);
    struct Case {
        const char* what;
        bool murmur;  // a 150 Hz voice bar from 40 ms into the closure
        int burst_ms;  // from the closure's start
    };
    for (const Case& c : {Case{"silent closure", false, 80}, Case{"voiced closure", true, 80},
                          Case{"voiced closure, late burst", true, 90}, Case{"burst past the vowel's start", false, 98}}) {
        SCOPED_TRACE(c.what);
        const int lead = 16 * pho.lead_ms, burst = lead + 16 * c.burst_ms, vowel = lead + 16 * 95;
        std::vector<int16_t> x(16 * (pho.lead_ms + 60 + 35 + 140 + pho.tail_ms), 0);
        uint32_t seed = 3;
        for (int i = lead + 16 * 40; i < burst && c.murmur; ++i) x[i] = static_cast<int16_t>(1500 * std::sin(2 * M_PI * 150 * i / 16000.0));
        for (int i = burst; i < burst + 16 * 8; ++i)
            x[i] = static_cast<int16_t>(static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 12001 - 6000);
        for (int i = std::max(vowel, burst + 16 * 8); i < vowel + 16 * 140; ++i)
            x[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 200 * i / 16000.0));
        RecordedUnit unit;
        ASSERT_TRUE(cut_unit(x, 16, ba, pho, unit));
        ASSERT_EQ(unit.markers.size(), 4u);
        EXPECT_EQ(unit.markers[1].name, "b");
        EXPECT_NEAR(unit.markers[1].position, 16 * c.burst_ms, 16);
        // The release keeps 8 ms, enough unvoiced periods to stretch.
        EXPECT_GE(unit.markers[2].position - unit.markers[1].position, 16 * 8);
        EXPECT_GE(unit.markers[2].position, 16 * 95 - 16);
    }
}

// A vowel whose voicing runs on past its nominal end: a closure or a
// voiceless fricative after it begins where the voicing has faded by 15 dB
// (at most 30 ms on), a voiced consonant where it was asked for.
TEST(UnitRecording, ConsonantAfterAVowelBeginsWhereTheVoicingHasFaded) {
    struct Case {
        const char* name;
        int ringing_ms;  // the vowel's voicing past its nominal end
        int start_ms;    // of the consonant, from the vowel's start
    };
    for (const Case& c : {Case{"at", 10, 150}, Case{"ast", 10, 150}, Case{"as", 10, 150}, Case{"at", 50, 170}, Case{"an", 10, 140},
                          Case{"at", 0, 140}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.ringing_ms));
        const std::vector<UnitSound> sounds = unit_sounds(c.name, 'e');
        const CarrierPho pho = unit_pho(sounds, 200);
        int asked = pho.lead_ms + pho.tail_ms;
        for (const UnitSound& u : sounds) asked += u.ms;
        std::vector<int16_t> x(16 * asked, 0);
        const int vowel = 16 * pho.lead_ms;
        for (int i = vowel; i < vowel + 16 * (140 + c.ringing_ms); ++i)
            x[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 200 * i / 16000.0));
        RecordedUnit unit;
        unit.kind = 'e';
        ASSERT_TRUE(cut_unit(x, 16, sounds, pho, unit));
        ASSERT_GE(unit.markers.size(), 3u);
        EXPECT_EQ(unit.markers[0].name, "a");
        EXPECT_NEAR(unit.markers[1].position, 16 * c.start_ms, 16);
    }
}

// A fricative that mbrola raises from the carrier's silence over 30 ms: an
// initial unit begins where it has risen to a quarter of its power, other
// units and a unit recorded after a context sound where the sound starts.
TEST(UnitRecording, InitialUnitBeginsWhereItsFirstSoundHasRisen) {
    struct Case {
        const char* name;
        char kind;
        const char* before;   // context sound
        const char* reached;  // first sounds cut a quarter in after a context
        int start_ms;         // of the unit, from the first sound's nominal start
    };
    // A nasal after a context sound begins a quarter of its 90 ms in, past
    // the context's transition; a liquid too when it is among the sounds
    // so reached.
    for (const Case& c : {Case{"sa", 'a', "", "mnN", 15}, Case{"sa", 'e', "", "mnN", 0}, Case{"sa", 'a', "@", "mnN", 0},
                          Case{"na", 'a', "@", "mnN", 22}, Case{"na", 'e', "@", "mnN", 0},
                          Case{"la", 'a', "@", "mnN", 0}, Case{"la", 'a', "@", "mnNlR", 22}}) {
        SCOPED_TRACE(std::string(c.name) + " " + c.kind + " " + c.before + " " + c.reached);
        const std::vector<UnitSound> sounds = unit_sounds(c.name, c.kind);
        const CarrierPho pho = unit_pho(sounds, 200, c.before);
        const int lead = 16 * pho.lead_ms, first_ms = sounds[0].ms;
        std::vector<int16_t> x(16 * (pho.lead_ms + first_ms + 140 + pho.tail_ms), 0);
        uint32_t seed = 5;
        for (int i = lead; i < lead + 16 * first_ms; ++i) {
            const double rise = std::min(1.0, (i - lead) / (16.0 * 30));
            x[i] = static_cast<int16_t>(rise * (static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 8001 - 4000));
        }
        RecordedUnit unit;
        unit.kind = c.kind;
        ASSERT_TRUE(cut_unit(x, 16, sounds, pho, unit, c.reached));
        ASSERT_EQ(unit.markers.size(), 3u);
        EXPECT_EQ(unit.markers[0].position, 0);
        // The unit ends where the vowel ends, so its length tells its start.
        EXPECT_NEAR(static_cast<int>(unit.samples.size()), 16 * (first_ms + 140 - c.start_ms), 16 * 2);
        EXPECT_EQ(unit.markers[1].position, static_cast<int32_t>(unit.samples.size()) - 16 * 140);
    }
}

// The voice bar of a voiced closure that an initial or prefix unit begins
// with after the carrier's silence keeps half its level, rising back over
// the last 2 ms before the burst; the burst and what follows, a voiceless
// closure, a final unit's closure and one after a context keep theirs.
TEST(UnitRecording, VoiceBarFromSilenceAtHalfItsLevel) {
    struct Case {
        const char* name;
        char kind;
        const char* before;
        bool halved;
    };
    for (const Case& c : {Case{"da", 'a', "", true}, Case{"b@", 'p', "", true}, Case{"ta", 'a', "", false},
                          Case{"da", 'e', "", false}, Case{"da", 'a', "@", false}}) {
        SCOPED_TRACE(std::string(c.name) + " " + c.kind + " " + c.before);
        const std::vector<UnitSound> sounds = unit_sounds(c.name, c.kind);  // _d 60, d 35, vowel
        ASSERT_EQ(sounds.size(), 3u);
        const CarrierPho pho = unit_pho(sounds, 200, c.before);
        const int lead = 16 * pho.lead_ms, burst = lead + 16 * 80, vowel = lead + 16 * 95;
        std::vector<int16_t> x(16 * (pho.lead_ms + 60 + 35 + sounds[2].ms + pho.tail_ms), 0);
        for (int i = lead; i < burst; ++i) x[i] = static_cast<int16_t>(1500 * std::sin(2 * M_PI * 150 * i / 16000.0));
        uint32_t seed = 7;
        for (int i = burst; i < burst + 16 * 8; ++i)
            x[i] = static_cast<int16_t>(static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 12001 - 6000);
        for (int i = vowel; i < vowel + 16 * sounds[2].ms; ++i)
            x[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 200 * i / 16000.0));
        RecordedUnit unit;
        unit.kind = c.kind;
        ASSERT_TRUE(cut_unit(x, 16, sounds, pho, unit));
        ASSERT_EQ(unit.markers.size(), 4u);
        const int cut = lead;  // the unit's first sample in x
        const int at_burst = unit.markers[1].position;
        ASSERT_GT(at_burst, 16 * 10);
        for (int i = 0; i < at_burst - 32; ++i)
            ASSERT_NEAR(unit.samples[i], c.halved ? std::lround(0.5 * x[cut + i]) : x[cut + i], 1) << i;
        for (int i = at_burst - 32; i < at_burst; ++i) {
            EXPECT_LE(std::abs(unit.samples[i]), std::abs(x[cut + i]) + 1) << i;
            EXPECT_GE(std::abs(unit.samples[i]), std::abs(x[cut + i]) / 2 - 1) << i;
        }
        for (int i = at_burst; i < static_cast<int>(unit.samples.size()); ++i) ASSERT_EQ(unit.samples[i], x[cut + i]) << i;
    }
}

// With mbrola: units whose edges the voices cannot join to silence, and a
// pair inside that they cannot join, come out of the recorder whole.
TEST(UnitRecording, NoUnitLacksADiphone) {
    if (run_command("command -v mbrola >/dev/null 2>&1").status != 0) GTEST_SKIP() << "mbrola is not installed";
    TempDir dir;
    dir.write("list", "xh k\nO a\nhO e\nvs s\nj@ a\nla a\nRa: a\nOt e\n");
    // The male voice's options put contexts before liquids and final vowels.
    for (const char* voice : {"de1", "de2", "-l -f n de2"}) {
        const std::string name = std::string(voice).substr(std::string(voice).rfind(' ') + 1);
        const std::string database = std::string(KELVARA_MBROLA_VOICES) + name + "/" + name;
        if (!file_exists(database)) GTEST_SKIP() << "the mbrola voice " << name << " is not installed";
        const std::string options = std::string(voice).substr(0, std::string(voice).size() - name.size());
        const CommandResult r = run_command(KELVARA_TOOL_DIR "kelvara-record-voice " + options + database + " 110 " +
                                            dir.file("list") + " " + dir.path() + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("8 units recorded"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" 0 lacking a diphone"), std::string::npos) << voice << ": " << r.out;
    }
    const CommandResult bad = run_command(KELVARA_TOOL_DIR "kelvara-record-voice -x " + dir.file("list") + " 2>&1");
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find("unknown option -x"), std::string::npos) << bad.out;
}

// An output directory that cannot be written is named and fails the
// recording before any unit is rendered, rather than reporting units that
// were never stored.
TEST(RecordVoice, FailsOnAnOutputItCannotWrite) {
    TempDir dir;
    dir.write("units", "a a\n");
    const std::string missing = dir.file("no-such-dir");
    CommandResult r = run_command(KELVARA_TOOL_DIR "kelvara-record-voice " + dir.file("voice") + " 110 " +
                                  dir.file("units") + " " + missing + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot write " + missing + "/units.lst"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("recorded"), std::string::npos) << r.out;
}
