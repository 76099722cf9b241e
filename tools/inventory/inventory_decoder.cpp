// Prints a unit inventory's index, pitch marks and markers as text, as they
// stand in the files, in the order of the index.
//   inventory_decoder voice-directory/ voice
#include "listing.h"
#include "wav.h"

#include <cstdio>
#include <cstring>

namespace {

// Sizes in bytes: the index header, one index record, one pitch mark (32-bit position and two
// 16-bit fields) and one marker (32-bit position and a 10-byte name).
constexpr size_t kHeader = 14, kRecord = 31, kPm = 8, kMrk = 14;

// The cast makes high values negative, so the bytes FF FF read as -1.
int16_t s16(const unsigned char* b) { return static_cast<int16_t>(wav::le(b, 2)); }
int32_t s32(const unsigned char* b) { return static_cast<int32_t>(wav::le(b, 4)); }

// The records of one unit that lie inside the file; false when some do not.
bool records(const std::string& file, int32_t offset, int32_t count, size_t size, std::vector<std::string>& out) {
    out.clear();
    // A negative count yields no records and succeeds; a negative offset fails only when the count
    // is positive.
    if (offset < 0 || count < 0) return count <= 0;
    for (int32_t i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(offset) + static_cast<size_t>(i) * size;
        // Records before the first one that runs past the end stay in out, so the caller still
        // lists them. For example, offset 16, count 3 and size 8 in a 36-byte file keep the
        // records at 16 and 24, then fail at 32.
        if (at + size > file.size()) return false;
        out.push_back(file.substr(at, size));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: inventory_decoder voice-directory/ voice\n");
        return 2;
    }
    const std::string base = std::string(argv[1]) + argv[2];
    std::string ind, pm, mrk;
    // Only the index is required; a missing .pm or .mrk reads as empty, so any unit that counts
    // marks in it is reported below.
    if (!wav::read_bytes(base + ".ind", ind) || ind.size() < kHeader) {
        std::fprintf(stderr, "inventory_decoder: %s.ind: cannot be read or has no header\n", base.c_str());
        return 1;
    }
    if (!wav::read_bytes(base + ".pm", pm)) std::fprintf(stderr, "inventory_decoder: %s.pm: cannot be read\n", base.c_str());
    if (!wav::read_bytes(base + ".mrk", mrk)) std::fprintf(stderr, "inventory_decoder: %s.mrk: cannot be read\n", base.c_str());
    const auto* h = reinterpret_cast<const unsigned char*>(ind.data());
    int status = 0;
    std::vector<UnitRecord> units;
    // Trailing bytes too few for a whole record are ignored.
    for (size_t at = kHeader; at + kRecord <= ind.size(); at += kRecord) {
        const unsigned char* r = h + at;
        UnitRecord u;
        // The name stops at its first NUL or after 7 bytes.
        u.name.assign(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), 7));
        u.kind = static_cast<char>(r[10]);
        u.signal_offset = s32(r + 11);
        u.signal_length = s32(r + 15);
        u.pm_offset = s32(r + 19);
        u.pm_count = s16(r + 23);
        u.mrk_offset = s32(r + 25);
        u.mrk_count = s16(r + 29);
        std::vector<std::string> recs;
        if (!records(pm, u.pm_offset, u.pm_count, kPm, recs)) {
            std::fprintf(stderr, "inventory_decoder: unit %s: pitch marks beyond %s.pm\n", u.name.c_str(), base.c_str());
            status = 1;
        }
        for (const std::string& b : recs) {
            const auto* p = reinterpret_cast<const unsigned char*>(b.data());
            u.marks.push_back({s32(p), s16(p + 4), s16(p + 6)});
        }
        if (!records(mrk, u.mrk_offset, u.mrk_count, kMrk, recs)) {
            std::fprintf(stderr, "inventory_decoder: unit %s: markers beyond %s.mrk\n", u.name.c_str(), base.c_str());
            status = 1;
        }
        for (const std::string& b : recs)
            u.markers.push_back({s32(reinterpret_cast<const unsigned char*>(b.data())),
                                 std::string(b.data() + 4, strnlen(b.data() + 4, 10))});
        units.push_back(std::move(u));
    }
    int rate = s16(h + 12);
    // The byte at offset 11 passes 2 only when it is exactly 2; any other value passes 1.
    std::fputs(listing(rate, h[11] == 2 ? 2 : 1, units).c_str(), stdout);
    // This is 1 when any unit's records ran past their file, even though the listing was printed.
    return status;
}
