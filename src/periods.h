// Pitch periods and named sample positions of a signal: the lists a unit
// fetch returns and the synthesis writes per sentence, with the record
// layouts of the pitch-mark (".pm") and marker (".mrk") files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "list.h"

// Periods closer than this are merged when a unit's pitch marks are read.
constexpr int kMinPeriodLength = 40;
constexpr int kPeriodVoiced = 2;
constexpr int kPeriodUnvoiced = 1;  // unvoiced or pause
constexpr int kPeriodEnd = 4;       // only in the end element
constexpr size_t kPitchMarkRecordSize = 8;
constexpr size_t kMarkerRecordSize = 14;
// Marker names: at most 9 characters in the file, 11 in a list.
constexpr size_t kMarkerFileNameMax = 9;
constexpr size_t kMarkerNameMax = 11;

struct Periodinfo {
    int32_t position = 0;  // first sample (unit- or output-relative)
    int32_t length = 0;    // samples to the next period's start; 0 in the closing mark
    int16_t f0 = 0;        // analysis length in a unit; target Hz in the output
    float amplitude = 0;   // stored level in a unit; gain in the output
    float duration_factor = 1.0f;
    int32_t type = kPeriodUnvoiced;
    uint8_t psola = 0;      // 1: the signal generation may repeat or drop it
    uint8_t smoothing = 0;  // 1: a synthetic join-smoothing period
    float share = 1.0f;     // its part of its sound's length change (1: an even part)

    static Periodinfo end() {
        Periodinfo p;
        p.position = -1;
        p.duration_factor = 0;
        p.type = kPeriodEnd;
        return p;
    }
};

struct Markerinfo {
    int32_t position = 0;
    std::string name;  // at most kMarkerNameMax characters

    static Markerinfo end() { return Markerinfo{-1, std::string()}; }
};

class Periodlist : public List<Periodinfo> {
public:
    Periodlist();
    // Reads `count` pitch-mark records from byte `offset` of `pm`, merges
    // periods shorter than kMinPeriodLength and drops empty ones; the last
    // element is the closing mark (length 0). The cursor ends on the first.
    Periodlist(FILE* pm, long offset, int count);
    // The same from a pitch-mark file of `size` bytes held in memory.
    Periodlist(const unsigned char* file, size_t size, long offset, int count);
    // The elements given, as they are; the cursor ends on the first.
    explicit Periodlist(const std::vector<Periodinfo>& elements);
    ~Periodlist() override;

    // Every element in order, the closing mark included.
    std::vector<Periodinfo> elements() const;
    // Whether count() is above 0, without its walk.
    bool any() const { return head->next && head->next->value.type != kPeriodEnd; }

    int add(const Periodinfo& p) { return append(p); }
    // Nearest period to `position`, searched from the cursor; the earlier
    // one on equal distance. The end element for a negative position or an
    // empty list.
    Periodinfo find(int position);
    // The period k steps from the one nearest to `position` (k may be negative).
    Periodinfo neighbour(int position, int k);
    double level_db(int position);
    double max_level_db();
    // The element under the cursor, for changes in place; null at the end.
    Periodinfo* current() { return cur && cur != head ? &cur->value : nullptr; }
    // The summed lengths of the periods from the cursor on that begin before
    // `h`, up to the end element; the cursor stays.
    long length_before(long h) const {
        long sum = 0;
        for (const Node* n = cur; n && n != head && n->value.type != kPeriodEnd && n->value.position < h; n = n->next)
            sum += n->value.length;
        return sum;
    }
    void print(FILE* out);
    // Elements before the first one of type kPeriodEnd.
    int count();
    // Fixed-column text, one period per line, from byte `offset`; returns the
    // position after the last line taken (the offset when none).
    long read_text(FILE* in, long offset);

private:
    // Appends n records of the pitch-mark file, then merges and drops.
    void take_records(const unsigned char* records, int n);
};

// A unit's `count` records from byte `offset` of a file of `size` bytes held
// in memory, as its lists hold them (periods merged, emptied ones dropped,
// the closing mark last; markers as they are), into `out`, which is reused.
// False when the file holds fewer records (those it holds are decoded).
bool decode_pitch_marks(const unsigned char* file, size_t size, long offset, int count, std::vector<Periodinfo>& out);
bool decode_markers(const unsigned char* file, size_t size, long offset, int count, std::vector<Markerinfo>& out);

class Marklist : public List<Markerinfo> {
public:
    Marklist();
    // Reads `count` marker records from byte `offset` of `mrk`, as they are.
    Marklist(FILE* mrk, long offset, int count);
    // The same from a marker file of `size` bytes held in memory.
    Marklist(const unsigned char* file, size_t size, long offset, int count);
    explicit Marklist(const std::vector<Markerinfo>& elements);
    ~Marklist() override;

    std::vector<Markerinfo> elements() const;
    // get_next() without the copy: null where it gives the end element.
    const Markerinfo* take_next() {
        if (!cur) return nullptr;
        const Markerinfo* v = &cur->value;
        cur = cur->next;
        return v;
    }

    int add(const Markerinfo& m) { return append(m); }
    int add(int position, const std::string& name) { return append(Markerinfo{position, name}); }
    // Position of the first marker named exactly `name`; -1 when there is
    // none, reported unless the name is empty or begins with '&'.
    int get_marker_adress(const char* name);
    // Position of the marker after the first one named `name`; -1 when that
    // one is the last or absent.
    int get_next_marker_adress(const char* name);
    // The element under the cursor, for changes in place; null at the end.
    Markerinfo* current() { return cur && cur != head ? &cur->value : nullptr; }
    void print(FILE* out);
    // Elements before the first one at position -1.
    int count();
    long read_text(FILE* in, long offset);

private:
    void take_records(const unsigned char* records, int n);
};
