#include "inventory.h"

int inventory_signal_format = 1;

void inventory_error(const char*, const char*, int) {}
std::string inventory_path(const std::string& file_name, const std::string& directory) { return directory + file_name; }
int swap16(int v) { return static_cast<int16_t>(((v & 0xFF) << 8) | ((v >> 8) & 0xFF)); }
int swap32(int v) {
    uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int>((u >> 24) | ((u >> 8) & 0xFF00) | ((u << 8) & 0xFF0000) | (u << 24));
}
int16_t mulaw_expand(uint8_t) { return 0; }
int unit_hash(const char*, int) { return 0; }

Unitindexlist::Unitindexlist(const std::string&, Indexinfo&, const std::string&) { not_found.kind = kUnitNotFound; }
Unitindexlist::~Unitindexlist() = default;
int Unitindexlist::make_hash(const std::string&, const std::string&) { return -1; }
Unitindexentry Unitindexlist::get(const char*, char) const { return not_found; }
const Unitindexentry* Unitindexlist::find(const char*, char) const { return nullptr; }
int Unitindexlist::write(const std::string&) const { return 0; }
int Unitindexlist::reload(const std::string&, const std::string&) { return -1; }
int Unitindexlist::add_unit(const Unitindexentry&) { return -1; }
int Unitindexlist::delete_unit(const char*, char) { return -1; }
const Unitindexentry* Unitindexlist::slot_entry(int) const { return nullptr; }
int Unitindexlist::unit_count() const { return 0; }

Signal::Signal(FILE* f, int32_t off, int32_t n, int c) : coded(c), byte_offset(off), file(f), samples(n) {}
Signal::~Signal() = default;
Timesignal::Timesignal(FILE* f, int32_t off, int32_t n, int c) : Signal(f, c ? off / 2 : off, n, c) {}
std::vector<int16_t> Timesignal::get_signal(int, int) const { return {}; }
Relpsignal::Relpsignal(FILE* f, int32_t off, int32_t n, const std::string&) : Signal(f, off, n, 0) {}
std::vector<Relpframedata> Relpsignal::get_signal(int, int) const { return {}; }

Inventory::Inventory(const char*, const char* inv_path, int m) : directory(inv_path ? inv_path : ""), mulaw(m) {
    info.rate_khz = 16;
}
Inventory::~Inventory() = default;
Unitdata Inventory::get_unit_info(const char*, char) { return Unitdata(); }
Unitdata Inventory::get_unit_signal(const char*, char) { return Unitdata(); }
Unitdata Inventory::get_unit(const char*, char) { return Unitdata(); }
int Inventory::get_samplerate() const { return info.rate_khz; }
