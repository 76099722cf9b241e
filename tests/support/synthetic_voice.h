// A voice directory for waveform tests: the build's voice models with a
// synthetic unit inventory under the voice's name.
#pragma once

#include "test_support.h"

#include <string>

class SyntheticVoice : public TempDir {
public:
    // Copies the shipped voice files and the synthetic inventory `source`
    // (built into KELVARA_SYNTHETIC_VOICES) as `voice`.
    explicit SyntheticVoice(const std::string& voice = "female", const std::string& source = "synta") {
        run_command("cp '" KELVARA_DATA_DIR "voices/'* '" + path() + "'");
        for (const char* suffix : {".ind", ".pm", ".mrk", ".ts", "ml.ts"}) {
            const std::string from = std::string(KELVARA_SYNTHETIC_VOICES) + source + suffix;
            if (file_exists(from)) run_command("cp '" + from + "' '" + file(voice + suffix) + "'");
        }
    }
};
