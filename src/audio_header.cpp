#include "audio_header.h"

Audiokind audio_kind_of(const std::string& name) {
    Audiokind kind = kAudioBare;
    if (name.find(".wav") != std::string::npos) kind = kAudioWav;
    if (name.find(".au") != std::string::npos) kind = kAudioAu;
    if (name.find(".voc") != std::string::npos) kind = kAudioVoc;
    return kind;
}
int Audioheader::write_wav(FILE*, int, int) { return 0; }
int Audioheader::write_au(FILE*, int, int, int) { return 0; }
int Audioheader::write_voc(FILE*, int) { return 0; }
int Audioheader::fix_wav(FILE*) { return 0; }
int Audioheader::fix_au(FILE*) { return 0; }
int Audioheader::fix_voc(FILE*) { return 0; }
int Audioheader::write(Audiokind, FILE*, int, int, int) { return 0; }
int Audioheader::fix(Audiokind, FILE*) { return 0; }
