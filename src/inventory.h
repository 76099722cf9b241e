// The unit inventory of a voice: the hashed index of its units (".ind",
// ".hsh"), their pitch marks (".pm") and markers (".mrk"), and their signals
// (".ts", mu-law "ml.ts" or RELP frames ".fr").
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "periods.h"

constexpr size_t kIndexHeaderSize = 14;
constexpr size_t kIndexRecordSize = 31;
constexpr size_t kUnitNameMax = 6;        // characters of a unit name
constexpr int kMaxIndexRecords = 32767;   // the hash file's table size is 16-bit
constexpr size_t kInventoryPathMax = 79;  // characters of an inventory path
constexpr size_t kRelpHeaderSize = 24;
constexpr size_t kRelpFrameSize = 44;
constexpr int kRelpMaxOrder = 9;
constexpr char kUnitNotFound = 'x';
// A unit's pitch marks lie at least this many samples apart, give or take
// a few: a count beyond that is damage.
constexpr int kPitchMarkSpacing = 8;
constexpr int kPitchMarkSlack = 16;

// The process-wide signal format of the index read last: 1 time signal, 2 RELP.
extern thread_local int inventory_signal_format;

// Writes "Error during inventory handling (%s) : %s\n" above debug level 0.
void inventory_error(const char* context, const char* message, int severity);
// Directory followed by the file name; empty (with a report) when the path
// would exceed kInventoryPathMax characters.
std::string inventory_path(const std::string& file_name, const std::string& directory);
int swap16(int value);
int swap32(int value);
// G.711 mu-law byte to a 16-bit linear sample.
int16_t mulaw_expand(uint8_t code);
// Slot of a unit name in a table of `size` slots (the kind is not hashed).
int unit_hash(const char* name, int size);

struct Unitindexentry {
    std::string name;  // at most kUnitNameMax characters
    char kind = kUnitNotFound;
    int32_t signal_offset = 0;  // bytes into the 16-bit signal file (frames for RELP)
    int32_t signal_length = 0;  // samples
    int32_t pm_offset = 0;
    int32_t pm_count = 0;
    int32_t mrk_offset = 0;
    int32_t mrk_count = 0;

    bool found() const { return kind != kUnitNotFound; }
};

// What the index header says about the inventory.
struct Indexinfo {
    int32_t value0 = 0;
    int32_t value4 = 0;
    int16_t value8 = 0;
    int8_t bits = 16;
    int8_t format = 1;     // 2: RELP frames
    int16_t rate_khz = 0;
};

// One record of the index file (kIndexRecordSize bytes).
std::string index_record_bytes(const Unitindexentry& entry);

class Unitindexlist {
public:
    // Reads the hash file (rebuilding it when missing or older than the
    // index) and the index. Failures leave an empty index.
    Unitindexlist(const std::string& index_path, Indexinfo& info, const std::string& hash_path);
    // An empty index: every lookup gives the not-found entry.
    Unitindexlist() = default;
    ~Unitindexlist();
    Unitindexlist(const Unitindexlist&) = delete;
    Unitindexlist& operator=(const Unitindexlist&) = delete;

    // Builds the hash file of an index; the record count or -1.
    static int make_hash(const std::string& index_path, const std::string& hash_path);

    // Longest leading part of `name` that exists with `kind`; the not-found
    // entry (kind 'x') when none does.
    Unitindexentry get(const char* name, char kind) const;
    // The same, with the slot of the entry found (-1 for none).
    Unitindexentry get(const char* name, char kind, int& slot) const;
    // Exact lookup; null when absent.
    const Unitindexentry* find(const char* name, char kind) const;

    // Writes the header and one record per occupied slot; the table size, 0 on failure.
    int write(const std::string& path) const;
    // Reads the given hash file (no rebuild) and index; the table size or -1.
    int reload(const std::string& index_path, const std::string& hash_path);
    int add_unit(const Unitindexentry& entry);
    int delete_unit(const char* name, char kind);

    int size() const { return table_size; }
    const Unitindexentry* slot_entry(int i) const;
    // Number of units held.
    int unit_count() const;
    // Copies of the units held, in slot order.
    std::vector<Unitindexentry> entries() const;
    // Makes the units that `unusable` picks unfindable; their names and kinds.
    std::vector<std::string> drop_units(const std::function<bool(const Unitindexentry&)>& unusable);

private:
    struct Slot {
        std::unique_ptr<Unitindexentry> entry;
        int next = -1;
    };

    bool read_hash(FILE* hash);
    // False when the hash file does not fit the index (a unit finds no slot).
    bool read_index(const std::string& index_path, Indexinfo* info);
    void clear_table();
    const Unitindexentry* find_exact(const std::string& name, char kind) const;
    int find_exact_slot(const std::string& name, char kind) const;
    // The slot get() finds for a name and kind, -1 for none: the same names
    // are asked for again and again. Forgotten whenever the table changes.
    int remembered(const std::string& name, char kind) const;
    void forget_lookups() const { lookups.clear(); }
    std::string header_bytes() const;
    int rebuild_through_scratch(const std::vector<Unitindexentry>& list);

    int table_size = 0;
    std::vector<int16_t> free_slots;
    std::vector<Slot> slots;
    int32_t header0 = 0;
    int32_t header4 = 0;
    uint32_t header8 = 0;  // header bytes 8 to 11
    int16_t rate = 0;      // as read
    Unitindexentry not_found;
    // The remembered lookups, by the hash of name and kind.
    struct Lookup {
        std::string name;
        char kind = 0;
        bool used = false;
        int slot = -1;
    };
    static constexpr size_t kRememberedLookups = 4096;  // a power of two
    mutable std::vector<Lookup> lookups;
};

// One unit's samples in a signal file that the inventory keeps open.
class Signal {
public:
    Signal(FILE* file, int32_t byte_offset, int32_t sample_count, int coded);
    virtual ~Signal();
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    int32_t sample_count() const { return samples; }

protected:
    int coded;  // 1: one mu-law byte per sample
    int32_t byte_offset;
    FILE* file;  // not owned
    int32_t samples;
};

class Timesignal : public Signal {
public:
    // `offset` counts bytes of the 16-bit file; halved for a mu-law file.
    // `file_size` is the file's length when the caller knows it (-1: ask the file).
    Timesignal(FILE* file, int32_t offset, int32_t sample_count, int coded, long file_size = -1);
    // Samples left to right, both included (right may be sample_count);
    // empty, with a report, unless 0 <= left < right <= sample_count or when
    // the file gives fewer samples.
    std::vector<int16_t> get_signal(int left, int right) const;

private:
    long file_size;
};

// One frame of a unit's RELP signal.
struct Relpframedata {
    int32_t order = 0;
    float value = 0;  // the frame file header's value
    int32_t zero1 = 0, zero2 = 0;
    int32_t sample_count = 0;
    float coefficients[kRelpMaxOrder] = {};
    std::vector<int16_t> residual;
};

class Relpsignal : public Signal {
public:
    // Reads the frame file's header; the residual file lies in `directory`.
    Relpsignal(FILE* frames, int32_t offset, int32_t sample_count, const std::string& directory);
    // The frames that cover samples left to right; empty, with a report,
    // for borders outside the unit or a damaged file.
    std::vector<Relpframedata> get_signal(int left, int right) const;

    const std::string& residual_path() const { return residual; }
    float header_value() const { return value; }
    int32_t order() const { return predictor_order; }

private:
    std::string residual;
    float value = 0;
    int32_t predictor_order = 0;
};

// A unit's periods (merged as Periodlist reads them, the closing mark last)
// and markers, as the held pitch-mark and marker files give them.
struct Unitlists {
    std::vector<Periodinfo> periods;
    std::vector<Markerinfo> markers;
};

// A fetched unit. The caller owns what it holds; kind 'x': nothing found.
struct Unitdata {
    std::string name;  // the entry found, possibly shorter than asked for
    char kind = kUnitNotFound;
    std::unique_ptr<Timesignal> time_signal;
    std::unique_ptr<Relpsignal> relp_signal;
    std::unique_ptr<Periodlist> periods;
    std::unique_ptr<Marklist> markers;

    bool found() const { return kind != kUnitNotFound; }
};

class Inventory {
public:
    // Opens base name `voice` in directory `inv_path` (ending with '/');
    // `mulaw` 1 prefers the mu-law signal file "ml.ts".
    Inventory(const char* voice, const char* inv_path, int mulaw);
    ~Inventory();
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    // Periods and markers, no signal.
    Unitdata get_unit_info(const char* name, char kind);
    // The signal only: a Timesignal (format 1) or a Relpsignal (format 2).
    Unitdata get_unit_signal(const char* name, char kind);
    // A Timesignal and both lists.
    Unitdata get_unit(const char* name, char kind);
    // What get_unit_info gives, with its reports, without building lists:
    // the entry found (kind 'x' when none) and the unit's lists, null when
    // the unit or its files are missing. The lists stay valid until the next
    // fetch of lists.
    const Unitlists* get_unit_lists(const char* name, char kind, Unitindexentry& entry);

    int get_samplerate() const;
    int get_bits() const { return info.bits; }
    const Unitindexlist& index() const { return *units; }
    const Indexinfo& index_info() const { return info; }
    int mulaw_flag() const { return mulaw; }

private:
    Unitindexentry lookup(const char* name, char kind, Unitdata& unit) const;
    bool fetch_lists(const Unitindexentry& entry, Unitdata& unit);
    void check_units(const std::string& index_path);

    std::string directory;
    Indexinfo info;
    int mulaw;
    std::unique_ptr<Unitindexlist> units;
    FILE* pm_file = nullptr;
    FILE* mrk_file = nullptr;
    FILE* signal_file = nullptr;
    // The pitch-mark and marker files are small: read whole at opening, so
    // that a fetch makes no file access. Not held when that read failed.
    std::vector<unsigned char> pm_bytes, mrk_bytes;
    bool pm_held = false, mrk_held = false;
    // The decoded lists of recently fetched units, in a table of fixed size
    // by their place in the pitch-mark file: the common units are decoded
    // once, and memory stays the same however many of the voice's units a
    // text asks for.
    struct Keptlists {
        int32_t pm_offset = -1, pm_count = 0, mrk_offset = 0, mrk_count = 0;  // the records decoded
        bool short_periods = false, short_markers = false;  // the files held fewer records
        uint64_t last_use = 0;
        Unitlists lists;
    };
    static constexpr uint32_t kKeptUnits = 1024;  // in pairs
    std::vector<Keptlists> kept;
    uint64_t uses = 0;
    Unitlists loose;  // lists read from the files, for one call
    const Unitlists* lists_of(const Unitindexentry& entry);
    long signal_size = -1;  // known once: every signal fetch checks against it
};
