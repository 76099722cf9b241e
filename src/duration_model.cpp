#include "duration_model.h"

#include "diag.h"

#include <string>

Duration_Model::Duration_Model(const char* voice, const char* inv_path, int timing) : word_timing(timing) {
    std::string path = std::string(inv_path ? inv_path : "") + (voice ? voice : "") + ".dur";
    FILE* f = counted_fopen(path.c_str(), "r");
    if (!f) {
        syndata_error("Duration_Model", "modelfile not found", 2);
        return;
    }
    model_loaded = true;
    counted_fclose(f);
}

Duration_Model::~Duration_Model() = default;

void Duration_Model::set_speechrate(float rate) { speech_rate = (rate < 0.5f || rate > 5.0f) ? 1.0f : rate; }
void Duration_Model::set_duration_factor(float f) { duration_factor = (f < 0.0f || f > 2.0f) ? 1.0f : f; }
void Duration_Model::set_accent_weight(float w) { accent_weight = (w < 0.0f || w > 25.0f) ? 1.0f : w; }
void Duration_Model::set_lengthening_weight(float w) {
    lengthening_weight = (w < 0.0f || w > 2.5f) ? 1.0f : w;
}

int* Duration_Model::get_word_times(int* array) {
    int n = word_timing ? word_count : 0;
    if (!array) array = new int[static_cast<size_t>(n) + 1];
    array[0] = n;
    reset_word_times();
    return array;
}

void Duration_Model::reset_word_times() { word_count = 0; }
