// Inventory: the indexed unit inventory of a voice, for waveform synthesis.
#pragma once

class Inventory {
public:
    Inventory(const char* voice, const char* inv_path, int flags);
    ~Inventory();
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    int sample_rate_khz() const { return 16; }
};
