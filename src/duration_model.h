// Duration_Model: gives every sound of a sentence its duration in ms.
#pragma once

class Duration_Model {
public:
    Duration_Model(const char* voice, const char* inv_path, int word_timing);
    ~Duration_Model();
    Duration_Model(const Duration_Model&) = delete;
    Duration_Model& operator=(const Duration_Model&) = delete;

    bool loaded() const { return model_loaded; }

    float get_speechrate() const { return speech_rate; }
    // Values outside [0.5, 5] give 1.0.
    void set_speechrate(float rate);
    float get_duration_factor() const { return duration_factor; }
    void set_duration_factor(float f);
    float get_accent_weight() const { return accent_weight; }
    void set_accent_weight(float w);
    float get_lengthening_weight() const { return lengthening_weight; }
    void set_lengthening_weight(float w);

    // Word count in element 0, then the start times; a new array (new[])
    // when none is given.
    int* get_word_times(int* array);
    void reset_word_times();

private:
    bool model_loaded = false;
    int word_timing = 0;
    float speech_rate = 1.0f;
    float duration_factor = 1.0f;
    float accent_weight = 1.0f;
    float lengthening_weight = 1.0f;
    int word_count = 0;
};
