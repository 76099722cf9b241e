// Measures a rendering against the phoneme file it was made from, and
// against a second rendering of the same file.
//
//   kelvara-speech-compare PHO WAV [OTHER_WAV]
//   kelvara-speech-compare --summary LIST
//
// One line each: length of the phoneme file and of the rendering (ms), the
// median F0 error on voiced frames (%), the sample steps that stand out
// (clicks); with OTHER_WAV the same for it and the mel-cepstral distance
// between the two (dB).
//
// --summary reads lines "PHO WAV REFERENCE_WAV" (a sentence each, the
// reference being mbrola's rendering of PHO) and prints the figures over all
// of them: length and F0 error, mel-cepstral distance overall and per sound
// class, periodicity of vowels (of both), joins whose periodicity breaks,
// level against the reference and sounds that stay silent. --frames prints
// the frame pairs of the distance instead, with the reference's sound.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "speech_measure.h"
#include "wav.h"

namespace {

bool read_rendering(const std::string& path, std::vector<int16_t>& samples, int& rate) {
    std::string error;
    if (!wav::read(path, samples, rate, error) || rate <= 0) {
        std::fprintf(stderr, "kelvara-speech-compare: %s: %s\n", path.c_str(), error.empty() ? "no rate" : error.c_str());
        return false;
    }
    return true;
}

bool read_pho_file(const std::string& path, std::vector<PhoSound>& pho) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "kelvara-speech-compare: cannot read %s\n", path.c_str());
        return false;
    }
    pho = read_pho(std::string(std::istreambuf_iterator<char>(in), {}));
    if (pho.empty() || pho_ms(pho) <= 0) {
        std::fprintf(stderr, "kelvara-speech-compare: %s holds no sounds\n", path.c_str());
        return false;
    }
    return true;
}

bool measure(const char* path, const std::vector<PhoSound>& pho, std::vector<int16_t>& samples, int& rate) {
    if (!read_rendering(path, samples, rate)) return false;
    const double ms = 1000.0 * static_cast<double>(samples.size()) / rate;
    const double f0 = median_pitch_error(frame_pitch(samples, rate), pho);
    std::printf("%s: %.1f ms (phoneme file %.1f ms, %+.2f %%), F0 error %.2f %%, clicks %zu\n", path, ms, pho_ms(pho),
                100.0 * (ms - pho_ms(pho)) / pho_ms(pho), 100.0 * f0, sample_step_clicks(samples, rate, 2.0, 1000).size());
    return true;
}

// Every frame pair of the distance, a line each: sentence, the two frames'
// times (ms), the reference's sound (index, name, where in it from 0 to 1)
// and the pair's distance, for finding where the distance comes from.
void print_frames(const std::string& name, const std::vector<PhoSound>& pho, const std::vector<int16_t>& ours,
                  const std::vector<int16_t>& theirs, int rate) {
    const double total = pho_ms(pho), khz = rate / 1000.0;
    const double scale = static_cast<double>(theirs.size()) / khz / total;
    for (const FramePair& p : mel_cepstral_path(ours, theirs, rate)) {
        double start = 0, end = 0;
        const double t = (10.0 * static_cast<double>(p.b) + 12.5) / scale;
        const long i = pho_sound_at(pho, t, start, end);
        std::printf("%s %zu %zu %ld %s %.2f %.2f\n", name.c_str(), 10 * p.a, 10 * p.b, i,
                    i < 0 ? "-" : pho[static_cast<size_t>(i)].name.c_str(), i < 0 ? 0.0 : (t - start) / (end - start),
                    p.db);
    }
}

int summary(const char* list_path, bool frames) {
    std::ifstream list(list_path);
    if (!list) {
        std::fprintf(stderr, "kelvara-speech-compare: cannot read %s\n", list_path);
        return 1;
    }
    VoiceComparison sum;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string pho_path, ours_path, theirs_path;
        if (!(fields >> pho_path >> ours_path >> theirs_path) || pho_path[0] == '#') continue;
        std::vector<PhoSound> pho;
        std::vector<int16_t> ours, theirs;
        int rate = 0, theirs_rate = 0;
        if (!read_pho_file(pho_path, pho) || !read_rendering(ours_path, ours, rate) ||
            !read_rendering(theirs_path, theirs, theirs_rate))
            return 1;
        if (rate != theirs_rate) {
            std::fprintf(stderr, "kelvara-speech-compare: %s and %s differ in rate\n", ours_path.c_str(),
                         theirs_path.c_str());
            return 1;
        }
        const size_t slash = pho_path.find_last_of('/');
        const std::string name = pho_path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (frames)
            print_frames(name, pho, ours, theirs, rate);
        else
            sum.add(name, pho, ours, theirs, rate);
    }
    if (frames) return 0;
    if (!sum.sentences) {
        std::fprintf(stderr, "kelvara-speech-compare: %s names no sentence\n", list_path);
        return 1;
    }
    std::fputs(sum.report().c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--summary") return summary(argv[2], false);
    if (argc == 3 && std::string(argv[1]) == "--frames") return summary(argv[2], true);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: kelvara-speech-compare PHO WAV [OTHER_WAV]\n"
                             "       kelvara-speech-compare --summary LIST\n"
                             "       kelvara-speech-compare --frames LIST\n");
        return 2;
    }
    std::vector<PhoSound> pho;
    if (!read_pho_file(argv[1], pho)) return 1;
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
