// Intonation_Model: the pitch contour of a sentence, sampled into its sounds.
#pragma once

class Intonation_Model {
public:
    Intonation_Model(const char* voice, const char* inv_path);
    ~Intonation_Model();
    Intonation_Model(const Intonation_Model&) = delete;
    Intonation_Model& operator=(const Intonation_Model&) = delete;

    bool loaded() const { return model_loaded; }

    float get_base_pitch() const { return base_start; }
    void set_base_pitch(float hz);
    float get_pitch_range() const { return top_start - base_start; }
    void set_pitch_range(float hz);
    float get_declination() const { return base_start - base_end; }
    void set_declination(float hz);

private:
    bool model_loaded = false;
    // Defined lines even without a model file.
    float top_start = 280.0f, top_end = 240.0f, base_start = 190.0f, base_end = 160.0f;
};
