// A small unit inventory for the unit selection tests: an index of the
// named units ("name.kind"), written as an index file and opened through
// the inventory, which builds its hash file.
#pragma once

#include "inventory.h"
#include "inventory_files.h"
#include "sentence_lists.h"
#include "test_support.h"
#include "unit_selection.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Writes only an index file, with every offset and count zero, into its own temporary directory,
// and opens it as inventory "t". dir is declared before inventory, so the inventory is destroyed
// before the directory is removed.
class TestInventory {
public:
    explicit TestInventory(const std::vector<std::string>& units) {
        std::string index = index_header(16000);
        for (const std::string& u : units) {
            // "ta.a" splits into the name "ta" and the kind 'a'; rfind splits at the last dot, so
            // "a.b.c" gives the name "a.b" and the kind 'c'. Each unit needs a dot.
            const size_t dot = u.rfind('.');
            index += index_record(u.substr(0, dot), u[dot + 1], 0, 0, 0, 0, 0, 0);
        }
        dir.write("t.ind", index);
        inventory = std::make_unique<Inventory>("t", dir.path().c_str(), 0);
    }
    TestInventory(std::initializer_list<std::string> units) : TestInventory(std::vector<std::string>(units)) {}

    Inventory& get() { return *inventory; }
    UnitLookup lookup() const { return inventory_lookup(*inventory); }

private:
    TempDir dir;
    std::unique_ptr<Inventory> inventory;
};

// Sounds default to 80 ms with level and prominence 0.
struct TestSound {
    std::string name;
    int duration = 80;
    int level = 0;
    int prominence = 0;
};

// Appends one Soundinfo per entry, in order; other fields keep their Soundinfo defaults.
inline void fill_sounds(Soundlist& sounds, std::initializer_list<TestSound> list) {
    for (const TestSound& t : list) {
        Soundinfo s;
        s.name = t.name;
        s.duration = t.duration;
        s.level = t.level;
        s.prominence = t.prominence;
        sounds.append(s);
    }
}

inline Unitinfo unit(const std::string& name, char kind, const std::string& left, const std::string& right,
                     float length, int first) {
    Unitinfo u;
    u.name = name;
    u.kind = kind;
    u.left_border = left;
    u.right_border = right;
    u.length = length;
    u.first_sound = first;
    return u;
}
