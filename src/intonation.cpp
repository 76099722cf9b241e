#include "intonation.h"

#include "diag.h"

#include <algorithm>
#include <string>

namespace {
float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }
}  // namespace

Intonation_Model::Intonation_Model(const char* voice, const char* inv_path) {
    std::string path = std::string(inv_path ? inv_path : "") + (voice ? voice : "") + ".int";
    FILE* f = counted_fopen(path.c_str(), "r");
    if (!f) {
        syndata_error("Intonation_Model", "modelfile not found", 2);
        return;
    }
    model_loaded = true;
    counted_fclose(f);
}

Intonation_Model::~Intonation_Model() = default;

float octave_factor = 0.5f;

int Intonation_Model::compute(Syllablelist&, Soundlist&, int, Proslist*) { return 1; }
double Intonation_Model::f0_at(int, int) { return base_start; }
void Intonation_Model::print_parameters(FILE*, long) const {}
long Intonation_Model::read_parameters(FILE*) { return 0; }

int Intonation_Model::set_base_pitch(float hz) {
    float shift = hz - base_start;
    base_start = clampf(base_start + shift, 50, 400);
    base_end = clampf(base_end + shift, 50, 400);
    top_start = clampf(top_start + shift, 50, 500);
    top_end = clampf(top_end + shift, 50, 500);
    return 1;
}

int Intonation_Model::set_pitch_range(float hz) {
    float decl_top = top_start - top_end;
    top_start = clampf(base_start + hz, 50, 500);
    top_end = clampf(top_start - decl_top, 50, 500);
    return 1;
}

int Intonation_Model::set_declination(float hz) {
    top_end = clampf(top_start - hz, 50, 500);
    base_end = clampf(base_start - hz, 50, 400);
    return 1;
}
