// Intensity_Control: gives every sound of a sentence its intensity level.
#pragma once

class Intensity_Control {
public:
    Intensity_Control(const char* voice, const char* inv_path);
    ~Intensity_Control();
    Intensity_Control(const Intensity_Control&) = delete;
    Intensity_Control& operator=(const Intensity_Control&) = delete;

    bool loaded() const { return model_loaded; }

private:
    bool model_loaded = false;
};
