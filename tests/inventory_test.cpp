/*
 * Tests the voice inventory reader on small hand-built voice files. VoiceFixture fills the index,
 * pitch-mark, marker and signal byte strings with the record helpers, write_voice stores them as
 * v.ind, v.pm, v.mrk and v.ts in a temporary directory, and open builds an Inventory from the
 * voice name and that directory. Tests change these strings before writing. They cover the hashing
 * of unit names, the v.hsh file and its age against the index, prefix lookup, fetching periods,
 * markers and 16-bit, mu-law or RELP signals, and damaged or odd files. Results are checked
 * through return values, the log and standard error.
 */
#include "inventory.h"
#include "diag.h"
#include "inventory_files.h"
#include "test_support.h"

#include <functional>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Joins the values, each packed by le16, into the byte string that a .ts or .res file holds.
std::string samples16(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += le16(v);
    return s;
}

// Sets both the access and the modification time, so tests can order the index and hash files by
// age. An ASSERT inside a void helper ends only this helper, not the calling test.
void set_mtime(const std::string& path, time_t t) {
    struct utimbuf times{t, t};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// A voice "v" of two units: "ab" (kind a) with 12 samples, three pitch marks
// and two markers, and "cde" (kind e) with 4 samples.
class VoiceFixture : public testing::Test {
protected:
    // Offsets count bytes. Three 8-byte pitch marks put cde's marks at 24, two 14-byte markers put
    // its marker at 28, and twelve 16-bit samples put its signal at 24.
    void SetUp() override {
        index = index_header(16000) + index_record("ab", 'a', 0, 12, 0, 3, 0, 2) +
                index_record("cde", 'e', 24, 4, 24, 2, 28, 1);
        // The first three marks belong to ab and the last two to cde.
        pm = pm_record(0, 2, 100) + pm_record(5, 2, 200) + pm_record(11, 1, 300) + pm_record(0, 1, 7) +
             pm_record(3, 1, 7);
        mrk = mrk_record(0, "ANF") + mrk_record(6, "VOICED") + mrk_record(2, "END");
        // Samples 0 to 11 belong to ab and -1 to -4 to cde. The final 99 is the sample after cde's
        // last, which inclusive reads return.
        ts = samples16({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -2, -3, -4, 99});
    }
    // Every test writes the files itself, after changing the fixture strings it needs.
    void write_voice(const std::string& name = "v") {
        dir.write(name + ".ind", index);
        dir.write(name + ".pm", pm);
        dir.write(name + ".mrk", mrk);
        dir.write(name + ".ts", ts);
    }
    // The mulaw argument asks for the one-byte signal file, which the inventory uses only if it
    // can open it.
    std::unique_ptr<Inventory> open(int mulaw = 0, const std::string& name = "v") {
        return std::make_unique<Inventory>(name.c_str(), dir.path().c_str(), mulaw);
    }

    TempDir dir;
    std::string index, pm, mrk, ts;
};

// The long name's expected slot spells out the weighting. It starts at 1, takes each character's
// value times one multiplier per position, uses the same multiplier from the eleventh position on,
// and reduces the sum modulo the table size.
TEST(UnitHash, WeightedCharacterSumModuloTheTableSize) {
    struct {
        const char* name;
        int size, slot;
    } cases[] = {{"pa", 997, 559}, {"pau", 100, 11}, {"", 7, 1}, {"\xE4", 5, 2}, {"aa", 4, 1}, {"ao", 4, 3},
                 {"abcdefghijklm", 1000, (1 + 65 * 17 + 66 * 3 + 67 * 23 + 68 * 29 + 69 * 31 + 70 * 37 +
                                          71 * 41 + 72 * 43 + 73 * 47 + 74 * 53 + (75 + 76 + 77) * 59) % 1000}};
    for (auto c : cases) EXPECT_EQ(unit_hash(c.name, c.size), c.slot) << c.name;
}

// swap16 and swap32 reverse the byte order. mulaw_expand is checked at both ends of the code range
// and near zero.
TEST(ByteOrder, SwapsAndMuLaw) {
    EXPECT_EQ(swap16(0x0180), -32767);  // bytes 80 01 in memory
    EXPECT_EQ(swap16(0x3412), 0x1234);
    EXPECT_EQ(swap32(0x04030201), 0x01020304);
    struct {
        int code, sample;
    } mulaw[] = {{0x80, 32124}, {0x00, -32124}, {0xFF, 0}, {0x7F, 0}, {0xFE, 8}, {0x7E, -8}, {0xEF, 132}};
    for (auto c : mulaw) EXPECT_EQ(mulaw_expand(static_cast<uint8_t>(c.code)), c.sample) << c.code;
}

// Three names in distinct slots leave a hash file holding only the size, 3. The trailing "short"
// is too small for a record and is not counted.
TEST_F(VoiceFixture, HashFileOfDistinctNamesHoldsOnlyTheSize) {
    index = index_header(16) + index_record("aa", 'a', 0, 0, 0, 0, 0, 0) + index_record("ba", 'a', 0, 0, 0, 0, 0, 0) +
            index_record("ca", 'a', 0, 0, 0, 0, 0, 0) + "short";  // a trailing piece is ignored
    write_voice();
    EXPECT_EQ(Unitindexlist::make_hash(dir.file("v.ind"), dir.file("v.hsh")), 3);
    EXPECT_EQ(read_file(dir.file("v.hsh")), le16(3));
}

// At size 4, "aa" hashes to 1 and "ao" to 3 (see UnitHash). "ae" and "ai" take the free slots 0
// and 2 in record order, and the hash file holds 0 and 2 after the size.
TEST_F(VoiceFixture, CollidingNamesTakeTheFreeSlotsInRecordOrder) {
    index = index_header(16) + index_record("aa", 'a', 1, 0, 0, 0, 0, 0) + index_record("ae", 'a', 2, 0, 0, 0, 0, 0) +
            index_record("ai", 'a', 3, 0, 0, 0, 0, 0) + index_record("ao", 'a', 4, 0, 0, 0, 0, 0);
    write_voice();
    auto inv = open();
    EXPECT_EQ(read_file(dir.file("v.hsh")), le16(4) + le16(0) + le16(2));
    const Unitindexlist& units = inv->index();
    ASSERT_EQ(units.size(), 4);
    const char* by_slot[] = {"ae", "aa", "ai", "ao"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(units.slot_entry(i), nullptr);
        EXPECT_EQ(units.slot_entry(i)->name, by_slot[i]);
    }
    for (const char* name : {"aa", "ae", "ai", "ao"}) {
        ASSERT_NE(units.find(name, 'a'), nullptr) << name;
        EXPECT_EQ(units.find(name, 'a')->name, name);
    }
    // find needs both the name and the kind to match exactly.
    EXPECT_EQ(units.find("ai", 'e'), nullptr);
    EXPECT_EQ(units.find("au", 'a'), nullptr);
}

// get falls back to the longest stored prefix of the same kind. "blau" of kind e finds "bla",
// while "bla" of kind a passes over the kind-e "bla" and finds "bl". "bl" of kind e finds nothing,
// because no kind-e prefix of it is stored.
TEST_F(VoiceFixture, ShortenedLookupTakesTheLongestPrefixOfTheSameKind) {
    index = index_header(16) + index_record("bl", 'a', 0, 5, 0, 0, 0, 0) + index_record("bla", 'e', 0, 6, 0, 0, 0, 0);
    write_voice();
    auto inv = open();
    struct {
        const char* name;
        char kind;
        const char* found;
    } cases[] = {{"bla", 'a', "bl"}, {"blau", 'e', "bla"}, {"bl", 'e', ""}, {"b", 'a', ""}, {"", 'a', ""},
                 {"blxyz", 'a', "bl"}};
    for (auto c : cases) {
        Unitindexentry e = inv->index().get(c.name, c.kind);
        EXPECT_EQ(e.name, c.found) << c.name << " " << c.kind;
        // found() is true exactly when a name came back.
        EXPECT_EQ(e.found(), *c.found != 0) << c.name;
    }
}

// With both files at the same time, the hash of size 5 is used as it stands. Once the hash is a
// second older than the index, it is rebuilt from the two records, to size 2.
TEST_F(VoiceFixture, OutdatedHashIsRebuiltAndOneOfTheSameTimeIsUsed) {
    write_voice();
    // A valid hash file of another size tells which one the index used.
    dir.write("v.hsh", le16(5) + le16(0) + le16(1) + le16(4));
    set_mtime(dir.file("v.ind"), 1000000);
    set_mtime(dir.file("v.hsh"), 1000000);
    EXPECT_EQ(open()->index().size(), 5);
    set_mtime(dir.file("v.hsh"), 999999);
    EXPECT_EQ(open()->index().size(), 2);
    EXPECT_EQ(read_file(dir.file("v.hsh")), le16(2));
}

// With no v.hsh, the open logs CANNOT OPEN with its path and builds the hash. The unit count is 2
// either way.
TEST_F(VoiceFixture, MissingHashIsBuiltAndLogged) {
    write_voice();
    LogCapture log;
    auto inv = open();
    EXPECT_EQ(inv->index().unit_count(), 2);
    EXPECT_NE(log.text().find("CANNOT OPEN " + dir.file("v.hsh") + "\n"), std::string::npos);
}

// The header's rate is read in kHz: 16000 and 16 give 16, 22050 gives 22 and 8 stays 8, while 500,
// 0 and -3 fall back to 16. Bits, format and the two kept header values are the same in each case.
TEST_F(VoiceFixture, HeaderGivesRateFormatAndKeptValues) {
    struct {
        int rate, khz;
    } cases[] = {{16000, 16}, {16, 16}, {22050, 22}, {8, 8}, {500, 16}, {0, 16}, {-3, 16}};
    for (auto c : cases) {
        index = index_header(c.rate) + index_record("ab", 'a', 0, 12, 0, 3, 0, 2);
        write_voice();
        // Removed each round, so the new index is not paired with the previous round's hash of
        // equal age.
        unlink(dir.file("v.hsh").c_str());
        auto inv = open();
        EXPECT_EQ(inv->get_samplerate(), c.khz) << c.rate;
        EXPECT_EQ(inv->get_bits(), 16);
        EXPECT_EQ(inv->index_info().format, 1);
        EXPECT_EQ(inv->index_info().value0, 7);
        EXPECT_EQ(inv->index_info().value8, 11);
    }
    // Writing the index back keeps the header as read.
    auto inv = open();
    ASSERT_EQ(inv->index().write(dir.file("copy.ind")), 1);
    EXPECT_EQ(read_file(dir.file("copy.ind")), index);
}

// "abx" is not stored, so the prefix rule returns "ab". get_unit_info gives periods and markers
// but no signal, get_unit_signal gives only the signal, and get_unit gives all three.
TEST_F(VoiceFixture, FetchGivesPeriodsMarkersAndSamples) {
    write_voice();
    auto inv = open();
    Unitdata u = inv->get_unit_info("abx", 'a');
    ASSERT_TRUE(u.found());
    EXPECT_EQ(u.name, "ab");
    EXPECT_EQ(u.time_signal, nullptr);
    ASSERT_NE(u.periods, nullptr);
    ASSERT_NE(u.markers, nullptr);
    EXPECT_EQ(u.periods->count(), 1);  // 0..5 and 5..11 merge below 40 samples
    EXPECT_EQ(u.markers->get_marker_adress("VOICED"), 6);

    Unitdata s = inv->get_unit_signal("cde", 'e');
    ASSERT_NE(s.time_signal, nullptr);
    EXPECT_EQ(s.periods, nullptr);
    EXPECT_EQ(s.time_signal->get_signal(0, 4), (std::vector<int16_t>{-1, -2, -3, -4, 99}));

    Unitdata all = inv->get_unit("ab", 'a');
    ASSERT_NE(all.time_signal, nullptr);
    ASSERT_NE(all.periods, nullptr);
    EXPECT_EQ(all.markers->count(), 2);
}

// The decoded lists are kept in a table of fixed size by the unit's place
// in the pitch-mark file, two to a place: three units 512 records apart
// share one, and each must still come back with its own lists, asked for
// in any order.
TEST_F(VoiceFixture, UnitsSharingAKeptPlaceGiveTheirOwnLists) {
    // 512 records of 8 bytes each, the distance between the three units' pitch marks.
    const int apart = 512 * 8;
    index = index_header(16000) + index_record("ab", 'a', 0, 200, 0, 3, 0, 1) +
            index_record("cd", 'a', 0, 200, apart, 2, 14, 1) + index_record("ef", 'a', 0, 200, 2 * apart, 2, 28, 1);
    // Pads the pitch-mark file with dummy records up to the given byte offset.
    auto filler = [this](int up_to) {
        while (static_cast<int>(pm.size()) < up_to) pm += pm_record(0, 1, 0);
    };
    // ab's marks at 0, 50 and 120 give lengths 50 and 70, each mark's distance to the next, and 0
    // for the last.
    pm = pm_record(0, 2, 100) + pm_record(50, 2, 200) + pm_record(120, 1, 300);
    filler(apart);
    pm += pm_record(0, 1, 400) + pm_record(90, 1, 500);
    filler(2 * apart);
    pm += pm_record(0, 1, 600) + pm_record(160, 1, 700);
    mrk = mrk_record(7, "A") + mrk_record(9, "B") + mrk_record(11, "C");
    // 400 bytes hold 200 samples, enough for all three units, which share signal offset 0.
    ts = std::string(400, '\0');
    write_voice();
    auto inv = open();
    struct Want {
        const char* name;
        std::vector<int> positions, lengths;
        const char* marker;
    } const wants[] = {{"ab", {0, 50, 120}, {50, 70, 0}, "A"}, {"cd", {0, 90}, {90, 0}, "B"}, {"ef", {0, 160}, {160, 0}, "C"}};
    // Each unit is asked for again after the others have used the shared place, in varying order.
    for (int i : {0, 1, 2, 0, 0, 2, 1, 2, 0, 1}) {
        const Want& w = wants[i];
        SCOPED_TRACE(w.name);
        Unitindexentry entry;
        // get_unit_lists fills entry and returns the kept lists for that unit.
        const Unitlists* lists = inv->get_unit_lists(w.name, 'a', entry);
        ASSERT_NE(lists, nullptr);
        std::vector<int> positions, lengths;
        for (const Periodinfo& p : lists->periods) {
            positions.push_back(p.position);
            lengths.push_back(p.length);
        }
        EXPECT_EQ(positions, w.positions);
        EXPECT_EQ(lengths, w.lengths);
        ASSERT_EQ(lists->markers.size(), 1u);
        EXPECT_EQ(lists->markers[0].name, w.marker);
        Unitdata u = inv->get_unit_info(w.name, 'a');
        ASSERT_NE(u.periods, nullptr);
        EXPECT_EQ(u.periods->elements().size(), w.positions.size());
    }
}

// Both borders are inclusive. 0 to 10 gives 11 samples, and 10 to 12 gives 3, reaching the sample
// after ab's last. Equal borders, a right border past that sample, a negative left border and
// reversed borders all give nothing. At debug level 1 they also log the error.
TEST_F(VoiceFixture, SignalBordersIncludeBothEnds) {
    write_voice();
    auto inv = open();
    Unitdata u = inv->get_unit_signal("ab", 'a');
    ASSERT_NE(u.time_signal, nullptr);
    EXPECT_EQ(u.time_signal->get_signal(0, 10), (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(u.time_signal->get_signal(10, 12).size(), 3u);  // the sample after the unit's last
    DebugLevel level(1);
    LogCapture log;
    struct {
        int left, right;
    } bad[] = {{5, 5}, {0, 13}, {-1, 4}, {7, 3}};
    for (auto b : bad) EXPECT_TRUE(u.time_signal->get_signal(b.left, b.right).empty()) << b.left << " " << b.right;
    EXPECT_NE(log.text().find("Error during inventory handling (Timesignal_get_signal) : leftborder or rightborder wrong value\n"),
              std::string::npos);
}

// 20 bytes hold 10 samples. Reading 2 to 12 needs more than the file has and gives nothing, while
// 0 to 9 gives all 10.
TEST_F(VoiceFixture, ShortSignalFileGivesNoSamples) {
    ts.resize(20);  // 10 samples of the 12 of "ab"
    write_voice();
    // The inventory does not offer a unit its signal file cannot hold (see
    // DamagedVoiceFilesAreRefusedOrTheirUnitsNamed); the reader checks too.
    FILE* f = std::fopen(dir.file("v.ts").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Timesignal signal(f, 0, 12, 0);
    DebugLevel level(1);
    LogCapture log;
    EXPECT_TRUE(signal.get_signal(2, 12).empty());
    EXPECT_EQ(signal.get_signal(0, 9).size(), 10u);
    EXPECT_NE(log.text().find("(Timesignal_get_signal) : signal file gives fewer samples"), std::string::npos);
    std::fclose(f);
}

// The mu-law file holds one byte per sample, so cde's 16-bit byte offset 24 maps to byte 12. Codes
// 0x80, 0x00 and 0xFF expand to 32124, -32124 and 0 (see ByteOrder).
TEST_F(VoiceFixture, MuLawSignalFileAndItsFallback) {
    write_voice();
    // Offsets count bytes of the 16-bit file, so "cde" starts at byte 12 here.
    std::string coded(16, '\xFF');
    coded[12] = '\x80';
    coded[13] = '\x00';
    dir.write("vml.ts", coded + '\xFF');
    {
        auto inv = open(1);
        EXPECT_EQ(inv->mulaw_flag(), 1);
        Unitdata u = inv->get_unit_signal("cde", 'e');
        EXPECT_EQ(u.time_signal->get_signal(0, 2), (std::vector<int16_t>{32124, -32124, 0}));
    }
    // Without vml.ts the flag drops to 0 and the 16-bit v.ts is read instead.
    unlink(dir.file("vml.ts").c_str());
    auto inv = open(1);
    EXPECT_EQ(inv->mulaw_flag(), 0);
    EXPECT_EQ(inv->get_unit_signal("cde", 'e').time_signal->get_signal(0, 1), (std::vector<int16_t>{-1, -2}));
}

// With any one of the three files missing, the fetch that needs it finds nothing and returns no
// lists or signal. The log names the failed open and the later use of a file that is not open.
TEST_F(VoiceFixture, FetchFromAFileThatDidNotOpenFindsNothing) {
    DebugLevel level(1);
    for (const char* missing : {"v.pm", "v.mrk", "v.ts"}) {
        write_voice();
        unlink(dir.file(missing).c_str());
        LogCapture log;
        auto inv = open();
        // Only the signal fetch reads v.ts, so that case asks for the signal and the others for
        // the info.
        bool signal = std::string(missing) == "v.ts";
        Unitdata u = signal ? inv->get_unit_signal("ab", 'a') : inv->get_unit_info("ab", 'a');
        EXPECT_FALSE(u.found()) << missing;
        EXPECT_EQ(u.periods, nullptr);
        EXPECT_EQ(u.time_signal, nullptr);
        EXPECT_FALSE(inv->get_unit("ab", 'a').found());
        std::string text = log.text();
        EXPECT_NE(text.find(signal ? "cannot open tsfile" : "cannot open "), std::string::npos) << text;
        EXPECT_NE(text.find("not open"), std::string::npos) << text;
    }
}

// An unknown unit comes back with kind 'x' and an empty name, and logs one line at debug level 1.
TEST_F(VoiceFixture, UnknownUnitIsReportedAndNotFound) {
    write_voice();
    auto inv = open();
    DebugLevel level(1);
    LogCapture log;
    Unitdata u = inv->get_unit_info("zz", 'a');
    EXPECT_EQ(u.kind, 'x');
    EXPECT_EQ(u.name, "");
    EXPECT_EQ(log.text(), "Error during inventory handling (Inventory_get_unit) : Unit not found\n");
    // The report is silent at debug level 0.
    debug_level = 0;
    inv->get_unit_info("zz", 'a');
    EXPECT_EQ(log.text(), "Error during inventory handling (Inventory_get_unit) : Unit not found\n");
}

// 70 extra characters make the full index path longer than kInventoryPathMax. The inventory must
// load nothing rather than cut the path, and the truncated name must not come into existence.
TEST_F(VoiceFixture, OverlongPathIsRefusedNotCut) {
    std::string deep = dir.path() + std::string(70, 'd') + "/";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    // The cut path would name this decoy: it must stay unread.
    std::string cut = (deep + "v.ind").substr(0, kInventoryPathMax);
    Inventory inv("v", deep.c_str(), 0);
    EXPECT_EQ(inv.index().size(), 0);
    EXPECT_FALSE(inv.get_unit_info("ab", 'a').found());
    EXPECT_FALSE(file_exists(cut));
}

TEST_F(VoiceFixture, IndexesBeyondFiveThousandUnitsAndTheSixteenBitLimit) {
    std::string names;
    // Writes i as four base-26 letters, lowest first, so the names 0 to 5999 are all distinct.
    auto name_of = [](int i) {
        std::string n;
        for (int k = 0; k < 4; ++k, i /= 26) n += static_cast<char>('a' + i % 26);
        return n;
    };
    index = index_header(16);
    for (int i = 0; i < 6000; ++i) index += index_record(name_of(i), 'a', 0, 12, 0, 3, 0, 2);
    write_voice();
    {
        auto inv = open();
        EXPECT_EQ(inv->index().size(), 6000);
        EXPECT_EQ(inv->index().unit_count(), 6000);
        EXPECT_EQ(inv->index().get(name_of(5999).c_str(), 'a').name, name_of(5999));
        // More names than the remembered lookups hold, twice over: each still finds itself.
        int wrong = 0;
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 6000; ++i) wrong += inv->index().get(name_of(i).c_str(), 'a').name != name_of(i);
        EXPECT_EQ(wrong, 0);
    }
    // One record past kMaxIndexRecords makes make_hash return -1 without writing the hash file.
    for (int i = 6000; i < kMaxIndexRecords + 1; ++i) index += index_record(name_of(i), 'a', 0, 12, 0, 3, 0, 2);
    write_voice();
    EXPECT_EQ(Unitindexlist::make_hash(dir.file("v.ind"), dir.file("big.hsh")), -1);
    EXPECT_FALSE(file_exists(dir.file("big.hsh")));
}

// add_unit and delete_unit work through files named after the process id under /tmp. A symlink
// planted at the .ind name must leave its target unchanged, and both scratch files must be gone
// afterwards.
TEST_F(VoiceFixture, AddAndDeleteGoThroughPrivateScratchFiles) {
    write_voice();
    std::string base = "/tmp/" + std::to_string(getpid()) + "scratch";
    // A link planted under the scratch name must not be followed.
    std::string target = dir.file("victim");
    dir.write("victim", "keep");
    ASSERT_EQ(symlink(target.c_str(), (base + ".ind").c_str()), 0);
    Indexinfo info;
    Unitindexlist units(dir.file("v.ind"), info, dir.file("v.hsh"));
    Unitindexentry e;
    e.name = "neu";
    e.kind = 'k';
    e.signal_length = 3;
    EXPECT_EQ(units.add_unit(e), 0);
    EXPECT_EQ(read_file(target), "keep");
    EXPECT_FALSE(file_exists(base + ".ind"));
    EXPECT_FALSE(file_exists(base + ".hsh"));
    EXPECT_EQ(units.size(), 3);
    EXPECT_EQ(units.get("neu", 'k').signal_length, 3);
    EXPECT_EQ(units.get("ab", 'a').name, "ab");
    // A second delete of the same unit returns -1, and cde keeps its signal offset of 24.
    EXPECT_EQ(units.delete_unit("ab", 'a'), 0);
    EXPECT_EQ(units.delete_unit("ab", 'a'), -1);
    EXPECT_EQ(units.size(), 2);
    EXPECT_FALSE(units.get("ab", 'a').found());
    EXPECT_EQ(units.get("cde", 'e').signal_offset, 24);
}

// The .fr header is 24 bytes, 12 of numbers and 12 of padded residual file name, so ab's signal
// offset 24 is its first frame. Each frame holds a sample count, a byte offset into the residual,
// a first coefficient and 32 zero bytes.
TEST_F(VoiceFixture, RelpFramesOfAUnit) {
    // Order 2, value 0.5, residual file "v.res"; two frames of 3 and 4 samples.
    std::string header = le32(2) + le32(0x3F000000) + le32(0) + std::string("v.res") + std::string(7, '\0');
    auto frame = [](int n, int offset, float k0) {
        std::string f = le32(n) + le32(offset);
        uint32_t bits;
        std::memcpy(&bits, &k0, 4);
        f += le32(bits);
        return f + std::string(32, '\0');
    };
    index = index_header(16, 2) + index_record("ab", 'a', 24, 7, 0, 3, 0, 2);
    write_voice();
    // The second frame's byte offset 6 skips three residual samples, so its residual starts at 4.
    dir.write("v.fr", header + frame(3, 0, 0.25f) + frame(4, 6, -0.5f));
    dir.write("v.res", samples16({1, 2, 3, 4, 5, 6, 7}));
    auto inv = open();
    EXPECT_EQ(inv->index_info().format, 2);
    Unitdata u = inv->get_unit_signal("ab", 'a');
    ASSERT_NE(u.relp_signal, nullptr);
    EXPECT_EQ(u.time_signal, nullptr);
    EXPECT_EQ(u.relp_signal->order(), 2);
    EXPECT_FLOAT_EQ(u.relp_signal->header_value(), 0.5f);
    std::vector<Relpframedata> all = u.relp_signal->get_signal(0, 7);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].sample_count, 4);
    EXPECT_FLOAT_EQ(all[1].coefficients[0], -0.5f);
    EXPECT_EQ(all[1].residual, (std::vector<int16_t>{4, 5, 6, 7}));
    // Samples 4 to 6 lie wholly in the second frame, which covers samples 3 to 6. Asking up to 8
    // runs past the unit's 7 samples and gives nothing.
    std::vector<Relpframedata> late = u.relp_signal->get_signal(4, 6);
    ASSERT_EQ(late.size(), 1u);  // the first frame ends before sample 4
    EXPECT_EQ(late[0].residual.front(), 4);
    EXPECT_TRUE(u.relp_signal->get_signal(0, 8).empty());
}

// Damaged files: every one gives its report and a defined result.
struct Damage {
    const char* what;
    const char* file;  // which file of the fixture voice is replaced
    std::string bytes;
    const char* report;  // expected in the log
};

// Each case resets the fixture strings with SetUp, writes the voice, replaces one file and opens
// it at debug level 2. It then runs every fetch and read on each name and kind, and the named
// report must appear in the log.
TEST_F(VoiceFixture, DamagedFilesAreReportedNeverOverrun) {
    const std::string head = index_header(16);
    // Records that do not fit the files are dropped when the voice is read.
    const char* const kDropped = "does not fit the voice's files, dropped";
    const Damage cases[] = {
        {"index cut inside a record", "v.ind", head + index_record("ab", 'a', 0, 12, 0, 3, 0, 2).substr(0, 20), "In vain"},
        {"index cut inside its header", "v.ind", head.substr(0, 9), "indexfile too short"},
        {"empty index", "v.ind", "", "indexfile too short"},
        {"pitch-mark count beyond the file", "v.ind", head + index_record("ab", 'a', 0, 12, 0, 30000, 0, 2), kDropped},
        {"pitch-mark offset beyond the file", "v.ind", head + index_record("ab", 'a', 0, 12, 4000, 3, 0, 2), kDropped},
        {"negative offsets", "v.ind", head + index_record("ab", 'a', -8, 12, -16, 3, -28, 2), kDropped},
        {"negative counts read as none", "v.ind", head + index_record("ab", 'a', 0, 12, 0, -5, 0, -1), "Fetching Marks 0 0"},
        {"marker count beyond the file", "v.ind", head + index_record("ab", 'a', 0, 12, 0, 3, 0, 32767), kDropped},
        {"signal length far beyond the file", "v.ind", head + index_record("ab", 'a', 0, 2000000000, 0, 3, 0, 2), kDropped},
        {"signal beyond the file", "v.ind", head + index_record("ab", 'a', 900, 12, 0, 3, 0, 2), kDropped},
        {"name without terminator", "v.ind", head + std::string(10, 'q') + "a" + std::string(20, '\0'), "In vain"},
        {"hash size too small for the index", "v.hsh", le16(1), "does not fit"},
        {"hash with a slot out of range", "v.hsh", le16(2) + le16(9), "damaged hashfile"},
        {"hash with a negative size", "v.hsh", le16(-4), "damaged hashfile"},
        {"hash of one byte", "v.hsh", std::string(1, '\x02'), "damaged hashfile"},
        {"hash with an odd trailing byte", "v.hsh", le16(2) + "\x01", "Success"},
        {"hash with slots out of order", "v.hsh", le16(3) + le16(2) + le16(1), "damaged hashfile"},
        {"pitch marks cut short", "v.pm", pm_record(0, 2, 1) + "\x05", kDropped},
        {"empty pitch-mark file", "v.pm", "", kDropped},
        {"markers cut short", "v.mrk", mrk_record(0, "ANF").substr(0, 13), kDropped},
        {"marker names without terminator", "v.mrk", le32(1) + "0123456789" + le32(2) + "ABCDEFGHIJ", "Fetching Marks"},
    };
    DebugLevel level(2);
    for (const auto& c : cases) {
        SetUp();
        write_voice();
        dir.write(c.file, c.bytes);
        // The hash file must not be rebuilt over a damaged one by its age.
        if (std::string(c.file) == "v.hsh") set_mtime(dir.file("v.ind"), 1000000);
        else unlink(dir.file("v.hsh").c_str());
        LogCapture log;
        {
            auto inv = open();
            // "qqqqqqq" covers the name that has no terminator in one case.
            for (const char* name : {"ab", "cde", "qqqqqqq"}) {
                for (char kind : {'a', 'e'}) {
                    Unitdata u = inv->get_unit(name, kind);
                    if (u.time_signal) u.time_signal->get_signal(0, u.time_signal->sample_count());
                    if (u.periods) {
                        u.periods->find(3);
                        u.periods->count();
                    }
                    if (u.markers) u.markers->get_marker_adress("&x");
                }
            }
        }
        std::string text = log.text();
        EXPECT_NE(text.find(c.report), std::string::npos) << c.what << "\n" << text;
    }
}

// Damaged and odd voice files: a voice that cannot speak is refused (said on
// standard error, the engine's failure set); units whose records do not fit
// the files are named and not found; nothing blocks, and no link is followed.
TEST_F(VoiceFixture, DamagedVoiceFilesAreRefusedOrTheirUnitsNamed) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        bool refused;
        bool ab, cde;  // found in the index afterwards
        const char* said;
    };
    // xyz's signal offset 4000 lies past the .ts file and uvw's pitch-mark offset 800 past the .pm
    // file, which together give the two damaged units.
    const std::string extra = index_record("xyz", 'a', 4000, 12, 0, 3, 0, 2) + index_record("uvw", 'a', 0, 12, 800, 3, 0, 2);
    const Case cases[] = {
        {"intact", [] {}, false, true, true, ""},
        {"no .pm", [this] { unlink(dir.file("v.pm").c_str()); }, true, true, true, "v.pm"},
        {"no .ts", [this] { unlink(dir.file("v.ts").c_str()); }, true, true, true, "v.ts"},
        {"empty .mrk", [this] { dir.write("v.mrk", ""); }, true, false, false, "v.ind"},
        {"empty .ind", [this] { dir.write("v.ind", ""); }, true, false, false, "v.ind"},
        {"short .ts", [this] { dir.write("v.ts", ts.substr(0, 30)); }, false, true, false, "damaged units are not spoken (cde e)"},
        {"truncated .ind",
         [this] { dir.write("v.ind", index.substr(0, index.size() - 10)); }, false, true, false, ""},
        {"extra records", [&] { dir.write("v.ind", index + extra); }, false, true, true,
         "2 damaged units"},
        {"pitch-mark counts of 32767",
         [this] {
             // 32767 pitch marks cannot fit the pitch-mark file, so ab is dropped while cde stays.
             dir.write("v.ind", index_header(16000) + index_record("ab", 'a', 0, 12, 0, 32767, 0, 2) +
                                      index_record("cde", 'e', 24, 4, 24, 2, 28, 1));
         },
         false, false, true, "damaged units are not spoken (ab a)"},
        {"directory as .hsh", [this] { mkdir(dir.file("v.hsh").c_str(), 0700); }, true, false, false,
         "v.ind"},
        {"FIFO as .pm",
         [this] {
             unlink(dir.file("v.pm").c_str());
             mkfifo(dir.file("v.pm").c_str(), 0600);
         },
         true, true, true, "not a regular file"},
        {"link as .ts",
         [this] {
             unlink(dir.file("v.ts").c_str());
             EXPECT_EQ(symlink("/etc/passwd", dir.file("v.ts").c_str()), 0);
         },
         true, true, true, "is a link"},
    };
    for (const Case& c : cases) {
        // The quotes end before v.*, so the shell still expands the glob, and rm -rf also clears
        // the directory or FIFO left by an earlier case.
        run_command("rm -rf '" + dir.path() + "'v.*");
        write_voice();
        c.damage();
        // A refusal is detected as a rise in this counter across the open.
        const int failures_before = required_file_failures();
        LogCapture log;
        testing::internal::CaptureStderr();
        auto inv = open();
        const std::string said = testing::internal::GetCapturedStderr();
        // A message already said for the same file goes to the log only.
        const std::string reported = said + log.text();
        EXPECT_EQ(required_file_failures() > failures_before, c.refused) << c.what << ": " << said;
        EXPECT_EQ(inv->index().get("ab", 'a').name == "ab", c.ab) << c.what;
        EXPECT_EQ(inv->index().get("cde", 'e').name == "cde", c.cde) << c.what;
        // Cases with nothing expected must say nothing on standard error.
        if (*c.said)
            EXPECT_NE(reported.find(c.said), std::string::npos) << c.what << ": " << reported;
        else
            EXPECT_EQ(said, "") << c.what;
    }
}

}  // namespace
