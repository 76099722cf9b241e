/*
 * Tests Periodlist and Marklist. A Periodlist reads pitch-mark records at a byte offset from a
 * stream, or from the same bytes in memory. It turns consecutive marks into periods of position
 * and length, merges marks that come too close, and ends with a length-0 period at the last mark.
 * find sets a cursor that neighbour, current and get_next then use. Both lists read fixed-column
 * text and print it back. Marklist entries pair a position with a name; position -1 ends the list,
 * and failed name lookups are logged.
 */
#include "periods.h"
#include "inventory_files.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The three period fields the merge tests compare; operator== below lets whole vectors be compared
// in EXPECT_EQ.
struct Mark {
    int position, length, f0;
};

// reset puts the cursor at the start so get_next walks from the first period; the kPeriodEnd entry
// stops the walk and is not collected.
std::vector<Mark> periods_of(Periodlist& l) {
    std::vector<Mark> out;
    l.reset();
    for (Periodinfo p = l.get_next(); p.type != kPeriodEnd; p = l.get_next())
        out.push_back({p.position, p.length, p.f0});
    return out;
}

// Writes one voiced record per position after prefix and reads from just past the prefix. The
// stream is closed once the constructor returns, so the list works from what it already read. The
// caller owns the result.
Periodlist* read_marks(const std::vector<int>& positions, std::string prefix = "") {
    std::string bytes = prefix;
    for (int p : positions) bytes += pm_record(p, kPeriodVoiced, 1000);
    FILE* f = stream_of(bytes);
    auto* l = new Periodlist(f, static_cast<long>(prefix.size()), static_cast<int>(positions.size()));
    std::fclose(f);
    return l;
}

bool operator==(const Mark& a, const Mark& b) {
    return a.position == b.position && a.length == b.length && a.f0 == b.f0;
}

struct MergeCase {
    const char* what;
    std::vector<int> marks;
    std::vector<Mark> periods;
};

TEST(Periodlist, PitchMarksBecomePeriodsWithShortOnesMerged) {
    // A 30-sample gap (100 to 130) is merged into the next period, while a 60-sample gap is kept.
    // In every expected period f0 equals the length, and the last mark closes the list with length
    // 0. Marks whose difference does not fit an int leave only the first mark.
    const MergeCase cases[] = {
        {"short period at 100 merged", {0, 100, 130, 300}, {{0, 100, 100}, {100, 200, 200}, {300, 0, 0}}},
        {"two short ones at the start", {0, 10, 20, 200}, {{0, 200, 200}, {200, 0, 0}}},
        {"a repeated position is read once", {0, 100, 100, 200}, {{0, 100, 100}, {100, 100, 100}, {200, 0, 0}}},
        {"a first record at -1 is skipped", {-1, 0, 60}, {{0, 60, 60}, {60, 0, 0}}},
        {"one mark is the closing mark", {50}, {{50, 0, 0}}},
        {"backwards marks count as short", {100, 50, 200}, {{100, 100, 100}, {200, 0, 0}}},
        {"marks too far apart backwards for an int", {2000000000, -2000000000}, {{2000000000, 0, 0}}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Periodlist> l(read_marks(c.marks));
        EXPECT_EQ(periods_of(*l), c.periods) << c.what;
    }
}

TEST(Periodlist, RecordsComeFromTheOffsetWithTypeAndLevel) {
    std::string bytes = pm_record(999, 2, 5) + pm_record(0, 1, -300) + pm_record(80, 2, 700);
    FILE* f = stream_of(bytes);
    // A record is 8 bytes, so offset 8 skips the mark at 999 and reads the next two.
    Periodlist l(f, 8, 2);
    std::fclose(f);
    // The cursor starts on the first period.
    ASSERT_NE(l.current(), nullptr);
    EXPECT_EQ(l.current()->position, 0);
    ASSERT_EQ(l.count(), 2);
    // get is 1-based. The record's level becomes amplitude, while duration_factor starts at 1 and
    // psola at 0.
    Periodinfo p = l.get(1);
    EXPECT_EQ(p.type, 1);
    EXPECT_FLOAT_EQ(p.amplitude, -300.0f);
    EXPECT_FLOAT_EQ(p.duration_factor, 1.0f);
    EXPECT_EQ(p.psola, 0);
    EXPECT_EQ(l.get(2).amplitude, 700.0f);
}

TEST(Periodlist, FileEndingEarlyKeepsWhatWasReadAndReports) {
    LogCapture log;
    std::string bytes = pm_record(0, 2, 1) + pm_record(100, 2, 1) + pm_record(300, 2, 1).substr(0, 5);
    FILE* f = stream_of(bytes);
    Periodlist l(f, 0, 3);
    std::fclose(f);
    // The torn third record is dropped, and the mark at 100 becomes the closing period because
    // nothing follows it.
    EXPECT_EQ(periods_of(l), (std::vector<Mark>{{0, 100, 100}, {100, 0, 0}}));
    EXPECT_NE(log.text().find("Error during syndata handling (Periodlist_constructor) : end of file\n"),
              std::string::npos);
}

// The inventory reads its pitch-mark and marker files once and builds the
// lists from memory: that must give what reading the file gives, also for
// offsets and counts that run past the end.
struct ReadCase {
    const char* what;
    long offset;
    int count;
    bool reported;
};
// Offsets are in bytes. The data below holds four 8-byte records and a 6-byte tail, 38 bytes in
// all. Five records, offset 400 and offset -8 run past the ends; offset 3 starts inside the first
// record without an error.
const ReadCase kReadCases[] = {
    {"the whole file", 0, 4, false},
    {"from the second record", 8, 3, false},
    {"fewer than there are", 0, 2, false},
    {"one more than there are", 0, 5, true},
    {"an offset inside a record", 3, 3, false},
    {"an offset past the end", 400, 2, true},
    {"a negative offset", -8, 2, true},
    {"no records asked for", 0, 0, false},
};

TEST(Periodlist, FromMemoryAsFromTheFile) {
    const std::string bytes = pm_record(0, 2, 10) + pm_record(100, 1, -20) + pm_record(130, 2, 30) +
                              pm_record(300, 2, 40) + pm_record(420, 2, 50).substr(0, 6);
    for (const ReadCase& c : kReadCases) {
        std::string from_file_log, from_memory_log;
        std::vector<Mark> from_file, from_memory;
        {
            LogCapture log;
            FILE* f = stream_of(bytes);
            Periodlist l(f, c.offset, c.count);
            std::fclose(f);
            from_file = periods_of(l);
            from_file_log = log.text();
        }
        {
            LogCapture log;
            // The memory constructor takes buffer and size in place of the stream; list and log
            // text must match the stream version.
            Periodlist l(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), c.offset, c.count);
            from_memory = periods_of(l);
            from_memory_log = log.text();
        }
        EXPECT_EQ(from_memory, from_file) << c.what;
        EXPECT_EQ(from_memory_log, from_file_log) << c.what;
        EXPECT_EQ(from_memory_log.find("(Periodlist_constructor) : end of file") != std::string::npos, c.reported)
            << c.what;
    }
}

TEST(Marklist, FromMemoryAsFromTheFile) {
    const std::string bytes = mrk_record(10, "a") + mrk_record(20, "VOICED") + mrk_record(35, "_t2") +
                              mrk_record(50, "s2") + mrk_record(60, "x").substr(0, 9);
    auto names = [](Marklist& l) {
        std::string out;
        l.reset();
        // Names are collected up to the entry at position -1.
        for (Markerinfo m = l.get_next(); m.position != -1; m = l.get_next())
            out += std::to_string(m.position) + " " + m.name + ";";
        return out;
    };
    for (const ReadCase& c : kReadCases) {
        // Maps period-record offsets onto marker records and keeps the remainder inside a record.
        // 8 becomes one marker record and 3 stays 3. -8 becomes -kMarkerRecordSize, since -8 / 8
        // is -1 and -8 % 8 is 0.
        const long offset = c.offset / 8 * static_cast<long>(kMarkerRecordSize) + c.offset % 8;
        std::string from_file_log, from_memory_log, from_file, from_memory;
        {
            LogCapture log;
            FILE* f = stream_of(bytes);
            Marklist l(f, offset, c.count);
            std::fclose(f);
            from_file = names(l);
            from_file_log = log.text();
        }
        {
            LogCapture log;
            Marklist l(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), offset, c.count);
            from_memory = names(l);
            from_memory_log = log.text();
        }
        EXPECT_EQ(from_memory, from_file) << c.what;
        EXPECT_EQ(from_memory_log, from_file_log) << c.what;
        EXPECT_EQ(from_memory_log.find("(Markerlist_constructor) : end of file") != std::string::npos, c.reported)
            << c.what;
    }
}

TEST(Periodlist, NearestPeriodFromTheCursorEitherWay) {
    std::unique_ptr<Periodlist> l(read_marks({100, 200, 300, 400}));
    struct {
        int p, want;
    } cases[] = {{150, 100}, {151, 200}, {50, 100}, {1000, 400}, {400, 400}, {250, 200}, {200, 200}, {99, 100}};
    for (auto c : cases) EXPECT_EQ(l->find(c.p).position, c.want) << c.p;
    EXPECT_EQ(l->find(-1).type, kPeriodEnd);
    // An exact start leaves the cursor on that period.
    l->find(300);
    EXPECT_EQ(l->current()->position, 300);
}

TEST(Periodlist, NearestPeriodAmongMarksFarApart) {
    std::unique_ptr<Periodlist> l(read_marks({INT32_MIN, 5, INT32_MAX}));
    // The gaps between these marks do not fit an int. The second search for 3 follows one that
    // left the cursor at the far end, so find must also walk back.
    EXPECT_EQ(l->find(3).position, 5);
    EXPECT_EQ(l->find(INT32_MAX - 1).position, INT32_MAX);
    EXPECT_EQ(l->find(3).position, 5);
}

TEST(Periodlist, NeighbourStepsFromWhereTheSearchLeftTheCursor) {
    // Each case on a fresh list, so the cursor starts on the first period.
    struct {
        int p, k, want;
    } cases[] = {
        {300, -1, 200}, {300, 1, 400}, {100, 0, 100},
        {210, 1, 400},  // the forward walk ends on 300, past the nearest (200)
        {400, 1, -1},   {100, -1, -1}, {-5, 0, -1},
    };
    for (auto c : cases) {
        std::unique_ptr<Periodlist> l(read_marks({100, 200, 300, 400}));
        // neighbour searches p as find does, then steps k periods from where the cursor stopped.
        // Stepping past either end, or a negative p, gives position -1.
        EXPECT_EQ(l->neighbour(c.p, c.k).position, c.want) << c.p << " " << c.k;
    }
}

TEST(Periodlist, EditsThroughTheCursorChangeTheList) {
    Periodlist l;
    l.add(Periodinfo{0, 100, 100, 1.0f, 1.0f, kPeriodVoiced, 0, 0});
    l.add(Periodinfo{100, 100, 100, 1.0f, 1.0f, kPeriodVoiced, 0, 0});
    // find leaves the cursor on the period at 100, and current() points into the list, so the
    // writes show in get(2).
    l.find(100);
    l.current()->f0 = 220;
    l.current()->psola = 1;
    EXPECT_EQ(l.get(2).f0, 220);
    EXPECT_EQ(l.get(2).psola, 1);
}

TEST(Periodlist, LevelsInDecibels) {
    Periodlist empty;
    EXPECT_EQ(empty.find(10).type, kPeriodEnd);
    EXPECT_EQ(empty.level_db(10), 0);
    EXPECT_EQ(empty.max_level_db(), 0);

    Periodlist l;
    l.add(Periodinfo{0, 100, 100, 10.0f, 1, 2, 0, 0});
    l.add(Periodinfo{100, 100, 100, 0.0f, 1, 2, 0, 0});
    l.add(Periodinfo{200, 100, 100, 1000.0f, 1, 4, 0, 0});  // type 4 ends the walk
    // Amplitude 10 gives 20·log10(10) = 20 dB; amplitude 0 gives 0 instead of minus infinity.
    EXPECT_DOUBLE_EQ(l.level_db(0), 20.0);
    EXPECT_EQ(l.level_db(100), 0);
    // The type-4 period ends the walk, so its amplitude 1000 (60 dB) is neither counted nor
    // printed, and the maximum stays 20.
    EXPECT_DOUBLE_EQ(l.max_level_db(), 20.0);
    EXPECT_EQ(l.count(), 2);
    EXPECT_EQ(capture([&](FILE* f) { l.print(f); }),
              "       0  100  100  10.0000   1.0000 2 0   0\n"
              "     100  100  100   0.0000   1.0000 2 0   0\n");
}

std::string period_line(const char* position, const char* length, const char* f0, const char* amplitude,
                        const char* factor, const char* type, const char* psola, const char* smoothing) {
    char line[80];
    // Columns 8, 6, 9, 9, 9, 2 and 2 wide, with smoothing in the rest: the fixed layout the text
    // reader expects.
    std::snprintf(line, sizeof line, "%-8s%-6s%-9s%-9s%-9s%-2s%-2s%s\n", position, length, f0, amplitude, factor,
                  type, psola, smoothing);
    return line;
}

TEST(Periodlist, TextReaderTakesFixedColumns) {
    std::string first = period_line("0", "120", "120.9", "3.5", "1.25", "2", "1", "0");
    std::string second = period_line("  120", "80", "-5", "0.5", "1", "1", "0", "1");
    std::string text = "junk\n" + first + second + period_line("0", "0", "0", "0", "0", "1", "0", "0");
    FILE* f = stream_of(text);
    Periodlist l;
    // Reading starts at byte 5, past the junk line, and returns the offset after the last period
    // taken.
    long end = l.read_text(f, 5);
    std::fclose(f);
    EXPECT_EQ(end, static_cast<long>(5 + first.size() + second.size()));  // the line at 0 ends the reading
    ASSERT_EQ(l.count(), 2);
    Periodinfo a = l.get(1);
    EXPECT_EQ(a.f0, 120);  // truncated
    EXPECT_EQ(a.psola, 1);
    EXPECT_FLOAT_EQ(a.duration_factor, 1.25f);
    Periodinfo b = l.get(2);
    EXPECT_EQ(b.position, 120);
    EXPECT_EQ(b.length, 80);
    EXPECT_EQ(b.f0, -5);
    EXPECT_FLOAT_EQ(b.amplitude, 0.5f);
    EXPECT_EQ(b.type, 1);
    EXPECT_EQ(b.smoothing, 1);
}

TEST(Periodlist, TextReaderSaturatesAnalysisLengths) {
    const std::string text = period_line("0", "1", "1e7", "1", "1", "2", "0", "0") +
                             period_line("1", "1", "-99999", "1", "1", "2", "0", "0") +
                             period_line("2", "1", "nan", "1", "1", "2", "0", "0");
    FILE* f = stream_of(text);
    Periodlist l;
    l.read_text(f, 0);
    std::fclose(f);
    ASSERT_EQ(l.count(), 3);
    // f0 outside the 16-bit range is clamped to 32767 or -32768, and nan becomes 0.
    EXPECT_EQ(l.get(1).f0, 32767);
    EXPECT_EQ(l.get(2).f0, -32768);
    EXPECT_EQ(l.get(3).f0, 0);
}

Marklist* read_markers(const std::string& bytes, int count) {
    FILE* f = stream_of(bytes);
    // Reads count marker records from the start of the stream; the caller owns the list.
    auto* l = new Marklist(f, 0, count);
    std::fclose(f);
    return l;
}

TEST(Marklist, RecordsAreReadAsTheyAre) {
    std::string bytes = mrk_record(0, "ANF") + mrk_record(0, "ANF") + mrk_record(500, "VOICED") +
                        le32(900) + "ABCDEFGHIJ";  // a name field without terminator
    std::unique_ptr<Marklist> l(read_markers(bytes, 4));
    ASSERT_EQ(l->count(), 4);
    // The ten-character name is taken whole although no terminator follows it, and both ANF
    // records are kept.
    EXPECT_EQ(l->get(4).name, "ABCDEFGHIJ");
    EXPECT_EQ(capture([&](FILE* f) { l->print(f); }),
              "       0 ANF\n       0 ANF\n     500 VOICED\n     900 ABCDEFGHIJ\n");
}

TEST(Marklist, LookupByNameAndOfTheFollowingMarker) {
    std::unique_ptr<Marklist> l(read_markers(mrk_record(10, "ANF") + mrk_record(500, "VOICED") + mrk_record(900, "END"), 3));
    LogCapture log;
    // get_next_marker_adress gives the position of the marker after the named one, and -1 after
    // the last marker.
    EXPECT_EQ(l->get_marker_adress("VOICED"), 500);
    EXPECT_EQ(l->get_next_marker_adress("ANF"), 500);
    EXPECT_EQ(l->get_next_marker_adress("END"), -1);
    EXPECT_EQ(l->get_marker_adress("VOICE"), -1);  // whole names only
    std::string quiet_part = log.text();
    EXPECT_EQ(l->get_marker_adress("&LB"), -1);
    EXPECT_EQ(l->get_marker_adress(""), -1);
    EXPECT_EQ(log.text(), quiet_part);  // '&' and empty names are asked speculatively
    // Only the plain missing name is logged, with the name in front of the message.
    EXPECT_EQ(quiet_part, "VOICE Error during syndata handling (Marklist_get_marker_adress) : key not found\n");
}

TEST(Marklist, APositionOfMinusOneEndsSearchesAndDumps) {
    Marklist l;
    l.add(10, "A");
    l.add(-1, "B");
    l.add(30, "C");
    LogCapture log;
    // Nothing after the -1 entry is reachable: C is not found, count stops at 1, and print shows
    // only A.
    EXPECT_EQ(l.get_marker_adress("C"), -1);
    EXPECT_EQ(l.count(), 1);
    EXPECT_EQ(capture([&](FILE* f) { l.print(f); }), "      10 A\n");
}

TEST(Marklist, ShortFileKeepsTheMarkersReadAndReports) {
    LogCapture log;
    // Five markers are asked for from one full record and a 9-byte piece: the complete marker
    // stays and the end of file is logged.
    std::unique_ptr<Marklist> l(read_markers(mrk_record(10, "A") + mrk_record(20, "B").substr(0, 9), 5));
    EXPECT_EQ(l->count(), 1);
    EXPECT_NE(log.text().find("(Markerlist_constructor) : end of file"), std::string::npos);
}

TEST(Marklist, TextReaderStopsAtZeroAfterAPositivePosition) {
    std::string text = "       0 ANF\n       0 ZWEI\n     500 VOICED\n       0 STOP\n";
    FILE* f = stream_of(text);
    Marklist l;
    long end = l.read_text(f, 0);
    std::fclose(f);
    // 43 is the length of the first three lines (13 + 14 + 16). The zero after 500 ends the
    // reading, while the zeros before it are read as markers.
    EXPECT_EQ(end, 43);
    ASSERT_EQ(l.count(), 3);
    EXPECT_EQ(l.get(2).name, "ZWEI");
    EXPECT_EQ(l.get(3).position, 500);
    EXPECT_EQ(l.get(3).name, "VOICED");
}

}  // namespace
