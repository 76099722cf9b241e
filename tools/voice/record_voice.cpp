// Records the units of a voice through mbrola.
// Usage: kelvara-record-voice MBROLA_VOICE PITCH_HZ UNIT_LIST OUTPUT_DIR
// UNIT_LIST holds one unit a line: its name and its kind letter. The result
// is the inventory writer's unit list OUTPUT_DIR/units.lst (name, kind,
// sample file, markers as name:position) and one 16-bit raw file a unit.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "mbrola_render.h"
#include "unit_recording.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s MBROLA_VOICE PITCH_HZ UNIT_LIST OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string voice = argv[1], list_path = argv[3], out_dir = argv[4];
    const int pitch = std::atoi(argv[2]);
    std::ifstream list(list_path);
    if (!list) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], list_path.c_str());
        return 1;
    }
    MbrolaRenderer renderer(voice);
    if (!renderer.ok()) {
        std::fprintf(stderr, "%s: cannot make a working directory\n", argv[0]);
        return 1;
    }
    std::ofstream index(out_dir + "/units.lst");
    std::string line;
    int made = 0, failed = 0, line_no = 0;
    while (std::getline(list, line)) {
        ++line_no;
        std::istringstream fields(line);
        std::string name, kind;
        if (!(fields >> name >> kind) || name[0] == '#') continue;
        const std::vector<UnitSound> sounds = unit_sounds(name, kind[0]);
        int lead = 0;
        std::vector<int16_t> rendering;
        std::string error;
        RecordedUnit unit;
        unit.name = name;
        unit.kind = kind[0];
        if (sounds.empty() || !renderer.render(unit_pho(sounds, pitch, lead), rendering, error) ||
            !cut_unit(rendering, 16, sounds, lead, unit)) {
            std::fprintf(stderr, "%s:%d: unit %s %s not recorded%s%s\n", list_path.c_str(), line_no, name.c_str(),
                         kind.c_str(), error.empty() ? "" : ": ", error.c_str());
            ++failed;
            continue;
        }
        const std::string file = "u" + std::to_string(made) + ".raw";
        std::ofstream raw(out_dir + "/" + file, std::ios::binary);
        for (int16_t s : unit.samples) {
            const char b[2] = {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
            raw.write(b, 2);
        }
        index << name << ' ' << unit.kind << ' ' << file;
        for (const RecordedMarker& m : unit.markers) index << ' ' << m.name << ':' << m.position;
        index << '\n';
        ++made;
    }
    std::fprintf(stderr, "%s: %d units recorded, %d failed\n", argv[0], made, failed);
    return failed && !made ? 1 : 0;
}
