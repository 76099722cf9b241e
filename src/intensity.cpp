#include "intensity.h"

#include "diag.h"
#include "phonemes.h"
#include "sentence_lists.h"
#include "text_lines.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

Intensity_Control::Intensity_Control(const char* voice, const char* inv_path) {
    std::string path = std::string(inv_path ? inv_path : "") + (voice ? voice : "") + ".amp";
    FILE* f = counted_fopen(path.c_str(), "r");
    if (!f) {
        syndata_error("Intensity_Control", "modelfile not found", kErrorSetup);
        report_unusable_file(path, "missing or unreadable", true);
        return;
    }
    std::string line;
    int declared = 0;
    if (read_text_line(f, line)) declared = parse_decimal(line.c_str());
    if (read_text_line(f, line)) second_value = std::strtof(line.c_str(), nullptr);
    // The entries the file really holds, never more than it declares.
    while (static_cast<int>(values.size()) < declared && read_text_line(f, line)) {
        if (line.size() <= 4) break;
        size_t name_end = line.find_first_of(" \t\r\n");
        names.push_back(line.substr(0, name_end));
        // A level beyond any int (or no number) is data damage: bounded, not undefined.
        const double level = line.size() > 8 ? std::strtod(line.c_str() + 8, nullptr) : 0.0;
        values.push_back(level == level ? static_cast<int>(std::clamp(level, -1e6, 1e6)) : 0);
    }
    count = static_cast<int>(values.size());
    counted_fclose(f);
    model_loaded = true;
}

Intensity_Control::~Intensity_Control() = default;

int Intensity_Control::compute(Soundlist& sounds) {
    const int n = sounds.count();
    // The fall over the sentence, 4 * k / (n - 1) for the k-th sound, kept
    // as a running quotient and remainder: no division per sound.
    int fall = 0, rest = 0;
    for (int i = 1; i < n; ++i) {
        Soundinfo* s = sounds.get(i);
        if (std::string_view(s->name) == std::string_view(kPauseSymbol)) continue;
        if (count == 0) {
            s->level = 1;
        } else {
            s->level = -2 - (4 * (31 - s->level)) / 31 - fall;
        }
        for (rest += 4; rest >= n - 1; rest -= n - 1) ++fall;
    }
    return 1;
}
