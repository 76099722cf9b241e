// A hand-made inventory of the units "ta" (kind a) and "at" (kind e), each
// 1000 samples with voiced pitch marks every 100 samples, for the
// concatenation and unit fetch tests, and "as" (kind e) and "sa" (kind a),
// alike but unvoiced through their s, and "ad" (kind e) and "da" (kind a)
// with a closure.
#pragma once

#include "inventory.h"
#include "inventory_files.h"
#include "test_support.h"

#include <memory>
#include <string>
#include <vector>

// Unit u's sample i.
inline int16_t small_sample(int u, int i) { return static_cast<int16_t>(u == 0 ? 1000 + i : -2000 - i); }

class SmallInventory : public TempDir {
public:
    SmallInventory() {
        const struct {
            const char* name;
            char kind;
            std::vector<std::pair<int, std::string>> marks;
        } units[] = {{"ta", 'a', {{0, "t"}, {300, "a"}, {400, "MARK1"}, {500, "s2x"}, {600, "_t2"}, {700, "VOICED"}}},
                     {"at", 'e', {{0, "a"}, {500, "t"}}},
                     {"as", 'e', {{0, "a"}, {500, "s"}}},
                     {"sa", 'a', {{0, "s"}, {300, "a"}}},
                     {"ad", 'e', {{0, "a"}, {400, "_d"}, {700, "d"}}},
                     {"da", 'a', {{0, "_d"}, {300, "d"}, {500, "a"}}}};
        // Where each unit's s is, unvoiced.
        const int s_from[] = {1000, 1000, 500, 0, 1000, 1000}, s_to[] = {0, 0, 1000, 300, 0, 0};
        std::string ind = index_header(16000), pm, mrk, ts;
        for (int u = 0; u < 6; ++u) {
            const size_t pm_at = pm.size(), mrk_at = mrk.size(), ts_at = ts.size();
            for (int p = 0; p <= 1000; p += 100) pm += pm_record(p, p >= s_from[u] && p < s_to[u] ? 1 : 2, 1000);
            for (const auto& m : units[u].marks) mrk += mrk_record(m.first, m.second);
            for (int i = 0; i < 1000; ++i) ts += le16(small_sample(u, i));
            ind += index_record(units[u].name, units[u].kind, static_cast<int>(ts_at), 1000, static_cast<int>(pm_at), 11,
                                static_cast<int>(mrk_at), static_cast<int>(units[u].marks.size()));
        }
        write("v.ind", ind);
        write("v.pm", pm);
        write("v.mrk", mrk);
        write("v.ts", ts);
        inventory = std::make_unique<Inventory>("v", path().c_str(), 0);
    }
    std::unique_ptr<Inventory> inventory;
};
