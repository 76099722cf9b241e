// NNProsody: prosody preparation, one feature record per syllable and boundary.
#pragma once

class NNProsody {
public:
    NNProsody(const char* voice, const char* inv_path);
    ~NNProsody();
    NNProsody(const NNProsody&) = delete;
    NNProsody& operator=(const NNProsody&) = delete;
};
