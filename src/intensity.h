// Intensity_Control: gives every sound of a sentence its intensity level.
#pragma once

#include <string>
#include <vector>

class Soundlist;

class Intensity_Control {
public:
    Intensity_Control(const char* voice, const char* inv_path);
    ~Intensity_Control();
    Intensity_Control(const Intensity_Control&) = delete;
    Intensity_Control& operator=(const Intensity_Control&) = delete;

    bool loaded() const { return model_loaded; }
    int entry_count() const { return count; }

    // Sets every sound's level but the last; always 1.
    int compute(Soundlist& sounds);

private:
    bool model_loaded = false;
    std::vector<int> values;
    std::vector<std::string> names;
    int count = 0;
    float second_value = 0.0f;
};
