#include "duration_model.h"

#include "diag.h"

#include <string>

int singing_tempo = 112;

int note_duration(int tempo, int value) {
    if (tempo <= 0 || value <= 0) return 0;
    float beats = 4.0f / static_cast<float>(value);
    float beat_len = 60.0f / static_cast<float>(tempo);
    return static_cast<int>(beats * beat_len * 1000.0f);
}

Duration_Model::D_Soundlist::D_Soundlist() {
    end_element.name = "-";
    end_element.mu = -1.0f;
    end_element.sigma = -1.0f;
}
void Duration_Model::D_Soundlist::append(const D_Sound& s) {
    index.emplace(s.name, items.size());
    items.push_back(s);
}
D_Sound Duration_Model::D_Soundlist::find_sound(const char* name) const {
    auto it = index.find(name ? name : "");
    return it == index.end() ? end_element : items[it->second];
}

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
void Duration_Model::change_speechrate(float delta) {
    float r = speech_rate + delta;
    if (r >= 0.5f && r <= 5.0f) speech_rate = r;
}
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

int Duration_Model::reset_word_times() {
    word_count = 0;
    return 1;
}
int Duration_Model::word_at_time(int) const { return -1; }

int Duration_Model::compute(Syllablelist&, Soundlist&, Proslist*, int, PhonNet*, DBSyllist*) { return 1; }
float Duration_Model::elasticity(const std::vector<D_Sound>&, int, float) { return 0.0f; }
float Duration_Model::sum_of_durations(const std::vector<D_Sound>&, float) { return 0.0f; }
