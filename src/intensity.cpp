#include "intensity.h"

#include "diag.h"

#include <string>

Intensity_Control::Intensity_Control(const char* voice, const char* inv_path) {
    std::string path = std::string(inv_path ? inv_path : "") + (voice ? voice : "") + ".amp";
    FILE* f = counted_fopen(path.c_str(), "r");
    if (!f) {
        syndata_error("Intensity_Control", "modelfile not found", 2);
        return;
    }
    model_loaded = true;
    counted_fclose(f);
}

Intensity_Control::~Intensity_Control() = default;

int Intensity_Control::compute(Soundlist&) { return 1; }
