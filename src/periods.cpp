/*
 * Builds a unit's period list (from pitch marks) and marker list, and answers lookups on them. The
 * records come as fixed-size little-endian records from a file or an in-memory file image, or as
 * fixed-column text. pitch_mark_records turns marks into periods whose length is the distance to
 * the next mark, merging marks that come too close; marker_records decodes names and positions.
 * find, neighbour and get_marker_adress move the list cursor, and get_next_marker_adress reads
 * where get_marker_adress left it.
 */
#include "periods.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "little_endian.h"

namespace {

// Up to `count` records of `size` bytes from the file's position into
// `out`; false when the file ends before the last of them.
bool read_records(FILE* f, int count, size_t size, std::vector<unsigned char>& out) {
    // The buffer is sized for the larger record kind. A short read stops the loop, and the records
    // already read stay in out.
    unsigned char rec[kMarkerRecordSize > kPitchMarkRecordSize ? kMarkerRecordSize : kPitchMarkRecordSize];
    for (int i = 0; i < count; ++i) {
        if (std::fread(rec, 1, size, f) != size) return false;
        out.insert(out.end(), rec, rec + size);
    }
    return true;
}

// How many of `count` records of `size` bytes a file of `length` bytes
// holds from byte `offset` on.
int records_held(size_t length, long offset, int count, size_t size) {
    if (count <= 0) return 0;
    const size_t from = static_cast<size_t>(offset);
    // Example: length 100, offset 20, size 8 and count 12 give 80 / 8 = 10 records.
    const size_t whole = from < length ? (length - from) / size : 0;
    return static_cast<int>(std::min<size_t>(whole, static_cast<size_t>(count)));
}

// The number that begins at column `col` of a fixed-column line: leading
// blanks skipped, the longest numeric prefix taken, 0 when there is none.
double column_number(const char* line, size_t col) {
    // strtod skips the leading blanks; a line that ends before the column reads as 0.
    if (std::strlen(line) <= col) return 0;
    return std::strtod(line + col, nullptr);
}

long column_long(const char* line, size_t col) {
    if (std::strlen(line) <= col) return 0;
    return std::strtol(line + col, nullptr, 10);
}

// A text number beyond the 16-bit range saturates; nan reads as 0.
int16_t column_int16(const char* line, size_t col) {
    const double v = column_number(line, col);
    // NaN is the only value unequal to itself; "40000" clamps to 32767.
    if (!(v == v)) return 0;
    return static_cast<int16_t>(v < -32768.0 ? -32768.0 : (v > 32767.0 ? 32767.0 : v));
}

// 0 maps to 0 dB instead of minus infinity; 10 gives 20 dB.
double db_of(double a) { return a == 0 ? 0 : 20.0 * std::log10(a); }

// The line buffers add room for the line end and the terminator.
constexpr int kTextLineMax = 78;

}  // namespace

Periodlist::Periodlist() { dflt = Periodinfo::end(); }

Periodlist::Periodlist(FILE* pm, long offset, int count) {
    dflt = Periodinfo::end();
    if (!pm) return;
    // A failed seek leaves the list empty. A short read is reported, but the whole records read
    // before it are still decoded.
    if (std::fseek(pm, offset, SEEK_SET) != 0) {
        syndata_error("Periodlist_constructor", "end of file", kErrorSetup);
        return;
    }
    std::vector<unsigned char> records;
    if (!read_records(pm, count, kPitchMarkRecordSize, records))
        syndata_error("Periodlist_constructor", "end of file", kErrorSetup);
    take_records(records.data(), static_cast<int>(records.size() / kPitchMarkRecordSize));
}

Periodlist::Periodlist(const unsigned char* file, size_t size, long offset, int count) {
    dflt = Periodinfo::end();
    std::vector<Periodinfo> periods;
    // A short image is reported, yet the periods from the records it does hold are kept.
    if (!decode_pitch_marks(file, size, offset, count, periods))
        syndata_error("Periodlist_constructor", "end of file", kErrorSetup);
    for (const Periodinfo& p : periods) append(p);
    reset();
}

namespace {

// One pass: a period is laid down when the next mark lies far enough
// behind its start; a run of short periods becomes one that starts where
// the first of them started and keeps the last one's type and level.
void pitch_mark_records(const unsigned char* records, int n, std::vector<Periodinfo>& out) {
    // Record layout: position at byte 0, type at byte 4, amplitude at byte 6. Example, with a gap
    // of 3 below kMinPeriodLength and 100 above it: marks at 0, 100, 103 and 250 give a period at
    // 0 of length 100, one at 100 of length 150 with mark 103's type and level, and the closing
    // mark at 250.
    out.clear();
    int32_t previous = -1;
    bool open = false;
    Periodinfo e;  // the period whose end the next mark decides
    for (int i = 0; i < n; ++i) {
        const unsigned char* rec = records + i * kPitchMarkRecordSize;
        const int32_t position = le32(rec);
        // A mark repeating the previous raw position is dropped.
        if (position == previous) continue;
        previous = position;
        Periodinfo p;
        p.position = position;
        p.type = le16(rec + 4);
        p.amplitude = le16(rec + 6);
        p.duration_factor = 1.0f;
        if (open) {
            // Positions come from the file: their distance need not fit an int.
            const int64_t gap = static_cast<int64_t>(position) - e.position;
            const int32_t length = static_cast<int32_t>(std::clamp<int64_t>(gap, INT32_MIN, INT32_MAX));
            // Gaps are measured from the run's start, so successive short gaps add up; a mark
            // lying behind its predecessor gives a negative gap and merges too.
            if (length < kMinPeriodLength) {
                p.position = e.position;
            } else {
                e.length = length;
                e.f0 = static_cast<int16_t>(length);
                out.push_back(e);
            }
        }
        e = p;
        open = true;
    }
    // The closing mark.
    if (open) out.push_back(e);
}

// The records a file held in memory has of a unit, decoded by `records`.
template <class T>
bool decode_held(const unsigned char* file, size_t size, long offset, int count, size_t record_size,
                 void (*records)(const unsigned char*, int, std::vector<T>&), std::vector<T>& out) {
    out.clear();
    if (offset < 0) return false;
    const int n = records_held(size, offset, count, record_size);
    // A null pointer goes to the decoder when no whole record is held. The result is false only
    // when fewer than count records were held, and out keeps what was decoded either way.
    records(n > 0 ? file + offset : nullptr, n, out);
    return n >= count;
}

}  // namespace

bool decode_pitch_marks(const unsigned char* file, size_t size, long offset, int count, std::vector<Periodinfo>& out) {
    return decode_held(file, size, offset, count, kPitchMarkRecordSize, pitch_mark_records, out);
}

void Periodlist::take_records(const unsigned char* records, int n) {
    std::vector<Periodinfo> periods;
    pitch_mark_records(records, n, periods);
    for (const Periodinfo& p : periods) append(p);
    reset();
}

Periodlist::Periodlist(const std::vector<Periodinfo>& elements) {
    dflt = Periodinfo::end();
    for (const Periodinfo& p : elements) append(p);
    reset();
}

std::vector<Periodinfo> Periodlist::elements() const {
    std::vector<Periodinfo> out;
    // Copies every node after the head, end records included.
    for (const Node* n = head->next; n; n = n->next) out.push_back(n->value);
    return out;
}

Periodlist::~Periodlist() = default;

// Searches from the cursor, so a rising run of lookups walks little. Going forward it stops at the
// first period at or past p, or at the last one, with b the period before; going backward it stops
// at the first period at or before p. Ties go to the earlier period. With periods at 0, 100 and
// 200, p = 160 gives 200 (60 against 40) and p = 150 gives 100.
Periodinfo Periodlist::find(int p) {
    if (p < 0) return dflt;
    if (!head->next) return dflt;
    if (!cur || cur == head) cur = head->next;
    Node* a = cur;
    Node* b = a;
    if (a->value.position < p) {
        while (a->value.position < p && cur->next) {
            b = a;
            cur = cur->next;
            a = cur;
        }
    } else {
        while (b->value.position > p && cur != head->next) {
            a = b;
            cur = cur->prev;
            b = cur;
        }
    }
    // Positions read from a file may lie far apart: distances in 64 bits.
    if (static_cast<int64_t>(p) - b->value.position > static_cast<int64_t>(a->value.position) - p) return a->value;
    return b->value;
}

Periodinfo Periodlist::neighbour(int p, int k) {
    if (p < 0) return dflt;
    find(p);
    if (!cur || cur == head) return dflt;
    // Indices count from 1. The result is the period k places from where find left the cursor, or
    // the end record when that index falls outside 1 .. List::count().
    int want = cur->index + k;
    if (want < 1 || want > List::count()) return dflt;
    Node* n = cur;
    while (n && n != head && n->index != want) n = k > 0 ? n->next : n->prev;
    return n && n != head ? n->value : dflt;
}

double Periodlist::level_db(int p) { return db_of(find(p).amplitude); }

double Periodlist::max_level_db() {
    double m = 0;
    // Only periods before the first end-type record count; starting at 0 means no positive
    // amplitude gives 0 dB.
    for (Node* n = head->next; n && n->value.type != kPeriodEnd; n = n->next)
        if (n->value.amplitude > m) m = n->value.amplitude;
    return db_of(m);
}

void Periodlist::print(FILE* out) {
    if (!out) return;
    for (Node* n = head->next; n && n->value.type != kPeriodEnd; n = n->next) {
        const Periodinfo& v = n->value;
        std::fprintf(out, "%8ld %4d %4d %8.4f %8.4f %1d %1d %3d\n", static_cast<long>(v.position), v.length, v.f0,
                     v.amplitude, v.duration_factor, v.type, v.psola, v.smoothing);
    }
}

int Periodlist::count() {
    // Periods before the first end-type record, which can differ from List::count().
    int k = 0;
    for (Node* n = head->next; n && n->value.type != kPeriodEnd; n = n->next) ++k;
    return k;
}

// Columns: position 0, length 8, f0 14, amplitude 23, duration factor 32, type 41, psola 43,
// smoothing 45.
long Periodlist::read_text(FILE* in, long offset) {
    if (!in || std::fseek(in, offset, SEEK_SET) != 0) return offset;
    long after = offset;
    char line[kTextLineMax + 2];
    bool first = true;
    while (std::fgets(line, sizeof line, in)) {
        Periodinfo p;
        p.position = static_cast<int32_t>(column_long(line, 0));
        // Position 0 on any line but the first ends the block without being taken. The returned
        // offset then stays at that line's start, where the next block's read begins.
        if (!first && p.position == 0) break;
        p.length = static_cast<int32_t>(column_long(line, 8));
        p.f0 = column_int16(line, 14);
        p.amplitude = static_cast<float>(column_number(line, 23));
        p.duration_factor = static_cast<float>(column_number(line, 32));
        p.type = static_cast<int32_t>(column_long(line, 41));
        p.psola = static_cast<uint8_t>(column_long(line, 43));
        p.smoothing = static_cast<uint8_t>(column_long(line, 45));
        append(p);
        // The offset after the last line taken; the starting offset when none was taken or the
        // seek failed.
        after = std::ftell(in);
        first = false;
    }
    return after;
}

Marklist::Marklist() { dflt = Markerinfo::end(); }

Marklist::Marklist(FILE* mrk, long offset, int count) {
    dflt = Markerinfo::end();
    if (!mrk) return;
    if (std::fseek(mrk, offset, SEEK_SET) != 0) {
        syndata_error("Markerlist_constructor", "end of file", kErrorSetup);
        return;
    }
    std::vector<unsigned char> records;
    if (!read_records(mrk, count, kMarkerRecordSize, records))
        syndata_error("Markerlist_constructor", "end of file", kErrorSetup);
    take_records(records.data(), static_cast<int>(records.size() / kMarkerRecordSize));
}

Marklist::Marklist(const unsigned char* file, size_t size, long offset, int count) {
    dflt = Markerinfo::end();
    std::vector<Markerinfo> markers;
    if (!decode_markers(file, size, offset, count, markers))
        syndata_error("Markerlist_constructor", "end of file", kErrorSetup);
    for (const Markerinfo& m : markers) append(m);
    reset();
}

namespace {

void marker_records(const unsigned char* records, int n, std::vector<Markerinfo>& out) {
    // One entry per record: position at byte 0, name from byte 4.
    out.resize(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const unsigned char* rec = records + i * kMarkerRecordSize;
        // The name field need not hold its terminator: at most 10 bytes count.
        const char* name = reinterpret_cast<const char*>(rec + 4);
        Markerinfo& m = out[static_cast<size_t>(i)];
        m.position = le32(rec);
        m.name.assign(name, strnlen(name, kMarkerRecordSize - 4));
    }
}

}  // namespace

bool decode_markers(const unsigned char* file, size_t size, long offset, int count, std::vector<Markerinfo>& out) {
    return decode_held(file, size, offset, count, kMarkerRecordSize, marker_records, out);
}

void Marklist::take_records(const unsigned char* records, int n) {
    std::vector<Markerinfo> markers;
    marker_records(records, n, markers);
    for (const Markerinfo& m : markers) append(m);
    reset();
}

Marklist::Marklist(const std::vector<Markerinfo>& elements) {
    dflt = Markerinfo::end();
    for (const Markerinfo& m : elements) append(m);
    reset();
}

std::vector<Markerinfo> Marklist::elements() const {
    std::vector<Markerinfo> out;
    for (const Node* n = head->next; n; n = n->next) out.push_back(n->value);
    return out;
}

Marklist::~Marklist() = default;

int Marklist::get_marker_adress(const char* name) {
    const char* k = name ? name : "";
    // The first exact match wins, searched among markers before one at position -1; a null name
    // searches for "". The cursor is left on the marker after the match, or null, for
    // get_next_marker_adress.
    for (Node* n = head->next; n && n->value.position != -1; n = n->next) {
        if (n->value.name == k) {
            cur = n->next;
            return n->value.position;
        }
    }
    // A miss clears the cursor and gives -1. Only names that are non-empty and do not begin with
    // '&' are reported, so marker_after's '&' probes stay silent.
    cur = nullptr;
    if (*k && *k != '&') {
        log_printf("%s ", k);
        syndata_error("Marklist_get_marker_adress", "key not found", kErrorNotFound);
    }
    return -1;
}

int Marklist::get_next_marker_adress(const char* name) {
    // -1 also when what follows is an end record at -1.
    if (get_marker_adress(name) == -1) return -1;
    return cur ? cur->value.position : -1;
}

void Marklist::print(FILE* out) {
    if (!out) return;
    for (Node* n = head->next; n && n->value.position != -1; n = n->next)
        std::fprintf(out, "%8ld %s\n", static_cast<long>(n->value.position), n->value.name.c_str());
}

int Marklist::count() {
    int k = 0;
    for (Node* n = head->next; n && n->value.position != -1; n = n->next) ++k;
    return k;
}

long Marklist::read_text(FILE* in, long offset) {
    if (!in || std::fseek(in, offset, SEEK_SET) != 0) return offset;
    long after = offset;
    char line[kTextLineMax + 2];
    bool seen_positive = false;
    while (std::fgets(line, sizeof line, in)) {
        Markerinfo m;
        m.position = static_cast<int32_t>(column_long(line, 0));
        // Zero positions before any positive one are taken; the first 0 after a positive one ends
        // the block.
        if (seen_positive && m.position == 0) break;
        if (m.position > 0) seen_positive = true;
        size_t len = std::strlen(line);
        // The name runs from column 9 to the line's last character, which is dropped as the line
        // end, and is then cut to kMarkerNameMax.
        if (len > 9) m.name.assign(line + 9, len - 9 - 1);  // less the line end
        if (m.name.size() > kMarkerNameMax) m.name.resize(kMarkerNameMax);
        append(m);
        after = std::ftell(in);
    }
    return after;
}
