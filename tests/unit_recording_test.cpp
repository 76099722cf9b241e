// Recording units through mbrola: the carrier phoneme file with its context
// sounds and bridges, the diphones mbrola lacks, and the cut.
#include "unit_recording.h"

#include <gtest/gtest.h>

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
    EXPECT_NE(bridged.text.find("v 110 0 110 100 110\na 10\n_ 5\nt 110 0 110 100 110\n"), std::string::npos)
        << bridged.text;
    EXPECT_EQ(bridged.bridge_ms, (std::vector<int>{15, 0, 0}));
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

// With mbrola: units whose edges the voices cannot join to silence, and a
// pair inside that they cannot join, come out of the recorder whole.
TEST(UnitRecording, NoUnitLacksADiphone) {
    if (run_command("command -v mbrola >/dev/null 2>&1").status != 0) GTEST_SKIP() << "mbrola is not installed";
    TempDir dir;
    dir.write("list", "xh k\nO a\nhO e\nvs s\nj@ a\n");
    for (const char* voice : {"de1", "de2"}) {
        const std::string database = std::string(KELVARA_MBROLA_VOICES) + voice + "/" + voice;
        if (!file_exists(database)) GTEST_SKIP() << "the mbrola voice " << voice << " is not installed";
        const CommandResult r = run_command(KELVARA_TOOL_DIR "kelvara-record-voice " + database + " 110 " +
                                            dir.file("list") + " " + dir.path() + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("5 units recorded"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" 0 lacking a diphone"), std::string::npos) << voice << ": " << r.out;
    }
}
