/*
 * Reads a voice's unit inventory: an index of named units, a hash file that places them in a
 * chained table, and the pitch-mark, marker and signal files that the index's offsets point into.
 * Unitindexlist loads the hash file's table size and free-slot list, then reads each index record
 * into its home slot or, on a collision, into the next free slot chained after it. Lookups walk
 * those chains and fall back to shorter prefixes of a name. A change to the list writes a scratch
 * index, hashes it and reloads it. Inventory opens the files, drops units whose records do not fit
 * them, holds the pitch-mark and marker bytes in memory, and serves fetches from a small two-way
 * cache of decoded lists.
 */
#include "inventory.h"

#include "diag.h"
#include "little_endian.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Per thread, 2 when the last index header read for an Indexinfo had format byte 2, else 1;
// read_index sets it.
thread_local int inventory_signal_format = 1;

namespace {

// n bytes from byte `at` of the file: where it has a descriptor one read
// that leaves the stream's position alone, else a seek and a read.
bool read_at(FILE* f, long at, unsigned char* to, size_t n) {
    // Without a descriptor the stream's own position moves and its buffer is used; with one, pread
    // reads at an absolute offset and the stream's position is untouched.
    const int fd = fileno(f);
    if (fd < 0) return std::fseek(f, at, SEEK_SET) == 0 && std::fread(to, 1, n, f) == n;
    for (size_t done = 0; done < n;) {
        const ssize_t r = pread(fd, to + done, n - done, static_cast<off_t>(at + static_cast<long>(done)));
        // A read cut short by a signal is retried; a zero-byte read, the end of the file, counts
        // as failure, so a file shorter than asked never passes.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

// The whole of a file, for a file small enough to hold.
bool read_whole(FILE* f, std::vector<unsigned char>& out) {
    // A negative length is failure; the read starts at byte 0 whatever the stream's position was.
    const long n = file_length(f);
    if (n < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
    out.resize(static_cast<size_t>(n));
    return std::fread(out.data(), 1, out.size(), f) == out.size();
}

// Low byte first and only the low 32 bits of v: put32 of 258 appends 02 01 00 00.
void put32(std::string& out, int64_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put16(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// The four bytes are read as a little-endian word and their bits copied into the float unchanged,
// so the file's bit pattern is kept on any host.
float get_float(const unsigned char* b) {
    uint32_t u = static_cast<uint32_t>(le32(b));
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Whole seconds only: a hash file and index written in the same second compare equal, which the
// constructor takes as up to date.
bool modification_time(const std::string& path, long& seconds) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    seconds = static_cast<long>(st.st_mtime);
    return true;
}

// One name per process and suffix, such as /tmp/<pid>scratch.ind, so every rebuild in one process
// reuses the same pair.
std::string scratch_name(const char* suffix) { return "/tmp/" + std::to_string(getpid()) + "scratch" + suffix; }

// Record layout: name in bytes 0 to 9, kind at 10, signal offset and length at 11 and 15,
// pitch-mark offset at 19 with a 16-bit count at 23, marker offset at 25 with a 16-bit count at
// 29.
Unitindexentry entry_of(const unsigned char* rec) {
    Unitindexentry e;
    const char* name = reinterpret_cast<const char*>(rec);
    // strnlen keeps the name inside the record when it has no terminating zero.
    e.name.assign(name, strnlen(name, kUnitNameMax + 1));
    e.kind = static_cast<char>(rec[10]);
    e.signal_offset = le32(rec + 11);
    e.signal_length = le32(rec + 15);
    e.pm_offset = le32(rec + 19);
    // Counts are data: a negative one means no records.
    e.pm_count = le16(rec + 23) < 0 ? 0 : le16(rec + 23);
    e.mrk_offset = le32(rec + 25);
    e.mrk_count = le16(rec + 29) < 0 ? 0 : le16(rec + 29);
    return e;
}

// Written under a private name and renamed into place, so that a reader in
// another process never sees half a file and a planted link is replaced,
// not followed.
bool write_whole(const std::string& path, const std::string& bytes, int permissions) {
    // The process id in the part name keeps two processes writing the same path apart; a failed
    // write, close or rename removes the part file.
    const std::string part = path + "." + std::to_string(getpid());
    FILE* f = create_private_file(part, permissions);
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(part.c_str(), path.c_str()) == 0) return true;
    unlink(part.c_str());
    return false;
}

}  // namespace

// Inverse of entry_of: the name is cut to kUnitNameMax, then padded with zeros or cut to ten
// bytes, and the fields follow little-endian in the same order, 31 bytes in all.
std::string index_record_bytes(const Unitindexentry& e) {
    std::string out = e.name.substr(0, kUnitNameMax);
    out.resize(10, '\0');
    out += e.kind;
    put32(out, e.signal_offset);
    put32(out, e.signal_length);
    put32(out, e.pm_offset);
    put16(out, e.pm_count);
    put32(out, e.mrk_offset);
    put16(out, e.mrk_count);
    return out;
}

// The third argument is ignored; nothing is logged unless debug_level is above zero, and null
// texts print as empty.
void inventory_error(const char* context, const char* message, int) {
    if (debug_level <= 0) return;
    log_printf("Error during inventory handling (%s) : %s\n", context ? context : "", message ? message : "");
    log_flush();
}

std::string inventory_path(const std::string& file_name, const std::string& directory) {
    std::string path = directory + file_name;
    // An over-long path is reported to the log and stderr and comes back empty; the callers' opens
    // treat an empty path as a file that cannot be opened.
    if (path.size() > kInventoryPathMax) {
        inventory_error("inventory_path", "path too long", 2);
        std::fprintf(stderr, "kelvara: inventory path longer than %zu characters: %s\n", kInventoryPathMax,
                     path.c_str());
        return std::string();
    }
    return path;
}

// Swaps the two low bytes and sign-extends: 0x1234 gives 0x3412, and 0x00FF gives 0xFF00, that is
// -256.
int swap16(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(((value & 0xFF) << 8) | ((value >> 8) & 0xFF)));
}

// Reverses all four bytes: 0x11223344 gives 0x44332211.
int swap32(int value) {
    uint32_t u = static_cast<uint32_t>(value);
    return static_cast<int>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

// G.711 mu-law: the code is stored inverted, its top bit is the sign, the next three the exponent
// and the low four the mantissa; the bias 0x84 is added before the shift and taken off after. Code
// 0xFF gives 0; code 0x00 gives exponent 7, mantissa 15, ((120 + 132) << 7) - 132 = 32124, negated
// to -32124.
int16_t mulaw_expand(uint8_t code) {
    unsigned u = static_cast<uint8_t>(~code);
    int exponent = (u >> 4) & 7;
    int magnitude = ((((u & 0x0F) << 3) + 0x84) << exponent) - 0x84;
    return static_cast<int16_t>((u & 0x80) ? -magnitude : magnitude);
}

// Starts at 1 and adds each character minus 32 times a weight for its position, characters after
// the tenth all weighted 59, wrapping in 32 bits, then takes the sum modulo size. "a" gives 1 + 65
// * 17 = 1106, slot 6 of a table of 100. make_hash and every lookup use this same function, so the
// table reads back as it was hashed.
int unit_hash(const char* name, int size) {
    static const uint32_t weights[11] = {17, 3, 23, 29, 31, 37, 41, 43, 47, 53, 59};
    // A table without slots has no home slot; read_index and find_exact_slot test table_size
    // themselves.
    if (size <= 0) return 0;
    uint32_t h = 1;
    for (size_t i = 0; name && name[i]; ++i) {
        int c = static_cast<signed char>(name[i]);
        h += static_cast<uint32_t>(c - 32) * weights[i < 10 ? i : 10];
    }
    return static_cast<int>(h % static_cast<uint32_t>(size));
}

// ---- Unitindexlist ----

Unitindexlist::Unitindexlist(const std::string& index_path, Indexinfo& info, const std::string& hash_path) {
    // At most two passes: a missing hash file is made, one older than the index is remade, and one
    // the index does not fit is remade after the first pass; if the second pass fails too, the
    // table is left empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string problem;
        FILE* h = counted_fopen_regular(hash_path, problem);
        if (!h) {
            log_printf("CANNOT OPEN %s\n", hash_path.c_str());
            make_hash(index_path, hash_path);
            if (!(h = counted_fopen_regular(hash_path, problem))) return;
        }
        long hash_time = 0, index_time = 0;
        // When either time cannot be read, the hash file found is used as it is.
        if (modification_time(hash_path, hash_time) && modification_time(index_path, index_time) &&
            hash_time < index_time) {
            counted_fclose(h);
            if (make_hash(index_path, hash_path) < 0) return;
            if (!(h = counted_fopen_regular(hash_path, problem))) return;
        }
        bool hash_ok = read_hash(h);
        counted_fclose(h);
        // read_index also returns true for an index it cannot open or whose header is short, which
        // ends the constructor with every slot empty.
        if (hash_ok && read_index(index_path, &info)) return;
        if (!hash_ok) inventory_error("Unitindexlist_constructor", "damaged hashfile", 2);
        clear_table();
        // A hash file that does not fit its index is rebuilt once.
        if (attempt == 0 && make_hash(index_path, hash_path) < 0) return;
    }
}

Unitindexlist::~Unitindexlist() {
    if (debug_level > 10) log_printf("Starting to delete Unitindexlist\n");
    clear_table();
    if (debug_level > 10) log_printf("Unitindexlist deleted\n");
}

// Cached lookups go first, as they refer to slots of this table.
void Unitindexlist::clear_table() {
    forget_lookups();
    slots.clear();
    free_slots.clear();
    table_size = 0;
}

// Hash file layout: a 16-bit table size, then the free slots as 16-bit numbers. They must rise
// strictly and lie below the size, which also rules out duplicates; on any failure the table held
// before is left as it was.
bool Unitindexlist::read_hash(FILE* h) {
    long length = file_length(h);
    unsigned char b[2];
    if (length < 2 || std::fread(b, 1, 2, h) != 2) return false;
    int size = le16(b);
    if (size < 0) return false;
    // Whole slot numbers only; a trailing odd byte is no slot.
    long n = (length - 2) / 2;
    std::vector<int16_t> slots_read;
    slots_read.reserve(static_cast<size_t>(n));
    int previous = -1;
    for (long i = 0; i < n; ++i) {
        if (std::fread(b, 1, 2, h) != 2) return false;
        int s = le16(b);
        if (s <= previous || s >= size) return false;
        slots_read.push_back(static_cast<int16_t>(s));
        previous = s;
    }
    table_size = size;
    free_slots = std::move(slots_read);
    if (debug_level > 1) log_printf("%d %d\n", table_size, static_cast<int>(free_slots.size()));
    if (debug_level > 10) {
        for (int s : free_slots) log_printf("%d ", s);
        log_printf("\n");
    }
    forget_lookups();
    slots.clear();
    // Fresh slots for the new size, which read_index then fills.
    slots.resize(static_cast<size_t>(table_size));
    return true;
}

bool Unitindexlist::read_index(const std::string& index_path, Indexinfo* info) {
    std::string problem;
    FILE* f = counted_fopen_regular(index_path, problem);
    if (!f) {
        inventory_error("Unitindexlist_constructor", "cannot open indexfile", 2);
        return true;  // an empty index: nothing to rebuild
    }
    unsigned char head[kIndexHeaderSize];
    if (std::fread(head, 1, sizeof head, f) != sizeof head) {
        inventory_error("Unitindexlist_constructor", "indexfile too short", 2);
        counted_fclose(f);
        return true;
    }
    // Only the constructor passes info; reload passes null, so the header fields of the first
    // index read stay and header_bytes writes them into every rebuilt index.
    if (info) {
        header0 = le32(head);
        header4 = le32(head + 4);
        header8 = static_cast<uint32_t>(le32(head + 8));
        rate = le16(head + 12);
        info->value0 = header0;
        info->value4 = header4;
        info->value8 = le16(head + 8);
        info->bits = 16;
        info->format = head[11] == 2 ? 2 : 1;
        inventory_signal_format = info->format;
        // A rate above 1000 is taken as Hz and cut to whole kHz (22050 gives 22); 1 to 100 is
        // already kHz; anything else becomes 16.
        if (rate > 1000)
            info->rate_khz = static_cast<int16_t>(rate / 1000);
        else if (rate >= 1 && rate <= 100)
            info->rate_khz = rate;
        else {
            inventory_error("Unitindexlist_constructor", "sample rate not understood, 16 kHz taken", 2);
            info->rate_khz = 16;
        }
    }
    size_t used = 0;
    bool fits = true;
    unsigned char rec[kIndexRecordSize];
    // A trailing partial record is ignored. Each record takes its home slot if that is empty, else
    // the next unused free slot, linked at the end of that home's chain. make_hash lists as free
    // only slots that no name of the index hashes to, one per collision, so a chained record never
    // takes a later record's home.
    while (std::fread(rec, 1, sizeof rec, f) == sizeof rec) {
        Unitindexentry e = entry_of(rec);
        int home = unit_hash(e.name.c_str(), table_size);
        if (debug_level > 10) log_printf("%s %c %d\n", e.name.c_str(), e.kind, home);
        // An empty table cannot take a record: the hash file does not fit.
        if (table_size == 0) {
            fits = false;
            break;
        }
        if (!slots[home].entry) {
            slots[home].entry = std::make_unique<Unitindexentry>(e);
            continue;
        }
        int s = home;
        // The walk is bounded by table_size steps; a chain with a successor left after that is a
        // loop, and like a used-up or occupied free slot it means the hash file does not fit this
        // index.
        for (int steps = 0; slots[s].next != -1 && steps < table_size; ++steps) s = slots[s].next;
        if (used >= free_slots.size() || slots[free_slots[used]].entry || slots[s].next != -1) {
            fits = false;
            break;
        }
        int slot = free_slots[used++];
        if (debug_level > 10) log_printf("MAXCOL %d %d\n", static_cast<int>(used), slot);
        slots[s].next = slot;
        slots[slot].entry = std::make_unique<Unitindexentry>(e);
    }
    if (fits && debug_level > 10) {
        for (int i = 0; i < table_size; ++i) {
            const Slot& s = slots[static_cast<size_t>(i)];
            if (s.entry)
                log_printf("%4d  %5d - %s %c\n", i, s.next, s.entry->name.c_str(), s.entry->kind);
            else
                log_printf("%4d   NULL\n", i);
        }
    }
    counted_fclose(f);
    // Remembered lookups refer to the table as it was and are dropped.
    forget_lookups();
    if (!fits) inventory_error("Unitindexlist_constructor", "hashfile does not fit the indexfile", 2);
    return fits;
}

// Returns the number of records, which becomes the table size, or -1. With as many slots as names,
// the slots no name hits are exactly as many as the names that collide; they are written in rising
// order, as read_hash requires.
int Unitindexlist::make_hash(const std::string& index_path, const std::string& hash_path) {
    std::string problem;
    FILE* f = counted_fopen_regular(index_path, problem);
    if (!f) {
        log_printf("Error: Cannot Open %s for Reading\n", index_path.c_str());
        return -1;
    }
    std::vector<std::string> names;
    unsigned char rec[kIndexRecordSize];
    bool too_many = false;
    // When the header cannot be skipped no names are read, and a table of size 0 is written.
    if (std::fseek(f, static_cast<long>(kIndexHeaderSize), SEEK_SET) == 0) {
        while (std::fread(rec, 1, sizeof rec, f) == sizeof rec) {
            // The count is capped at kMaxIndexRecords; a larger index gets no hash file at all.
            if (names.size() == static_cast<size_t>(kMaxIndexRecords)) {
                too_many = true;
                break;
            }
            const char* name = reinterpret_cast<const char*>(rec);
            names.emplace_back(name, strnlen(name, kUnitNameMax + 1));
        }
    }
    counted_fclose(f);
    if (too_many) {
        log_printf("Error: %s holds more than %d units\n", index_path.c_str(), kMaxIndexRecords);
        std::fprintf(stderr, "kelvara: %s holds more than %d units; the hash file takes at most that many\n",
                     index_path.c_str(), kMaxIndexRecords);
        return -1;
    }
    int n = static_cast<int>(names.size());
    std::vector<char> marked(static_cast<size_t>(n), 0);
    for (const auto& name : names) marked[static_cast<size_t>(unit_hash(name.c_str(), n))] = 1;
    std::string bytes;
    put16(bytes, n);
    for (int s = 0; s < n; ++s)
        if (!marked[static_cast<size_t>(s)]) put16(bytes, s);
    if (!write_whole(hash_path, bytes, 0644)) {
        log_printf("Error: Cannot Open %s for Writing\n", hash_path.c_str());
        return -1;
    }
    return n;
}

const Unitindexentry* Unitindexlist::find_exact(const std::string& name, char kind) const {
    const int s = find_exact_slot(name, kind);
    return s < 0 ? nullptr : slots[static_cast<size_t>(s)].entry.get();
}

// Walks the chain from the name's home slot, at most table_size + 1 slots, and needs both name and
// kind to match; an empty home means no unit of that hash.
int Unitindexlist::find_exact_slot(const std::string& name, char kind) const {
    if (table_size <= 0) return -1;
    int s = unit_hash(name.c_str(), table_size);
    if (!slots[static_cast<size_t>(s)].entry) return -1;
    for (int steps = 0; s != -1 && steps <= table_size; ++steps) {
        const Slot& slot = slots[static_cast<size_t>(s)];
        if (slot.entry && slot.entry->kind == kind && slot.entry->name == name) return s;
        s = slot.next;
    }
    return -1;
}

const Unitindexentry* Unitindexlist::find(const char* name, char kind) const {
    if (debug_level > 1) log_printf("Looking for Unit %s %c\n", name ? name : "", kind);
    return find_exact(name ? name : "", kind);
}

namespace {

// FNV-1a over the name and then the kind, with the high bits folded into the low ones at the end,
// since the caller keeps only the low bits.
size_t lookup_hash(const std::string& name, char kind) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    h = (h ^ static_cast<unsigned char>(kind)) * 16777619u;
    return h ^ (h >> 15);
}

}  // namespace

// Gives the slot of the longest prefix of key that is a unit of that kind, or -1: for "abc" with
// only "ab" present it gives the slot of "ab". Misses are remembered as -1 too. The mask picks a
// place only when kRememberedLookups is a power of two.
int Unitindexlist::remembered(const std::string& key, char kind) const {
    // A table of fixed size, a newer name taking the place of an older one:
    // the names a text asks for most stay, and memory does not grow with the text.
    if (lookups.empty()) lookups.resize(kRememberedLookups);
    Lookup& l = lookups[lookup_hash(key, kind) & (kRememberedLookups - 1)];
    if (l.used && l.kind == kind && l.name == key) return l.slot;
    int found = -1;
    // Prefixes are tried longest first, down to one character; an empty key finds nothing.
    for (size_t len = key.size(); len > 0 && found < 0; --len) found = find_exact_slot(key.substr(0, len), kind);
    l.name = key;
    l.kind = kind;
    l.used = true;
    l.slot = found;
    return found;
}

Unitindexentry Unitindexlist::get(const char* name, char kind) const {
    int slot = -1;
    return get(name, kind, slot);
}

// slot is set to the slot found or -1. The copy returned carries the stored name, shorter than the
// one asked for when only a prefix matched; a miss returns not_found.
Unitindexentry Unitindexlist::get(const char* name, char kind, int& slot) const {
    std::string key = name ? name : "";
    if (debug_level > 1) log_printf("Looking for Unit %s %c\n", key.c_str(), kind);
    slot = remembered(key, kind);
    if (slot >= 0) {
        if (debug_level > 1) log_printf("Success\n");
        return *slots[static_cast<size_t>(slot)].entry;
    }
    if (debug_level > 1) log_printf("In vain\n");
    return not_found;
}

const Unitindexentry* Unitindexlist::slot_entry(int i) const {
    if (i < 0 || i >= table_size) return nullptr;
    return slots[static_cast<size_t>(i)].entry.get();
}

// Units that drop_units has marked are not counted.
int Unitindexlist::unit_count() const {
    int n = 0;
    for (const Slot& s : slots)
        if (s.entry && s.entry->kind != kUnitNotFound) ++n;
    return n;
}

// Returns "name kind" for each unit the test rejects; units already marked are not tested again.
std::vector<std::string> Unitindexlist::drop_units(const std::function<bool(const Unitindexentry&)>& unusable) {
    std::vector<std::string> dropped;
    for (Slot& s : slots)
        if (s.entry && s.entry->kind != kUnitNotFound && unusable(*s.entry)) {
            dropped.push_back(s.entry->name + " " + s.entry->kind);
            // Kept in its chain, so the units behind it are still found.
            s.entry->kind = kUnitNotFound;
        }
    forget_lookups();
    return dropped;
}

// Every filled slot, marked units included, in slot order rather than the order of the index.
std::vector<Unitindexentry> Unitindexlist::entries() const {
    std::vector<Unitindexentry> out;
    for (const Slot& s : slots)
        if (s.entry) out.push_back(*s.entry);
    return out;
}

// 14 bytes: the three 32-bit header fields and the 16-bit rate kept from the first index,
// little-endian.
std::string Unitindexlist::header_bytes() const {
    std::string out;
    put32(out, header0);
    put32(out, header4);
    put32(out, static_cast<int32_t>(header8));
    put16(out, rate);
    return out;
}

// Returns table_size, or 0 when the file cannot be written.
int Unitindexlist::write(const std::string& path) const {
    std::string bytes = header_bytes();
    for (const Unitindexentry& e : entries()) bytes += index_record_bytes(e);
    if (!write_whole(path, bytes, 0644)) {
        log_printf("Cannot open %s\n", path.c_str());
        return 0;
    }
    return table_size;
}

// The old table is cleared first, so any failure leaves an empty table and -1; success gives the
// new table size.
int Unitindexlist::reload(const std::string& index_path, const std::string& hash_path) {
    clear_table();
    std::string problem;
    FILE* h = counted_fopen_regular(hash_path, problem);
    if (!h) {
        log_printf("CANNOT OPEN %s\n", hash_path.c_str());
        return -1;
    }
    bool ok = read_hash(h);
    counted_fclose(h);
    if (!ok || !read_index(index_path, nullptr)) {
        inventory_error("Unitindexlist_reload", "hashfile does not fit the indexfile", 2);
        clear_table();
        return -1;
    }
    return table_size;
}

// The scratch files are per-process names in a shared directory: created
// afresh without following links and removed afterwards.
int Unitindexlist::rebuild_through_scratch(const std::vector<Unitindexentry>& list) {
    // Returns 0 on success; the table changes only through reload, which leaves it empty if the
    // scratch pair cannot be read back.
    const std::string ind = scratch_name(".ind"), hsh = scratch_name(".hsh");
    std::string bytes = header_bytes();
    for (const Unitindexentry& e : list) bytes += index_record_bytes(e);
    int result = -1;
    if (!write_whole(ind, bytes, 0600))
        log_printf("Cannot open scratch file for appending\n");
    else if (make_hash(ind, hsh) >= 0 && reload(ind, hsh) >= 0)
        result = 0;
    unlink(ind.c_str());
    unlink(hsh.c_str());
    return result;
}

// Each addition rewrites, rehashes and reloads the whole index.
int Unitindexlist::add_unit(const Unitindexentry& entry) {
    std::vector<Unitindexentry> list = entries();
    list.push_back(entry);
    return rebuild_through_scratch(list);
}

// find matches the exact name only, and only that one entry is left out of the rebuilt list.
int Unitindexlist::delete_unit(const char* name, char kind) {
    const Unitindexentry* e = find(name, kind);
    if (!e) return -1;
    std::vector<Unitindexentry> list;
    for (const Slot& s : slots)
        if (s.entry && s.entry.get() != e) list.push_back(*s.entry);
    return rebuild_through_scratch(list);
}

// ---- Signals ----

Signal::Signal(FILE* f, int32_t offset, int32_t count, int c) : coded(c), byte_offset(offset), file(f), samples(count) {}
Signal::~Signal() = default;

// For a coded file, one byte per sample, the offset is halved, matching the one-byte width
// get_signal reads with.
Timesignal::Timesignal(FILE* f, int32_t offset, int32_t count, int c, long size)
    : Signal(f, c ? offset / 2 : offset, count, c), file_size(size) {}

// Gives the samples from left to right, both included: left 0 and right 4 give five. left must be
// below right, and right at most the unit's sample count.
std::vector<int16_t> Timesignal::get_signal(int left, int right) const {
    if (!(0 <= left && left < right && right <= samples)) {
        inventory_error("Timesignal_get_signal", "leftborder or rightborder wrong value", 2);
        return {};
    }
    size_t n = static_cast<size_t>(right - left) + 1;
    // The index's numbers are data: check them against the file before
    // making room for the samples.
    const long long width = coded ? 1 : 2;
    // The end is worked out in 64 bits so a large offset cannot wrap; a file size given at
    // construction spares asking the file's length at each fetch.
    const long long end = static_cast<long long>(byte_offset) + width * (static_cast<long long>(left) + static_cast<long long>(n));
    const long length = !file ? -1 : file_size >= 0 ? file_size : file_length(file);
    bool ok = length >= 0 && byte_offset >= 0 && end <= length;
    std::vector<int16_t> out(ok ? n : 0);
    if (ok && coded) {
        std::vector<uint8_t> bytes(n);
        ok = read_at(file, static_cast<long>(byte_offset) + left, bytes.data(), n);
        for (size_t i = 0; ok && i < n; ++i) out[i] = mulaw_expand(bytes[i]);
    } else if (ok) {
        // Little-endian samples straight into place; swapped on a big-endian host.
        unsigned char* bytes = reinterpret_cast<unsigned char*>(out.data());
        ok = read_at(file, static_cast<long>(byte_offset) + 2L * left, bytes, 2 * n);
        if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
            for (size_t i = 0; ok && i < n; ++i) std::swap(bytes[2 * i], bytes[2 * i + 1]);
    }
    if (!ok) {
        inventory_error("Timesignal_get_signal", "signal file gives fewer samples", 2);
        return {};
    }
    return out;
}

Relpsignal::Relpsignal(FILE* frames, int32_t offset, int32_t count, const std::string& directory)
    : Signal(frames, offset, count, 0) {
    // Frame-file header: predictor order as a 32-bit word at byte 0, a float at 4, and the
    // residual file's name, up to 12 bytes, at 12. An unreadable header or bad name leaves the
    // residual path empty, which get_signal refuses.
    unsigned char head[kRelpHeaderSize];
    if (!frames || std::fseek(frames, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, frames) != sizeof head) {
        inventory_error("Relpsignal_constructor", "cannot read framefile header", 2);
        return;
    }
    predictor_order = le32(head);
    value = get_float(head + 4);
    const char* name = reinterpret_cast<const char*>(head + 12);
    std::string residual_name(name, strnlen(name, 12));
    if (predictor_order < 0 || predictor_order > kRelpMaxOrder) {
        inventory_error("Relpsignal_constructor", "predictor order out of range", 2);
        predictor_order = 0;
    }
    // A name from the file stays inside the voice directory.
    if (residual_name.empty() || residual_name.find('/') != std::string::npos) {
        inventory_error("Relpsignal_constructor", "bad residual file name", 2);
        return;
    }
    residual = directory + residual_name;
}

std::vector<Relpframedata> Relpsignal::get_signal(int left, int right) const {
    if (!(0 <= left && left < right && right <= samples)) {
        inventory_error("Relpsignal_get_signal", "leftborder or rightborder wrong value", 2);
        return {};
    }
    if (!file || residual.empty()) {
        inventory_error("Relpsignal_get_signal", "no frame or residual file", 2);
        return {};
    }
    // The residual file is opened for each call and closed before it returns.
    FILE* res = std::fopen(residual.c_str(), "rb");
    if (!res) {
        inventory_error("Relpsignal_get_signal", "cannot open residual file", 2);
        return {};
    }
    std::vector<Relpframedata> out;
    const long residual_length = file_length(res);
    bool ok = std::fseek(file, byte_offset, SEEK_SET) == 0;
    long covered = 0;  // samples of the frames passed so far
    // The first record is the frame that holds the left border.
    while (ok && covered < right) {
        unsigned char rec[kRelpFrameSize];
        if (std::fread(rec, 1, sizeof rec, file) != sizeof rec) {
            ok = false;
            break;
        }
        // Frame record: its sample count, the offset of its 16-bit residual in the residual file,
        // then the predictor's float coefficients from byte 8.
        int32_t n = le32(rec);
        int32_t residual_offset = le32(rec + 4);
        if (n <= 0 || n > samples || residual_offset < 0 || residual_offset + 2LL * n > residual_length) {
            ok = false;
            break;
        }
        // Frames that end at or before left are skipped. With 80-sample frames, left 100 and right
        // 250: the first frame is skipped (80), then frames ending at 160, 240 and 320 are kept,
        // and the walk stops.
        if (covered + n <= left) {
            covered += n;
            continue;
        }
        Relpframedata d;
        d.order = predictor_order;
        d.value = value;
        d.sample_count = n;
        for (int i = 0; i < predictor_order; ++i) d.coefficients[i] = get_float(rec + 8 + 4 * i);
        std::vector<unsigned char> bytes(2 * static_cast<size_t>(n));
        long here = std::ftell(file);
        if (std::fseek(res, residual_offset, SEEK_SET) != 0 ||
            std::fread(bytes.data(), 1, bytes.size(), res) != bytes.size()) {
            ok = false;
            break;
        }
        d.residual.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) d.residual[static_cast<size_t>(i)] = le16(&bytes[2 * static_cast<size_t>(i)]);
        out.push_back(std::move(d));
        covered += n;
        // here was taken before the residual read; a failed ftell on the frame file ends the walk
        // as damage.
        ok = here >= 0;
    }
    std::fclose(res);
    if (!ok) {
        inventory_error("Relpsignal_get_signal", "framefile or residual file damaged", 2);
        return {};
    }
    return out;
}

// ---- Inventory ----

Inventory::Inventory(const char* voice, const char* inv_path, int mulaw_flag)
    : directory(inv_path ? inv_path : ""), mulaw(mulaw_flag) {
    const std::string base = voice ? voice : "";
    // The index's path is among the longest; an "ml.ts" path that does not
    // fit falls back to ".ts" below.
    if (directory.size() + base.size() + 4 > kInventoryPathMax) {
        // Called only for its report: the empty result is dropped and the list stays empty.
        inventory_path(base + "ml.ts", directory);
        units = std::make_unique<Unitindexlist>();
        return;
    }
    const std::string ind = inventory_path(base + ".ind", directory);
    const std::string hsh = inventory_path(base + ".hsh", directory);
    const std::string pm = inventory_path(base + ".pm", directory);
    const std::string mrk = inventory_path(base + ".mrk", directory);
    std::string sig = inventory_path(base + (mulaw == 1 ? "ml.ts" : ".ts"), directory);
    // Without an index there is no inventory at all: a caller that needs
    // one says so (the waveform driver does); the other files are not asked for.
    struct stat st;
    // Only an index that does not exist ends here; any other lstat failure goes on to the
    // Unitindexlist, which reports what it cannot read.
    if (ind.empty() || hsh.empty() || (lstat(ind.c_str(), &st) != 0 && errno == ENOENT)) {
        inventory_error("Inventory_constructor", "cannot open indexfile", 2);
        units = std::make_unique<Unitindexlist>();
        return;
    }
    units = std::make_unique<Unitindexlist>(ind, info, hsh);
    // Format 2 comes from the index header, so the frame file can be chosen only after the list is
    // read.
    if (info.format == 2) sig = inventory_path(base + ".fr", directory);
    std::string problem;
    auto open = [&problem](const std::string& path) {
        // Preset so that an empty path, which is never opened, is reported as too long.
        problem = "path too long";
        return path.empty() ? nullptr : counted_fopen_regular(path, problem);
    };
    // A voice that cannot speak is said so, once per file.
    auto unusable = [](const char* report, const std::string& path, const std::string& why) {
        inventory_error("Inventory_constructor", report, 2);
        report_unusable_file(path, why, true);
    };
    if (!(pm_file = open(pm))) unusable("cannot open pmfile", pm, problem);
    if (!(mrk_file = open(mrk))) unusable("cannot open markerfile", mrk, problem);
    signal_file = open(sig);
    // A missing mu-law signal falls back to the 16-bit file and clears mulaw, so offsets and
    // widths follow the file that actually opened.
    if (!signal_file && mulaw == 1) {
        sig = inventory_path(base + ".ts", directory);
        signal_file = open(sig);
        mulaw = 0;
    }
    if (!signal_file) unusable("cannot open tsfile", sig, problem);
    // With any file missing, units are not checked and nothing is held, so pm_held and mrk_held
    // stay false.
    if (!pm_file || !mrk_file || !signal_file) return;
    if (units->unit_count() == 0) {
        unusable("no units", ind, "holds no unit (or the index and its hash file cannot be read)");
        return;
    }
    check_units(ind);
    // The marks and markers are read once; fetches take them from memory.
    pm_held = read_whole(pm_file, pm_bytes);
    mrk_held = read_whole(mrk_file, mrk_bytes);
    // Handed to every Timesignal, so fetches do not ask the file's length again.
    signal_size = file_length(signal_file);
}

// The index's offsets and counts are data: a unit whose pitch marks,
// markers or samples lie outside their files, or that has more pitch marks
// than its samples can hold, is not spoken (and named), so that a damaged
// record can neither be read past its file nor cost the time of thousands
// of periods.
void Inventory::check_units(const std::string& index_path) {
    // Sizes are 64-bit so an offset plus a count times a record size cannot overflow; frame-format
    // voices are checked for their marks and markers only.
    const long long pm_size = file_length(pm_file), mrk_size = file_length(mrk_file);
    const long long sig_size = file_length(signal_file);
    const bool time_signal = info.format != 2;
    const long long width = mulaw ? 1 : 2;
    auto fits = [](long long offset, long long bytes, long long size) {
        return offset >= 0 && bytes >= 0 && offset + bytes <= size;
    };
    std::vector<std::string> dropped = units->drop_units([&](const Unitindexentry& e) {
        if (!fits(e.pm_offset, static_cast<long long>(e.pm_count) * kPitchMarkRecordSize, pm_size)) return true;
        if (!fits(e.mrk_offset, static_cast<long long>(e.mrk_count) * kMarkerRecordSize, mrk_size)) return true;
        if (e.signal_length < 0) return true;
        if (time_signal) {
            // The same halving for a coded file that the Timesignal constructor makes.
            const long long offset = mulaw ? e.signal_offset / 2 : e.signal_offset;
            if (!fits(offset, width * e.signal_length, sig_size)) return true;
            if (e.pm_count > e.signal_length / kPitchMarkSpacing + kPitchMarkSlack) return true;
        }
        return false;
    });
    if (dropped.empty()) return;
    for (const std::string& name : dropped) log_printf("Unit %s does not fit the voice's files, dropped\n", name.c_str());
    if (units->unit_count() == 0) {
        report_unusable_file(index_path, "no unit fits the voice's pitch-mark, marker and signal files", true);
        return;
    }
    std::string names;
    // The message names at most eight units; the log has them all.
    for (size_t i = 0; i < dropped.size() && i < 8; ++i) names += (i ? ", " : "") + dropped[i];
    if (dropped.size() > 8) names += ", ...";
    user_message("kelvara: %s: %zu damaged units are not spoken (%s)\n", index_path.c_str(), dropped.size(),
                 names.c_str());
}

// Only files that opened are closed.
Inventory::~Inventory() {
    if (pm_file) counted_fclose(pm_file);
    if (mrk_file) counted_fclose(mrk_file);
    if (signal_file) counted_fclose(signal_file);
}

// read_index stores kHz; a value above 100 is taken as Hz and divided, 16000 giving 16.
int Inventory::get_samplerate() const { return info.rate_khz > 100 ? info.rate_khz / 1000 : info.rate_khz; }

// The entry's own name and kind are copied into unit: a prefix match shows its shorter name, a
// miss the not-found entry.
Unitindexentry Inventory::lookup(const char* name, char kind, Unitdata& unit) const {
    Unitindexentry e = units->get(name, kind);
    unit.name = e.name;
    unit.kind = e.kind;
    if (!e.found()) inventory_error("Inventory_get_unit", "Unit not found", 3);
    return e;
}

// A fetch from a file that did not open gives the not-found result.
static Unitdata missing_file(const char* context, const char* message) {
    inventory_error(context, message, 3);
    return Unitdata();
}

// The constructors' own report of a list that the file cannot fill.
static void report_short(const char* list) { syndata_error(list, "end of file", kErrorSetup); }

// Room for n elements, and not much more: a kept place that held a long
// unit gives the room back when a short one takes it.
template <class T>
static void fit(std::vector<T>& v, int n) {
    // Capacity from want up to 2 * want + 16 is kept: for want 10, 30 stays and 40 is replaced. A
    // replacement empties v; the caller refills it.
    const size_t want = static_cast<size_t>(std::max(n, 0));
    if (v.capacity() >= want && v.capacity() <= 2 * want + 16) return;
    std::vector<T> room;
    room.reserve(want);
    v.swap(room);
}

const Unitlists* Inventory::lists_of(const Unitindexentry& e) {
    // kept is sized once and never resized, so a pointer returned stays valid until a later call
    // gives its place to another unit.
    if (kept.empty()) kept.resize(kKeptUnits);
    // Two places a unit may take: a unit asked for often keeps one while
    // the others that share them come and go.
    const size_t set = 2 * (static_cast<uint32_t>(e.pm_offset) / kPitchMarkRecordSize % (kKeptUnits / 2));
    auto holds = [&e](const Keptlists& k) {
        return k.pm_offset == e.pm_offset && k.pm_count == e.pm_count && k.mrk_offset == e.mrk_offset &&
               k.mrk_count == e.mrk_count;
    };
    // way is 0 or 1 for the place already holding this unit and 2 for a miss; on a miss the place
    // used less recently is taken, the second one on a tie.
    const size_t way = holds(kept[set]) ? 0 : holds(kept[set + 1]) ? 1 : 2;
    const size_t taken = way < 2 ? way : kept[set].last_use < kept[set + 1].last_use ? 0 : 1;
    Keptlists& k = kept[set + taken];
    k.last_use = ++uses;
    // Decoding happens only on a miss; whether each list came up short is kept with it for the
    // later fetches.
    if (way == 2) {
        k.pm_offset = e.pm_offset;
        k.pm_count = e.pm_count;
        k.mrk_offset = e.mrk_offset;
        k.mrk_count = e.mrk_count;
        fit(k.lists.periods, e.pm_count);
        fit(k.lists.markers, e.mrk_count);
        k.short_periods = !decode_pitch_marks(pm_bytes.data(), pm_bytes.size(), e.pm_offset, e.pm_count, k.lists.periods);
        k.short_markers = !decode_markers(mrk_bytes.data(), mrk_bytes.size(), e.mrk_offset, e.mrk_count, k.lists.markers);
    }
    // Reported at every fetch, as a list read from the file reports it.
    if (k.short_periods) report_short("Periodlist_constructor");
    if (k.short_markers) report_short("Markerlist_constructor");
    return &k.lists;
}

// Lists come from the cache when both files are held in memory, else from the held bytes of one,
// else from the open file; false only when either file is not open.
bool Inventory::fetch_lists(const Unitindexentry& e, Unitdata& unit) {
    if (!pm_file || !mrk_file) return false;
    if (debug_level > 1) log_printf("Fetching Pitchmarks %ld %d\n", static_cast<long>(e.pm_offset), e.pm_count);
    const Unitlists* kept = pm_held && mrk_held ? lists_of(e) : nullptr;
    if (kept)
        unit.periods = std::make_unique<Periodlist>(kept->periods);
    else if (pm_held)
        unit.periods = std::make_unique<Periodlist>(pm_bytes.data(), pm_bytes.size(), e.pm_offset, e.pm_count);
    else
        unit.periods = std::make_unique<Periodlist>(pm_file, e.pm_offset, e.pm_count);
    if (debug_level > 1) log_printf("Fetching Marks %ld %d\n", static_cast<long>(e.mrk_offset), e.mrk_count);
    if (kept)
        unit.markers = std::make_unique<Marklist>(kept->markers);
    else if (mrk_held)
        unit.markers = std::make_unique<Marklist>(mrk_bytes.data(), mrk_bytes.size(), e.mrk_offset, e.mrk_count);
    else
        unit.markers = std::make_unique<Marklist>(mrk_file, e.mrk_offset, e.mrk_count);
    if (debug_level > 1) log_printf("Returning from get_unit_info\n");
    return true;
}

// The cached path returns the cached lists themselves without a copy; the other returns loose,
// which the next such call overwrites. entry is reset when no lists can be had.
const Unitlists* Inventory::get_unit_lists(const char* name, char kind, Unitindexentry& entry) {
    Unitdata unit;
    entry = lookup(name, kind, unit);
    if (!unit.found()) return nullptr;
    if (pm_file && mrk_file && pm_held && mrk_held) {
        if (debug_level > 1) log_printf("Fetching Pitchmarks %ld %d\n", static_cast<long>(entry.pm_offset), entry.pm_count);
        const Unitlists* kept = lists_of(entry);
        if (debug_level > 1) {
            log_printf("Fetching Marks %ld %d\n", static_cast<long>(entry.mrk_offset), entry.mrk_count);
            log_printf("Returning from get_unit_info\n");
        }
        return kept;
    }
    // Lists read from the files themselves.
    if (!fetch_lists(entry, unit)) {
        missing_file("Inventory_get_unit_info", "pmfile or markerfile not open");
        entry = Unitindexentry();
        return nullptr;
    }
    loose.periods = unit.periods->elements();
    loose.markers = unit.markers->elements();
    return &loose;
}

// Pitch marks and markers only; no signal is made.
Unitdata Inventory::get_unit_info(const char* name, char kind) {
    Unitdata unit;
    Unitindexentry e = lookup(name, kind, unit);
    if (!unit.found()) return unit;
    if (!fetch_lists(e, unit)) return missing_file("Inventory_get_unit_info", "pmfile or markerfile not open");
    return unit;
}

// The signal only: frames for format 2, otherwise a time signal coded as the opened file is.
Unitdata Inventory::get_unit_signal(const char* name, char kind) {
    Unitdata unit;
    Unitindexentry e = lookup(name, kind, unit);
    if (!unit.found()) return unit;
    if (!signal_file) return missing_file("Inventory_get_unit_signal", "tsfile not open");
    if (info.format == 2)
        unit.relp_signal = std::make_unique<Relpsignal>(signal_file, e.signal_offset, e.signal_length, directory);
    else
        unit.time_signal = std::make_unique<Timesignal>(signal_file, e.signal_offset, e.signal_length, mulaw, signal_size);
    return unit;
}

// The signal file is tested before any lists are fetched, so a voice without one returns the
// not-found result without decoding; the signal made here is a time signal in every format.
Unitdata Inventory::get_unit(const char* name, char kind) {
    Unitdata unit;
    Unitindexentry e = lookup(name, kind, unit);
    if (!unit.found()) return unit;
    if (!signal_file) return missing_file("Inventory_get_unit", "tsfile not open");
    if (!fetch_lists(e, unit)) return missing_file("Inventory_get_unit", "pmfile or markerfile not open");
    unit.time_signal = std::make_unique<Timesignal>(signal_file, e.signal_offset, e.signal_length, mulaw, signal_size);
    return unit;
}
