// Measures a rendering against the phoneme file it was made from, and
// against a second rendering of the same file.
//
//   kelvara-speech-compare PHO WAV [OTHER_WAV]
//
// One line each: length of the phoneme file and of the rendering (ms), the
// median F0 error on voiced frames (%), the sample steps that stand out
// (clicks); with OTHER_WAV the same for it and the mel-cepstral distance
// between the two (dB).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "speech_measure.h"
#include "wav.h"

namespace {

bool measure(const char* path, const std::vector<PhoSound>& pho, std::vector<int16_t>& samples, int& rate) {
    std::string error;
    if (!wav::read(path, samples, rate, error) || rate <= 0) {
        std::fprintf(stderr, "kelvara-speech-compare: %s: %s\n", path, error.empty() ? "no rate" : error.c_str());
        return false;
    }
    const double ms = 1000.0 * static_cast<double>(samples.size()) / rate;
    const double f0 = median_pitch_error(frame_pitch(samples, rate), pho);
    std::printf("%s: %.1f ms (phoneme file %.1f ms, %+.2f %%), F0 error %.2f %%, clicks %zu\n", path, ms, pho_ms(pho),
                100.0 * (ms - pho_ms(pho)) / pho_ms(pho), 100.0 * f0, sample_step_clicks(samples, rate, 2.0, 1000).size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: kelvara-speech-compare PHO WAV [OTHER_WAV]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "kelvara-speech-compare: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<PhoSound> pho = read_pho(std::string(std::istreambuf_iterator<char>(in), {}));
    if (pho.empty() || pho_ms(pho) <= 0) {
        std::fprintf(stderr, "kelvara-speech-compare: %s holds no sounds\n", argv[1]);
        return 1;
    }
    std::vector<int16_t> a, b;
    int rate_a = 0, rate_b = 0;
    if (!measure(argv[2], pho, a, rate_a)) return 1;
    if (argc == 4) {
        if (!measure(argv[3], pho, b, rate_b)) return 1;
        if (rate_a != rate_b) {
            std::fprintf(stderr, "kelvara-speech-compare: the two renderings differ in rate\n");
            return 1;
        }
        std::printf("mel-cepstral distance %.2f dB\n", mel_cepstral_distance(a, b, rate_a));
    }
    return 0;
}
