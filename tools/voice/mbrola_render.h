// Rendering a phoneme file with the mbrola program, in a private working
// directory, without a shell between us and it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MbrolaRenderer {
public:
    // voice: the voice database file (e.g. /usr/share/mbrola/de1/de1).
    explicit MbrolaRenderer(std::string voice);
    ~MbrolaRenderer();
    MbrolaRenderer(const MbrolaRenderer&) = delete;
    MbrolaRenderer& operator=(const MbrolaRenderer&) = delete;

    bool ok() const { return !dir_.empty(); }
    // 16-bit samples at 16 kHz (the German voices' rate); false with `error`
    // set when mbrola fails or writes nothing.
    bool render(const std::string& pho, std::vector<int16_t>& samples, std::string& error);
    // The diphones that the last rendering lacked ("O-_"), from mbrola's
    // warnings; each was rendered as silence.
    const std::vector<std::string>& missing_diphones() const { return missing_; }

private:
    std::string voice_;
    std::string dir_;
    std::vector<std::string> missing_;
};
