// Generates the signals of a small synthetic voice: pulse trains (voiced
// stretches with known glottal pulses), noise and silence, one WAV file per
// unit, the unit list for inventory_writer and a truth file with each unit's
// pulse positions. No recorded speech goes into it.
//   synthetic_voice directory/ voice rate
// Truth lines: "name kind samples pulse..." (pulse positions in samples).
#include "wav.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum class Part { pulses, noise, silence };

struct Piece {
    Part part;
    int ms;
    int f0 = 0;  // Hz, for pulses
    const char* marker;
};

struct UnitPlan {
    const char* name;
    char kind;
    std::vector<Piece> pieces;
};

const UnitPlan kUnits[] = {
    {"ha", 'a', {{Part::noise, 60, 0, "h"}, {Part::pulses, 120, 120, "a"}}},
    {"aUs", 'e', {{Part::pulses, 150, 125, "aU"}, {Part::noise, 80, 0, "s"}}},
    {"ma", 'a', {{Part::pulses, 80, 100, "m"}, {Part::pulses, 120, 100, "a"}}},
    {"as", 's', {{Part::noise, 100, 0, "s"}}},
    {"=n", 'l', {{Part::pulses, 100, 140, "=n"}}},
    {"PAU", 'P', {{Part::silence, 100, 0, "PAU"}}},
};

uint32_t noise_state = 12345;
int noise() {
    noise_state = noise_state * 1103515245u + 12345u;
    return static_cast<int>((noise_state >> 16) % 6001) - 3000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: synthetic_voice directory/ voice rate\n");
        return 2;
    }
    const std::string dir = argv[1], voice = argv[2];
    const int rate = std::atoi(argv[3]);
    if (rate < 8000 || rate > 48000) {
        std::fprintf(stderr, "synthetic_voice: rate %d outside 8000 to 48000\n", rate);
        return 2;
    }
    std::string units, truth;
    for (const UnitPlan& plan : kUnits) {
        std::vector<int16_t> x;
        std::vector<size_t> pulses;
        std::string line = std::string(plan.name) + " " + plan.kind + " " + voice + "-" + std::to_string(&plan - kUnits) + ".wav";
        for (const Piece& p : plan.pieces) {
            size_t start = x.size(), n = static_cast<size_t>(p.ms) * static_cast<size_t>(rate) / 1000;
            line += " " + std::string(p.marker) + ":" + std::to_string(start);
            x.resize(start + n, 0);
            if (p.part == Part::noise)
                for (size_t i = start; i < start + n; ++i) x[i] = static_cast<int16_t>(noise());
            if (p.part != Part::pulses) continue;
            // Each pulse rings as a damped 700 Hz resonance, strongest at its onset.
            const double period = static_cast<double>(rate) / p.f0;
            const double decay = period / 8;
            for (double at = start + period / 2; at < static_cast<double>(start + n); at += period) {
                size_t k = static_cast<size_t>(at);
                pulses.push_back(k);
                for (size_t i = k; i < start + n && i < k + static_cast<size_t>(period); ++i) {
                    double t = static_cast<double>(i - k);
                    x[i] = static_cast<int16_t>(x[i] + 12000 * std::exp(-t / decay) * std::cos(2 * M_PI * 700 * t / rate));
                }
            }
        }
        const std::string wav_name = voice + "-" + std::to_string(&plan - kUnits) + ".wav";
        if (!wav::write(dir + wav_name, x, rate)) {
            std::fprintf(stderr, "synthetic_voice: cannot write %s%s\n", dir.c_str(), wav_name.c_str());
            return 1;
        }
        units += line + "\n";
        truth += std::string(plan.name) + " " + plan.kind + " " + std::to_string(x.size());
        for (size_t p : pulses) truth += " " + std::to_string(p);
        truth += "\n";
    }
    for (const auto& [name, text] : {std::pair<std::string, std::string>{voice + ".units", units},
                                     std::pair<std::string, std::string>{voice + ".truth", truth}}) {
        FILE* f = std::fopen((dir + name).c_str(), "w");
        if (!f || std::fputs(text.c_str(), f) < 0 || std::fclose(f) != 0) {
            std::fprintf(stderr, "synthetic_voice: cannot write %s%s\n", dir.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
