// Records the units of a voice through mbrola.
// Usage: kelvara-record-voice [-l] [-f SOUND] MBROLA_VOICE PITCH_HZ UNIT_LIST OUTPUT_DIR
// -l records initial and prefix units that begin with a liquid after a
// schwa, as those with a nasal; -f SOUND records final units that begin
// with their vowel after SOUND (an MBROLA name). Both suit de2, whose
// liquids and vowels rise from silence unlike in running speech.
// UNIT_LIST holds one unit a line: its name and its kind letter. The result
// is the inventory writer's unit list OUTPUT_DIR/units.lst (name, kind,
// sample file, markers as name:position) and one 16-bit raw file a unit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "mbrola_render.h"
#include "unit_recording.h"

namespace {

// Sounds that the German voices join to most others, tried in this order as
// the context of an edge that the voice cannot join to silence.
const char* const kContexts[] = {"@", "a", "I", "n", "t", "s"};

struct Options {
    bool liquids = false;      // -l
    std::string final_before;  // -f
};

// Running speech reaches a unit's initial nasal from the sound before it,
// voiced from its first period; from the carrier's silence mbrola lets it
// rise through an unvoiced start, which breaks the join. Such a unit is
// recorded after a schwa, and so with -l an initial or prefix unit's
// liquid. With -f a final unit's vowel, whose first half is cut off,
// comes after a sound rather than rising from silence, so that its middle
// is reached as in running speech.
std::string voiced_lead(const std::vector<UnitSound>& sounds, char kind, const Options& options) {
    if (sounds.size() < 2) return "";
    if (std::strchr("mnN", sounds[0].symbol[0])) return "@";
    if (options.liquids && (kind == 'a' || kind == 'p') && std::strchr("lR", sounds[0].symbol[0])) return "@";
    if (!options.final_before.empty() && kind == 'e' && std::strchr("aeiouyEIOUY29@", sounds[0].symbol[0]))
        return options.final_before;
    return "";
}

// Renders a unit in its carrier. Where mbrola lacks the diphone between the
// silence and the unit's first or last sound (it renders it silent), again
// with a context sound at that edge, the first that the voice can join;
// pairs inside the unit that it lacks are bridged as in running text. The
// renderer's missing diphones are those of the rendering kept.
bool record(MbrolaRenderer& renderer, const std::vector<UnitSound>& sounds, char kind, const Options& options,
            double pitch, CarrierPho& pho, std::vector<int16_t>& rendering, std::string& error) {
    const std::string lead = voiced_lead(sounds, kind, options);
    pho = unit_pho(sounds, pitch, lead);
    if (!renderer.render(pho.text, rendering, error)) return false;
    if (renderer.missing_diphones().empty()) return true;
    const MissingEdges edges = missing_edges(sounds, renderer.missing_diphones(), lead);
    const bool first = edges.first, last = edges.last;
    std::vector<std::string> befores{lead}, afters{""};
    if (first) befores.assign(std::begin(kContexts), std::end(kContexts));
    if (last) afters.assign(std::begin(kContexts), std::end(kContexts));
    size_t fewest = renderer.missing_diphones().size();
    CarrierPho best = pho;
    for (const std::string& before : befores)
        for (const std::string& after : afters) {
            CarrierPho again = unit_pho(sounds, pitch, before, after, edges.inside);
            std::vector<int16_t> samples;
            if (!renderer.render(again.text, samples, error)) return false;
            const size_t missing = renderer.missing_diphones().size();
            if (missing == 0) {
                pho = again;
                rendering.swap(samples);
                return true;
            }
            if (missing < fewest) {
                fewest = missing;
                best = again;
            }
        }
    // Nothing joins it all: the rendering that lacks the fewest (without a
    // context when that lacks none), reported.
    pho = best;
    return renderer.render(pho.text, rendering, error);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1]; ++arg) {
        const std::string flag = argv[arg];
        if (flag == "-l") {
            options.liquids = true;
        } else if (flag == "-f" && arg + 1 < argc && argv[arg + 1][0] && argv[arg + 1][0] != '-') {
            options.final_before = argv[++arg];
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[arg]);
            arg = argc;
            break;
        }
    }
    if (argc - arg != 4) {
        std::fprintf(stderr, "usage: %s [-l] [-f SOUND] MBROLA_VOICE PITCH_HZ UNIT_LIST OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string voice = argv[arg], list_path = argv[arg + 2], out_dir = argv[arg + 3];
    const char* pitch_text = argv[arg + 1];
    char* pitch_end = nullptr;
    const double pitch = std::strtod(pitch_text, &pitch_end);
    if (pitch_end == pitch_text || *pitch_end || !(pitch >= 40 && pitch <= 1000)) {
        std::fprintf(stderr, "%s: the pitch %s is not a number of Hz from 40 to 1000\n", argv[0], pitch_text);
        return 2;
    }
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
    const std::string index_path = out_dir + "/units.lst";
    std::ofstream index(index_path);
    if (!index) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], index_path.c_str());
        return 1;
    }
    std::string line;
    int made = 0, failed = 0, line_no = 0, lacking = 0, in_context = 0;
    while (std::getline(list, line)) {
        ++line_no;
        std::istringstream fields(line);
        std::string name, kind;
        if (!(fields >> name >> kind) || name[0] == '#') continue;
        const std::vector<UnitSound> sounds = unit_sounds(name, kind[0]);
        std::vector<int16_t> rendering;
        std::string error;
        RecordedUnit unit;
        unit.name = name;
        unit.kind = kind[0];
        CarrierPho pho;
        const bool rendered = !sounds.empty() && record(renderer, sounds, kind[0], options, pitch, pho, rendering, error);
        if (!rendered || !cut_unit(rendering, 16, sounds, pho, unit, options.liquids ? "mnNlR" : "mnN")) {
            std::fprintf(stderr, "%s:%d: unit %s %s not recorded%s%s\n", list_path.c_str(), line_no, name.c_str(),
                         kind.c_str(), error.empty() ? "" : ": ", error.c_str());
            ++failed;
            continue;
        }
        if (!renderer.missing_diphones().empty()) {
            std::string which;
            for (const std::string& d : renderer.missing_diphones()) which += " " + d;
            std::fprintf(stderr, "%s:%d: unit %s %s lacks the diphones%s (silent in the recording)\n",
                         list_path.c_str(), line_no, name.c_str(), kind.c_str(), which.c_str());
            ++lacking;
        }
        if (pho.contexts) ++in_context;
        const std::string file = "u" + std::to_string(made) + ".raw";
        const std::string raw_path = out_dir + "/" + file;
        std::ofstream raw(raw_path, std::ios::binary);
        for (int16_t s : unit.samples) {
            const char b[2] = {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
            raw.write(b, 2);
        }
        raw.close();
        if (!raw) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], raw_path.c_str());
            return 1;
        }
        index << name << ' ' << unit.kind << ' ' << file;
        for (const RecordedMarker& m : unit.markers) index << ' ' << m.name << ':' << m.position;
        index << '\n';
        ++made;
    }
    index.close();
    if (!index) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], index_path.c_str());
        return 1;
    }
    std::fprintf(stderr, "%s: %d units recorded (%d in a context), %d lacking a diphone, %d failed\n", argv[0], made,
                 in_context, lacking, failed);
    return failed && !made ? 1 : 0;
}
