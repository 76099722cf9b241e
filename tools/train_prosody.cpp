// Trains the duration networks, the two regression trees, the duration
// decision tree and the prominence decision tree from the engine's own
// feature vectors over German text, and writes them as the engine reads them.
//
//   kelvara-train-prosody -p BUILD_DATA -o DATA_OUT -s SRC_OUT [-n SENTENCES] TEXT...
//
// BUILD_DATA is a built data directory (lexicons, rules, voices); DATA_OUT
// receives vokal.par, kons.par, phonnet.net, vokale.tsr and kons.tsr; SRC_OUT
// receives duration_tree_table.cpp and prominence_tree_table.cpp. A TEXT is
// UTF-8 or ISO-8859-1 prose (fortune files: entries between "%" lines), or a
// lexicon source (*.lex), whose words are read in carrier sentences. Every
// tenth sentence is held out; the errors on it go to standard output.
//
// The duration targets are the statistics model's durations (method 0) over
// the prosody trees, the prominence targets the word module's prominences:
// the models learn the engine's own rules, not natural speech timing.
#include "diag.h"
#include "duration_model.h"
#include "lexem.h"
#include "lexicon.h"
#include "morvent.h"
#include "mposttra.h"
#include "nnprosody.h"
#include "phonnet.h"
#include "sentence_lists.h"
#include "tree.h"
#include "tsr.h"
#include "wagonprom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------- random numbers

// A fixed generator, so every run gives the same models.
struct Rng {
    // The whole generator state; seeding it with a constant makes every draw, and so every trained
    // weight, repeat from run to run over the same corpus.
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    // Each call advances the 64-bit state by one multiply-and-add, wrapping modulo 2^64, and
    // returns the state's upper 31 bits (shift by 33) rather than its low bits.
    uint32_t next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(s >> 33);
    }
    // Keeps the low 24 bits of next() and divides by 2^24, so the result lies in [0, 1) and every
    // value is exact in a float; for example 0x800000 gives 0.5.
    float uniform() { return static_cast<float>(next() & 0xFFFFFF) / 16777216.0f; }
    template <class T>
    void shuffle(std::vector<T>& v) {
        // Shuffles from the back: position i-1 swaps with an index drawn from 0 to i-1, so each
        // element can land anywhere, including where it already was.
        for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[next() % i]);
    }
};

// ---------------------------------------------------------------- corpus

std::string to_latin1(const std::string& in) {
    // Converts UTF-8 to ISO-8859-1 byte by byte: ASCII passes unchanged, two-byte sequences that
    // decode into the upper Latin-1 half are kept, and everything else is dropped.
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && i + 1 < in.size()) {
            // Decodes a two-byte sequence; for example C3 A4 gives (0x03 << 6) | 0x24 = 0xE4,
            // which is kept, while a result from 0x80 to 0x9F is dropped.
            const unsigned v = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
            ++i;
            if (v >= 0xA0 && v <= 0xFF) out.push_back(static_cast<char>(v));
        } else if ((c & 0xF0) == 0xE0) {
            // Three- and four-byte sequences have no ISO-8859-1 form and are skipped whole; stray
            // continuation bytes and a lead byte at the very end match no branch and vanish too.
            i += 2;
        } else if ((c & 0xF8) == 0xF0) {
            i += 3;
        }
    }
    return out;
}

// Treats the whole text as UTF-8 as soon as one byte from 0xC0 to 0xDF is followed by a
// continuation byte; one such pair anywhere sends the entire file through to_latin1.
bool is_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xE0) == 0xC0 && i + 1 < s.size() &&
            (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
            return true;
    return false;
}

// Prose: paragraphs (fortune entries) with their lines joined.
std::vector<std::string> read_prose(const std::string& path) {
    // Reads the file as raw bytes; a file that cannot be opened gives an empty string and so no
    // paragraphs.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    if (is_utf8(all)) all = to_latin1(all);
    std::vector<std::string> paragraphs;
    std::string line, cur;
    std::istringstream lines(all);
    while (std::getline(lines, line)) {
        // A "%" line or an empty line closes the current paragraph; runs of them add no empty
        // paragraphs because cur is checked first.
        if (line == "%" || line.empty()) {
            if (!cur.empty()) paragraphs.push_back(cur);
            cur.clear();
            continue;
        }
        // Attributions and source lines are not prose.
        if (line.find("-- ") != std::string::npos && line.find("-- ") < 12) continue;
        // The lines of one paragraph are joined with single spaces, so a paragraph is one string
        // however many lines it spans.
        if (!cur.empty()) cur.push_back(' ');
        cur += line;
    }
    // The last paragraph needs no closing line to be kept.
    if (!cur.empty()) paragraphs.push_back(cur);
    return paragraphs;
}

// Lexicon words in carrier sentences: every seventh noun, verb and adjective.
std::vector<std::string> read_lexicon(const std::string& path) {
    // Each usable line is WORD, a tab, then a tag of which only the first three characters are
    // compared; comment lines and lines without a tab are not counted.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::vector<std::string> nouns, verbs, adjectives;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string word = line.substr(0, tab), tag = line.substr(tab + 1, 3);
        // n counts every usable line whatever its tag, and only the 7th, 14th, 21st and so on are
        // kept, so the three word classes share one count.
        if (++n % 7) continue;
        if (tag == "NOM") nouns.push_back(word);
        // A verb is kept only when it is longer than three characters and ends in "en", so it can
        // follow "wollen" in its carrier sentence; "gehen" passes, "tun" does not.
        if (tag == "VRB" && word.size() > 3 && word.compare(word.size() - 2, 2, "en") == 0) verbs.push_back(word);
        if (tag == "QPV") adjectives.push_back(word);
    }
    std::vector<std::string> out;
    // Nouns are used in pairs, two per sentence; with an odd count the last noun is left out.
    // Every carrier sentence ends in a full stop, which collect takes as a sentence end.
    for (size_t i = 0; i + 1 < nouns.size(); i += 2)
        out.push_back("Das Wort " + nouns[i] + " steht hier neben " + nouns[i + 1] + ".");
    for (size_t i = 0; i < verbs.size(); ++i) out.push_back("Wir wollen heute " + verbs[i] + ", weil es gut ist.");
    for (size_t i = 0; i < adjectives.size(); ++i) out.push_back("Das war wirklich sehr " + adjectives[i] + ".");
    return out;
}

// ---------------------------------------------------------------- samples

struct SoundSample {
    // The sound's feature values, clamped to ±30000 in sentence() so they fit an int16_t.
    int16_t value[kNetVariableCount];
    uint8_t name;  // index into the sound names
    // Nonzero for a vowel; the vowel and consonant sets, variable ranges and networks are all
    // split on this flag.
    uint8_t vowel;
    // The syllable's sound count, capped at 255 when the sample is stored.
    uint8_t syllable_sounds;
    // Set for every sound of a held-out sentence; such sounds are left out of variable ranges and
    // training and only feed the error report.
    bool held_out;
    float ms;  // the statistics model's duration
};

struct ProminenceSample {
    // The feature texts captured for one syllable, as the prominence tree's questions read them by
    // slot.
    std::array<std::string, 13> text;
    // The prominence the word module gave the syllable before the capturing pass, in the units the
    // tree's leaves use.
    float target;
    bool held_out;
};

// Holds everything collect gathers; names and name_index map sound names to byte indices both
// ways, and each stored sample refers to its name by that index.
struct Corpus {
    std::vector<std::string> names;
    std::map<std::string, uint8_t> name_index;
    std::vector<SoundSample> sounds;
    std::vector<ProminenceSample> prominences;
    // sentences counts only sentences that reached the end of sentence(); held_out_sentences
    // counts the held-out part of them.
    int sentences = 0, held_out_sentences = 0;
};

// Filled by capture_tree during one cart_prominence pass and cleared before the next, so indices
// into it are per sentence.
std::vector<ProminenceFeatures> captured;

// Stands in for a trained tree: it stores the features and returns 1000000 plus their index, the
// first call giving 1000000, a marker that sentence() reads back from the syllables' prominence to
// pair each syllable with its features.
float capture_tree(const ProminenceFeatures& f) {
    captured.push_back(f);
    return 1000000.0f + static_cast<float>(captured.size() - 1);
}

// Rebuilds the network inputs of a stored sample at rate 1.0, so the written models can be run on
// stored samples without the engine.
SoundInputs inputs_of(const Corpus& c, const SoundSample& s) {
    SoundInputs in;
    for (int i = 0; i < kNetVariableCount; ++i) in.value[static_cast<size_t>(i)] = s.value[i];
    in.name = c.names[s.name];
    in.vowel = s.vowel;
    in.syllable_sounds = s.syllable_sounds;
    in.rate = 1.0f;
    return in;
}

// One sentence as the driver takes it from the word module to the duration model.
void sentence(Morvent& m, Syllablelist& syl, Corpus& c, bool held_out) {
    // Saves each syllable's prominence (the list is 1-based) before the capturing pass overwrites
    // it.
    std::vector<int> before;
    for (int i = 1; i <= syl.count(); ++i) before.push_back(syl.at(i)->prominence);
    captured.clear();
    syl.cart_prominence(capture_tree);
    for (int i = 1; i <= syl.count(); ++i) {
        Syllableinfo* e = syl.at(i);
        // Only syllables whose prominence came back as a marker get a sample; the bound check
        // drops a marker that points past this pass's captures.
        if (e->prominence >= 1000000) {
            const size_t k = static_cast<size_t>(e->prominence - 1000000);
            if (k < captured.size()) {
                // The target is the saved prominence, so the tree learns to give the value the
                // word module already gave.
                ProminenceSample p{captured[k].text, static_cast<float>(before[static_cast<size_t>(i - 1)]), held_out};
                c.prominences.push_back(p);
            }
        }
        // Every syllable gets its saved prominence back, so the duration pass below runs on the
        // prominences the word module set, not on markers.
        e->prominence = before[static_cast<size_t>(i - 1)];
    }
    // A sentence that fails check_sentence or yields no sounds is not counted and gives no sound
    // samples, though its prominence samples above are already stored.
    if (syl.check_sentence() == 0) return;
    syl.pause_commands();
    m.SetReductionLevel(syl.reduction(m.Reduction()));
    syl.intonation_features();
    Soundlist sounds;
    if (syl.make_soundlist(sounds) <= 0) return;
    NNProsody* prep = m.Prosody();
    prep->compute(syl, sounds);
    DBSyllist* features = prep->get_dbsyllist();
    auto pros = std::make_unique<Proslist>();
    // Without a prosody tree, or when its evaluation returns 0, a null Proslist goes to the
    // duration model.
    if (!m.ProsodyTree() || m.ProsodyTree()->evaluate(*features, *pros) == 0) pros.reset();
    // Method 0 writes each sound's duration into the sound list, read below as the training
    // target.
    m.DurationModel()->compute(syl, sounds, pros.get(), 0, nullptr, features);
    for_each_sound(syl, sounds, *features, 1.0f, [&](const SoundInputs& s) {
        SoundSample x{};
        for (int i = 0; i < kNetVariableCount; ++i)
            x.value[i] = static_cast<int16_t>(std::max(-30000, std::min(30000, s.value[static_cast<size_t>(i)])));
        auto it = c.name_index.find(s.name);
        if (it == c.name_index.end()) {
            // Once 255 names exist, a sound with a new name is dropped, so every index fits a
            // uint8_t.
            if (c.names.size() >= 255) return;
            it = c.name_index.emplace(s.name, static_cast<uint8_t>(c.names.size())).first;
            c.names.push_back(s.name);
        }
        x.name = it->second;
        x.vowel = static_cast<uint8_t>(s.vowel);
        x.syllable_sounds = static_cast<uint8_t>(std::min(255, s.syllable_sounds));
        x.held_out = held_out;
        // The target is the duration method 0 stored for this sound, in ms.
        x.ms = static_cast<float>(sounds.get(s.sound_index)->duration);
        c.sounds.push_back(x);
    });
    // Clears the per-sentence state of the prosody step before the next sentence.
    prep->clear();
    ++c.sentences;
    if (held_out) ++c.held_out_sentences;
}

void collect(Morvent& m, const std::vector<std::string>& texts, Corpus& c, int limit) {
    // Two temporary files under the engine's temporary prefix, rewritten for each batch and
    // removed at the end.
    const std::string text_name = m.TempPrefix() + "train.txt", token_name = m.TempPrefix() + "train.tok";
    int counter = 0;
    // Texts go to the normalizer in batches of 200; the sentence limit is checked only between
    // batches, so a run can pass it by up to one batch's sentences.
    for (size_t start = 0; start < texts.size() && (limit <= 0 || c.sentences < limit); start += 200) {
        {
            FILE* f = std::fopen(text_name.c_str(), "wb");
            if (!f) {
                std::perror(text_name.c_str());
                std::exit(1);
            }
            // Writes each text of the batch followed by an empty line.
            for (size_t i = start; i < texts.size() && i < start + 200; ++i) std::fprintf(f, "%s\n\n", texts[i].c_str());
            std::fclose(f);
        }
        m.Normalize(text_name.c_str(), token_name.c_str());
        FILE* tokens = std::fopen(token_name.c_str(), "r");
        // A batch whose token file cannot be opened adds nothing and the loop goes on with the
        // next batch.
        if (!tokens) continue;
        TLexem lexeme;
        for (;;) {
            std::vector<std::string> lines;
            // n counts the lexemes of the sentence being gathered, w its word forms.
            int n = 0, w = 0;
            while (!std::feof(tokens)) {
                fread_lexem(tokens, lexeme);
                const TLexemType type = lexeme.Type();
                // Until the first lexeme is taken, anything but a word form or a command is
                // dropped, so a sentence never starts with leftover punctuation.
                if (n == 0 && type != wordform && type != command) continue;
                if (type != empty) {
                    m.Lexicon()->transcribe(lexeme, 1);
                    ++n;
                    if (lexeme.Type() == wordform) ++w;
                    put_lexem(lines, n, lexeme);
                }
                // A full stop, exclamation or question mark ends the sentence; it is stored as the
                // sentence's last lexeme.
                if (type == fullstop || type == exclamation || type == question) break;
            }
            // A pass that gathers no lexeme means the token file is used up.
            if (n == 0) break;
            // A sentence needs at least two lexemes, one of them a word form, to reach the word
            // module.
            if (n >= 2 && w > 0) {
                Syllablelist syl;
                word_module(lines, syl, nullptr);
                // Only sentences of more than two syllables are passed on; counter advances only
                // for them, so the 10th, 20th, 30th of these are held out.
                if (syl.count() > 2) sentence(m, syl, c, ++counter % 10 == 0);
            }
            if (std::feof(tokens)) break;
        }
        std::fclose(tokens);
        // Progress goes to standard error, overwriting one line; results go to standard output.
        std::fprintf(stderr, "\r%d sentences, %zu sounds", c.sentences, c.sounds.size());
    }
    std::fprintf(stderr, "\n");
    unlink(text_name.c_str());
    unlink(token_name.c_str());
}

// ---------------------------------------------------------------- variable lists

// The variables each list leaves out: those that are constant for its sounds.
const char* const kVowelOmits[] = {"B_ONC", "SH_SL", "KONS_ART"};
// Each name must match an entry of net_variable_names to take effect; variables() compares by
// string.
const char* const kConsonantOmits[] = {"GERUNDET", "HOCHTIEF", "LANGKURZ", "OF_GE", "VOR_HIN", "PL_VO_HI"};

// Builds one class's input list: every net variable not on the class's omit list, in variable
// order, with its range over that class's training sounds.
std::vector<NetVariable> variables(const Corpus& c, bool vowel) {
    std::vector<NetVariable> out;
    for (int v = 0; v < kNetVariableCount; ++v) {
        bool omit = false;
        if (vowel) {
            for (const char* o : kVowelOmits) omit |= std::strcmp(o, net_variable_names[v]) == 0;
        } else {
            for (const char* o : kConsonantOmits) omit |= std::strcmp(o, net_variable_names[v]) == 0;
        }
        if (omit) continue;
        NetVariable x;
        x.number = v;
        // The start values are reversed so the first sample sets both ends; a class with no
        // training sound keeps lo > hi and gets the range (0, 0).
        int lo = 1 << 30, hi = -(1 << 30);
        for (const SoundSample& s : c.sounds)
            if (!s.held_out && (s.vowel != 0) == vowel) {
                lo = std::min(lo, static_cast<int>(s.value[v]));
                hi = std::max(hi, static_cast<int>(s.value[v]));
            }
        x.min = static_cast<float>(lo > hi ? 0 : lo);
        x.max = static_cast<float>(lo > hi ? 0 : hi);
        out.push_back(x);
    }
    return out;
}

// Writes a variable list; the vowel list also carries the output range, while the consonant list,
// called with nullptr, has no output line.
void write_list(const std::string& path, const std::vector<NetVariable>& in, const NetVariable* out, const char* what) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fprintf(f, "Input variables of the %s duration networks and regression tree, in network order,\n", what);
    std::fprintf(f, "each NAME (min,max); written by kelvara-train-prosody.\n");
    std::fprintf(f, "Eingabeparameter: ");
    // One "NAME (min,max)" entry per input, in network order, so the list's order fixes the
    // network's input order.
    for (const NetVariable& v : in) std::fprintf(f, "%s (%g,%g) ", net_variable_names[v.number], v.min, v.max);
    std::fprintf(f, "\n");
    if (out) std::fprintf(f, "Ausgabeparameter: %s (%g,%g)\n", net_output_names[0], out->min, out->max);
    std::fclose(f);
}

// ---------------------------------------------------------------- networks

struct Trainer {
    // A network under training, with buffers for the hidden activations and deltas that every step
    // reuses.
    Network net;
    std::vector<float> h1, h2, d1, d2;
    void init(const std::string& name, int inputs, int a, int b, Rng& rng) {
        net.name = name;
        net.inputs = inputs;
        net.hidden1 = a;
        net.hidden2 = b;
        // Each unit gets a row of sources + 1 weights, bias first, drawn uniformly from
        // ±1/sqrt(sources); 25 sources give ±0.2.
        auto fill = [&](std::vector<float>& w, int units, int sources) {
            w.resize(static_cast<size_t>(units) * (static_cast<size_t>(sources) + 1));
            const float r = 1.0f / std::sqrt(static_cast<float>(sources));
            for (float& x : w) x = (rng.uniform() * 2.0f - 1.0f) * r;
        };
        fill(net.layer1, a, inputs);
        fill(net.layer2, b, a);
        fill(net.layer3, 1, b);
    }
    float forward(const float* x) {
        // Sizes the hidden buffers so evaluate_network can leave each layer's activations there
        // for step() to use.
        h1.resize(static_cast<size_t>(net.hidden1));
        h2.resize(static_cast<size_t>(net.hidden2));
        return evaluate_network(net, x, h1.data(), h2.data());
    }
    // One stochastic gradient step on the squared error.
    void step(const float* x, float target, float rate) {
        const float y = forward(x);
        const int A = net.hidden1, B = net.hidden2, I = net.inputs;
        // The output error times y(1 - y), the derivative of a logistic output at y; the hidden
        // deltas below use the same form.
        const float g = (y - target) * y * (1.0f - y);
        d2.assign(static_cast<size_t>(B), 0.0f);
        d1.assign(static_cast<size_t>(A), 0.0f);
        float* w3 = net.layer3.data();
        // Layer 2's deltas are taken through layer 3's weights before those weights change;
        // updating first would send the error back through the new weights.
        for (int j = 0; j < B; ++j) d2[static_cast<size_t>(j)] = g * w3[j + 1] * h2[static_cast<size_t>(j)] * (1.0f - h2[static_cast<size_t>(j)]);
        w3[0] -= rate * g;
        for (int j = 0; j < B; ++j) w3[j + 1] -= rate * g * h2[static_cast<size_t>(j)];
        float* w2 = net.layer2.data();
        for (int j = 0; j < B; ++j) {
            float* row = w2 + static_cast<size_t>(j) * (static_cast<size_t>(A) + 1);
            const float dj = d2[static_cast<size_t>(j)];
            // Each row's old weights pass their share of the error to d1 before the same row is
            // updated.
            for (int k = 0; k < A; ++k) d1[static_cast<size_t>(k)] += dj * row[k + 1];
            row[0] -= rate * dj;
            for (int k = 0; k < A; ++k) row[k + 1] -= rate * dj * h1[static_cast<size_t>(k)];
        }
        float* w1 = net.layer1.data();
        for (int k = 0; k < A; ++k) {
            const float dk = d1[static_cast<size_t>(k)] * h1[static_cast<size_t>(k)] * (1.0f - h1[static_cast<size_t>(k)]);
            float* row = w1 + static_cast<size_t>(k) * (static_cast<size_t>(I) + 1);
            row[0] -= rate * dk;
            // x is the normalised input row, so layer 1's weight changes scale with the normalised
            // feature values.
            for (int i = 0; i < I; ++i) row[i + 1] -= rate * dk * x[i];
        }
    }
};

struct Set {
    std::vector<float> x;  // rows of `inputs` values
    std::vector<float> y;  // normalised targets
    // The unnormalised durations in ms, in the same order as y.
    std::vector<float> ms;
    int inputs = 0;
    size_t size() const { return y.size(); }
    // Rows are stored back to back, inputs values each, so row i starts at i * inputs.
    const float* row(size_t i) const { return x.data() + i * static_cast<size_t>(inputs); }
};

// Takes the samples of one class (vowel or consonant) and one side of the split (training or held
// out); a non-empty only also restricts them to that sound name.
Set make_set(const Corpus& c, const std::vector<NetVariable>& vars, const NetVariable& out, bool vowel, bool held_out,
             const std::string& only = "") {
    Set s;
    s.inputs = static_cast<int>(vars.size());
    for (const SoundSample& x : c.sounds) {
        if ((x.vowel != 0) != vowel || x.held_out != held_out) continue;
        if (!only.empty() && c.names[x.name] != only) continue;
        // Each input is normalised with its variable's training range, in list order, so the
        // columns match the written variable list.
        for (const NetVariable& v : vars) s.x.push_back(normalize(x.value[v.number], v.min, v.max));
        // The target is the duration rounded to whole ms, then normalised to the output range.
        s.y.push_back(normalize(static_cast<int>(std::lround(x.ms)), out.min, out.max));
        s.ms.push_back(x.ms);
    }
    return s;
}

// Runs epochs of single-sample steps over a new random order each time.
void train(Trainer& t, const Set& s, int epochs, float rate, Rng& rng, size_t cap) {
    std::vector<size_t> order(s.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int e = 0; e < epochs; ++e) {
        rng.shuffle(order);
        // Each epoch reshuffles the full index list and uses only its first cap entries, so a
        // large set sees a different random subset every epoch.
        const size_t n = std::min(cap, order.size());
        // The rate decays with the epoch: with rate 0.5 it is 0.5 in epoch 0, 0.333 in epoch 1 and
        // 0.111 in epoch 7.
        const float r = rate / (1.0f + 0.5f * static_cast<float>(e));
        for (size_t i = 0; i < n; ++i) t.step(s.row(order[i]), s.y[order[i]], r);
    }
}

// Writes one network as a header line and then one line of bias and weights per unit, layer by
// layer, matching the layout init() builds.
void write_network(FILE* f, const Network& n) {
    std::fprintf(f, "network %s %d %d %d 1\n", n.name.c_str(), n.inputs, n.hidden1, n.hidden2);
    auto rows = [&](const std::vector<float>& w, int units, int sources) {
        for (int u = 0; u < units; ++u) {
            for (int k = 0; k <= sources; ++k)
                std::fprintf(f, k ? " %.6g" : "%.6g", w[static_cast<size_t>(u) * (static_cast<size_t>(sources) + 1) + static_cast<size_t>(k)]);
            std::fprintf(f, "\n");
        }
    };
    rows(n.layer1, n.hidden1, n.inputs);
    rows(n.layer2, n.hidden2, n.hidden1);
    rows(n.layer3, 1, n.hidden2);
}

// ---------------------------------------------------------------- regression tree

bool solve(std::vector<double>& a, std::vector<double>& b, int n) {
    // Gauss–Jordan elimination on the row-major n × n matrix a with right side b, both changed in
    // place; on success b holds the solution.
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[static_cast<size_t>(r * n + c)]) > std::fabs(a[static_cast<size_t>(p * n + c)])) p = r;
        // A pivot below 1e-12 counts as singular; the function returns false with a and b partly
        // reduced.
        if (std::fabs(a[static_cast<size_t>(p * n + c)]) < 1e-12) return false;
        for (int k = 0; k < n; ++k) std::swap(a[static_cast<size_t>(c * n + k)], a[static_cast<size_t>(p * n + k)]);
        std::swap(b[static_cast<size_t>(c)], b[static_cast<size_t>(p)]);
        // Column c is cleared in every other row, above and below, so a ends up diagonal; columns
        // before c are already zero, so k starts at c.
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[static_cast<size_t>(r * n + c)] / a[static_cast<size_t>(c * n + c)];
            for (int k = c; k < n; ++k) a[static_cast<size_t>(r * n + k)] -= f * a[static_cast<size_t>(c * n + k)];
            b[static_cast<size_t>(r)] -= f * b[static_cast<size_t>(c)];
        }
    }
    for (int c = 0; c < n; ++c) b[static_cast<size_t>(c)] /= a[static_cast<size_t>(c * n + c)];
    return true;
}

// Ridge regression of y on the rows: constant first, then one weight per input.
std::vector<float> regression(const Set& s, const std::vector<size_t>& idx) {
    // One coefficient more than the inputs, for the constant term.
    const int n = s.inputs + 1;
    std::vector<double> a(static_cast<size_t>(n * n), 0.0), b(static_cast<size_t>(n), 0.0);
    for (size_t i : idx) {
        const float* r = s.row(i);
        double x[kMaxNetInputs + 1];
        x[0] = 1.0;
        for (int k = 0; k < s.inputs; ++k) x[k + 1] = r[k];
        // Adds the row's outer product to X^T X and its target times the row to X^T y.
        for (int p = 0; p < n; ++p) {
            b[static_cast<size_t>(p)] += x[p] * s.y[i];
            for (int q = 0; q < n; ++q) a[static_cast<size_t>(p * n + q)] += x[p] * x[q];
        }
    }
    // The penalty grows with the sample count, 2.0 for 1000 samples and 11.0 for 10000, and goes
    // only on the input weights' diagonal; the constant gets just 1e-6.
    const double ridge = 1.0 + 0.001 * static_cast<double>(idx.size());
    for (int p = 1; p < n; ++p) a[static_cast<size_t>(p * n + p)] += ridge;
    a[0] += 1e-6;
    std::vector<float> c(static_cast<size_t>(n), 0.0f);
    // No samples, or a matrix that does not solve, gives all-zero coefficients.
    if (!idx.empty() && solve(a, b, n))
        for (int p = 0; p < n; ++p) c[static_cast<size_t>(p)] = static_cast<float>(b[static_cast<size_t>(p)]);
    return c;
}

// A regression tree stored in heap order; split holds the 1-based input number tested at a node, 0
// for a leaf.
struct TsrModel {
    int depth = 5;
    std::vector<int> split;
    std::vector<float> threshold;
    std::vector<std::vector<float>> coef;
};

// Grows the tree level by level by variance reduction, then fits a ridge regression in each leaf.
TsrModel train_tsr(const Set& s, int depth, size_t min_leaf) {
    TsrModel m;
    // Children of node i sit at 2i + 1 and 2i + 2; depth 5 gives 63 nodes, of which the last 32
    // are always leaves.
    const size_t n_nodes = (size_t{1} << (depth + 1)) - 1;
    m.split.assign(n_nodes, 0);
    m.threshold.assign(n_nodes, 0.0f);
    m.coef.assign(n_nodes, std::vector<float>(static_cast<size_t>(s.inputs) + 1, 0.0f));
    std::vector<std::vector<size_t>> members(n_nodes);
    for (size_t i = 0; i < s.size(); ++i) members[0].push_back(i);
    // Nodes are visited in index order, parents before children, so each node's member list is
    // complete when it is reached.
    for (size_t node = 0; node < n_nodes; ++node) {
        std::vector<size_t>& idx = members[node];
        // A node splits only if its children fit in the tree and it has at least 2 * min_leaf
        // samples, 400 with min_leaf 200.
        const bool can_split = 2 * node + 2 < n_nodes && idx.size() >= 2 * min_leaf;
        int best_var = 0;
        float best_thr = 0.0f;
        double best_gain = 0.0;
        if (can_split) {
            double total = 0.0, total2 = 0.0;
            for (size_t i : idx) {
                total += s.y[i];
                total2 += static_cast<double>(s.y[i]) * s.y[i];
            }
            // base is the node's sum of squared deviations from its mean; each split's gain is
            // measured against it.
            const double base = total2 - total * total / static_cast<double>(idx.size());
            for (int v = 0; v < s.inputs; ++v) {
                // Sums and counts the targets per distinct value of input v; the ordered map gives
                // the cut points in ascending order.
                std::map<float, std::pair<double, size_t>> by_value;
                for (size_t i : idx) {
                    auto& e = by_value[s.row(i)[v]];
                    e.first += s.y[i];
                    ++e.second;
                }
                // An input with one value at this node cannot split it.
                if (by_value.size() < 2) continue;
                double left = 0.0;
                size_t left_n = 0;
                for (auto it = by_value.begin(); std::next(it) != by_value.end(); ++it) {
                    left += it->second.first;
                    left_n += it->second.second;
                    const size_t right_n = idx.size() - left_n;
                    if (left_n < min_leaf || right_n < min_leaf) continue;
                    const double right = total - left;
                    // Each side's squared deviations are its sum of squares minus its squared sum
                    // over its count; the shared sum of squares makes total2 minus both terms the
                    // split's total.
                    const double sse = total2 - left * left / static_cast<double>(left_n) -
                                       right * right / static_cast<double>(right_n);
                    const double gain = base - sse;
                    // A split must beat the best by more than 1e-9, so ties keep the earliest
                    // input and the lowest cut.
                    if (gain > best_gain + 1e-9) {
                        best_gain = gain;
                        best_var = v + 1;
                        // The threshold lies midway between the two values, so 0.2 and 0.4 give
                        // 0.3.
                        best_thr = (it->first + std::next(it)->first) * 0.5f;
                    }
                }
            }
        }
        if (best_var) {
            m.split[node] = best_var;
            m.threshold[node] = best_thr;
            // Samples whose value is at or below the threshold go to the left child 2n + 1, the
            // rest to 2n + 2.
            for (size_t i : idx) members[m.threshold[node] >= s.row(i)[best_var - 1] ? 2 * node + 1 : 2 * node + 2].push_back(i);
        } else {
            // Leaves, including empty nodes below an earlier leaf, get a regression; inner nodes
            // keep all-zero coefficients.
            m.coef[node] = regression(s, idx);
        }
        // Releases the member list once its samples have been handed on or fitted.
        std::vector<size_t>().swap(idx);
    }
    return m;
}

// Writes the node table and then a coefficient block for every node, inner ones included, in node
// order.
void write_tsr(const std::string& path, const TsrModel& m, const std::vector<NetVariable>& vars, const char* what) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    const int K = static_cast<int>(vars.size());
    // The first two lines give the node count and the number of inputs K.
    std::fprintf(f, "%zu\n%d\n", m.split.size(), K);
    std::fprintf(f, "%s regression tree over the normalised inputs of the variable list; written by kelvara-train-prosody\n", what);
    std::fprintf(f, "Nodes:\n");
    // Each node as its 1-based number, its split input (0 for a leaf) and its threshold.
    for (size_t i = 0; i < m.split.size(); ++i) std::fprintf(f, "%zu %d %g\n", i + 1, m.split[i], m.threshold[i]);
    std::fprintf(f, "\nRegression:\n");
    for (size_t i = 0; i < m.split.size(); ++i) {
        // The constant comes first, then one coefficient per input by name, and a "-- node" line
        // closes each block.
        std::fprintf(f, "0 CONST %.7g\n", m.coef[i][0]);
        for (int j = 0; j < K; ++j)
            std::fprintf(f, "%d %s %.7g\n", j + 1, net_variable_names[vars[static_cast<size_t>(j)].number], m.coef[i][static_cast<size_t>(j) + 1]);
        std::fprintf(f, "-- node %zu\n", i + 1);
    }
    std::fclose(f);
}

// ---------------------------------------------------------------- decision trees

struct Q {
    // A candidate question: slot is the feature it asks about, value is compared by equals
    // questions and threshold by below questions.
    Question kind;
    int slot;
    std::string value;
    float threshold;
};

struct GrowNode {
    // Nodes start as leaves.
    Q q{Question::leaf, 0, "", 0.0f};
    // Indices of the child nodes in the node vector, -1 while the node is a leaf.
    int yes = -1, no = -1;
    float leaf = 0.0f;
    bool fixed = false;  // its value is given, it is not split
    // Indices of the samples that reach this leaf; emptied once the node is split.
    std::vector<size_t> members;
};

// Grows a tree best-first to `questions` inner nodes. `answer(sample, q)`
// answers a question, `target(sample)` gives the value to predict. Each
// leaf's gain for every question is found once, when the leaf is made.
// `quota`, when not empty, caps the questions per slot (counting those the
// tree already asks).
template <class Answer, class Target>
void grow(std::vector<GrowNode>& nodes, int questions, const std::vector<Q>& candidates, Answer answer, Target target,
          size_t min_leaf, std::map<int, int> quota = {}) {
    // Counts every node asking a question, the forced ones included, so questions is a total for
    // the whole tree.
    auto count_inner = [&]() {
        int n = 0;
        for (const GrowNode& g : nodes) n += g.q.kind != Question::leaf;
        return n;
    };
    // The quota is a copy; questions the tree already asks use up their slot's share before growth
    // starts.
    for (const GrowNode& g : nodes)
        if (g.q.kind != Question::leaf && quota.count(g.q.slot)) --quota[g.q.slot];
    // With a non-empty quota, operator[] gives 0 for a slot missing from the map, so questions on
    // such a slot are never chosen.
    auto allowed = [&](const Q& q) { return quota.empty() || quota[q.slot] > 0; };
    // The mean target of a member list, 0 for an empty one.
    auto mean = [&](const std::vector<size_t>& m) {
        double s = 0.0;
        for (size_t i : m) s += target(i);
        return m.empty() ? 0.0f : static_cast<float>(s / static_cast<double>(m.size()));
    };
    std::vector<std::vector<double>> gains;  // per node and question; -1 where the split is not possible
    auto evaluate = [&](size_t n) {
        if (gains.size() <= n) gains.resize(n + 1);
        gains[n].assign(candidates.size(), -1.0);
        GrowNode& g = nodes[n];
        // Fixed nodes, inner nodes and leaves with fewer than 2 * min_leaf members keep -1 for
        // every question and so are never chosen.
        if (g.fixed || g.q.kind != Question::leaf || g.members.size() < 2 * min_leaf) return;
        double total = 0.0, total2 = 0.0;
        for (size_t i : g.members) {
            total += target(i);
            total2 += target(i) * target(i);
        }
        const double base = total2 - total * total / static_cast<double>(g.members.size());
        for (size_t c = 0; c < candidates.size(); ++c) {
            double yes = 0.0;
            size_t yes_n = 0;
            for (size_t i : g.members)
                if (answer(i, candidates[c])) {
                    yes += target(i);
                    ++yes_n;
                }
            const size_t no_n = g.members.size() - yes_n;
            if (yes_n < min_leaf || no_n < min_leaf) continue;
            const double no = total - yes;
            const double sse = total2 - yes * yes / static_cast<double>(yes_n) - no * no / static_cast<double>(no_n);
            // Gains are clamped at 0, so a split that gains nothing still beats -1 and can be
            // taken while the question count is short.
            gains[n][c] = std::max(0.0, base - sse);
        }
    };
    // Leaves made by force() get their values here as their members' mean; fixed leaves keep the
    // value they were given.
    for (size_t n = 0; n < nodes.size(); ++n) {
        if (!nodes[n].fixed && nodes[n].q.kind == Question::leaf) nodes[n].leaf = mean(nodes[n].members);
        evaluate(n);
    }
    while (count_inner() < questions) {
        int best_node = -1;
        size_t best_q = 0;
        double best_gain = -1.0;
        for (size_t n = 0; n < nodes.size(); ++n)
            for (size_t c = 0; c < candidates.size(); ++c)
                if (gains[n][c] > best_gain && allowed(candidates[c])) {
                    best_gain = gains[n][c];
                    best_node = static_cast<int>(n);
                    best_q = c;
                }
        // With no split left, min_leaf is halved and every node re-scored, 40 going 20, 10, 5, 2,
        // 1; growth stops only when 1 gives nothing, and the smaller min_leaf stays for the rest
        // of the growth.
        if (best_node < 0) {
            if (min_leaf <= 1) break;
            min_leaf /= 2;
            for (size_t n = 0; n < nodes.size(); ++n) evaluate(n);
            continue;
        }
        const Q q = candidates[best_q];
        if (!quota.empty()) --quota[q.slot];
        GrowNode yes, no;
        // Each member goes to the yes or the no child by its answer to the chosen question.
        for (size_t i : nodes[static_cast<size_t>(best_node)].members) (answer(i, q) ? yes : no).members.push_back(i);
        yes.leaf = mean(yes.members);
        no.leaf = mean(no.members);
        // The reference is used only before the push_backs below, which may move the vector's
        // elements.
        GrowNode& g = nodes[static_cast<size_t>(best_node)];
        g.q = q;
        std::vector<size_t>().swap(g.members);
        g.yes = static_cast<int>(nodes.size());
        g.no = static_cast<int>(nodes.size() + 1);
        nodes.push_back(std::move(yes));
        nodes.push_back(std::move(no));
        // Re-scoring the split node fills its row with -1, so it is not chosen again; only the two
        // new leaves are scored afresh.
        evaluate(static_cast<size_t>(best_node));
        evaluate(nodes.size() - 2);
        evaluate(nodes.size() - 1);
    }
}

// Splits node n with a given question (the members go to the children).
template <class Answer>
void force(std::vector<GrowNode>& nodes, size_t n, const Q& q, Answer answer) {
    // Unlike grow(), ignores min_leaf and gives the children no leaf values, so a forced child may
    // be empty until grow() sets its mean.
    GrowNode yes, no;
    for (size_t i : nodes[n].members) (answer(i, q) ? yes : no).members.push_back(i);
    nodes[n].q = q;
    std::vector<size_t>().swap(nodes[n].members);
    nodes[n].yes = static_cast<int>(nodes.size());
    nodes[n].no = static_cast<int>(nodes.size() + 1);
    nodes.push_back(std::move(yes));
    nodes.push_back(std::move(no));
}

// Renumbers breadth-first from the root and turns the tree into table entries.
std::vector<DecisionNode> to_table(const std::vector<GrowNode>& nodes, std::vector<std::string>& texts) {
    // Walks the tree breadth-first from the root; number maps each node's vector index to its
    // table index.
    std::vector<int> order{0}, number(nodes.size(), -1);
    number[0] = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const GrowNode& g = nodes[static_cast<size_t>(order[i])];
        if (g.q.kind == Question::leaf) continue;
        for (int c : {g.yes, g.no}) {
            // An inner node's two children get consecutive numbers, yes first: the root is 0 and
            // its children 1 and 2.
            number[static_cast<size_t>(c)] = static_cast<int>(order.size());
            order.push_back(c);
        }
    }
    // texts owns the question strings; each table entry's value points into it, so the table holds
    // only while texts lives unchanged.
    texts.clear();
    texts.reserve(order.size());
    std::vector<DecisionNode> out;
    for (int o : order) {
        const GrowNode& g = nodes[static_cast<size_t>(o)];
        texts.push_back(g.q.value);
        DecisionNode d{g.q.kind, g.q.slot, nullptr, g.q.threshold, 0, 0, 0.0f};
        if (g.q.kind == Question::leaf) {
            d.leaf = g.leaf;
        } else {
            d.yes = number[static_cast<size_t>(g.yes)];
            d.no = number[static_cast<size_t>(g.no)];
        }
        out.push_back(d);
    }
    // The pointers are taken only once every string is in place.
    for (size_t i = 0; i < out.size(); ++i) out[i].value = texts[i].c_str();
    return out;
}

// Formats a float as a C++ float literal with 7 significant digits; a result without '.' or 'e'
// gets ".0" so the suffix is valid: 3 gives "3.0f", 1e+06 gives "1e+06f".
std::string float_literal(float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    std::string s = buf;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s + "f";
}

// Writes the table as a C++ source file defining a DecisionTable named name over a file-local node
// array.
void write_table(const std::string& path, const std::vector<DecisionNode>& t, const char* header, const char* name,
                 const char* comment) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    int inner = 0;
    for (const DecisionNode& d : t) inner += d.question != Question::leaf;
    // The header counts questions and leaves from the table, so it always matches the array below
    // it.
    std::fprintf(f, "// %s: %d questions, %d leaves.\n// Written by kelvara-train-prosody (tools/train_prosody.cpp); retrain rather than edit.\n",
                 comment, inner, static_cast<int>(t.size()) - inner);
    std::fprintf(f, "#include \"%s\"\n\nnamespace {\n\n// question, slot, text, threshold, yes, no, leaf\nconst DecisionNode nodes[] = {\n", header);
    for (const DecisionNode& d : t) {
        const char* kind = d.question == Question::leaf ? "leaf" : d.question == Question::equals ? "equals" : "below";
        std::fprintf(f, "    {Question::%s, %d, \"%s\", %s, %d, %d, %s},\n", kind, d.slot, d.value,
                     float_literal(d.threshold).c_str(), d.yes, d.no, float_literal(d.leaf).c_str());
    }
    std::fprintf(f, "};\n\n}  // namespace\n\nconst DecisionTable %s = {nodes, %d};\n", name, static_cast<int>(t.size()));
    std::fclose(f);
}

// The root mean squared error of n squared errors, 0 when n is 0.
double rmse(double se, size_t n) { return n ? std::sqrt(se / static_cast<double>(n)) : 0.0; }

// ---------------------------------------------------------------- the steps of a run

struct Options {
    std::string build_data, data_out, src_out;
    // 0, or anything atoi reads as 0 or less, means no sentence limit.
    int limit = 0;
    std::vector<std::string> texts;
};

[[noreturn]] void usage() {
    std::fputs("usage: kelvara-train-prosody -p BUILD_DATA -o DATA_OUT -s SRC_OUT [-n SENTENCES] TEXT...\n", stderr);
    std::exit(2);
}

// Reads the three directories, the optional limit and at least one text path; any missing part
// ends the run through usage().
Options parse_options(int argc, char** argv) {
    Options o;
    int c;
    while ((c = getopt(argc, argv, "p:o:s:n:")) != -1) {
        switch (c) {
        case 'p': o.build_data = optarg; break;
        case 'o': o.data_out = optarg; break;
        case 's': o.src_out = optarg; break;
        case 'n': o.limit = std::atoi(optarg); break;
        default: usage();
        }
    }
    if (o.build_data.empty() || o.data_out.empty() || o.src_out.empty() || optind >= argc) usage();
    // Adds a trailing slash so file names can be appended directly.
    for (std::string* d : {&o.build_data, &o.data_out, &o.src_out})
        if (d->back() != '/') d->push_back('/');
    o.texts.assign(argv + optind, argv + argc);
    return o;
}

// Joins all paths' texts in the order given; the ".lex" suffix picks the lexicon reader, any other
// path is read as prose.
std::vector<std::string> read_texts(const std::vector<std::string>& paths) {
    std::vector<std::string> texts;
    for (const std::string& path : paths) {
        std::vector<std::string> t =
            path.size() > 4 && path.compare(path.size() - 4, 4, ".lex") == 0 ? read_lexicon(path) : read_prose(path);
        texts.insert(texts.end(), t.begin(), t.end());
    }
    return texts;
}

// Prints the corpus sizes, each with its held-out part.
void print_corpus(const Corpus& corpus) {
    size_t held_sounds = 0, held_syl = 0;
    for (const SoundSample& s : corpus.sounds) held_sounds += s.held_out;
    for (const ProminenceSample& p : corpus.prominences) held_syl += p.held_out;
    std::printf("corpus: %d sentences (%d held out), %zu sounds (%zu held out), %zu word syllables (%zu held out)\n",
                corpus.sentences, corpus.held_out_sentences, corpus.sounds.size(), held_sounds,
                corpus.prominences.size(), held_syl);
}

// The networks' output: 0 to a quarter above the longest duration, in tens of ms.
NetVariable duration_range(const Corpus& corpus) {
    // For example, a longest duration of 183 ms gives 183 * 1.25 = 228.75, then ceil(22.875) * 10
    // = 230.
    NetVariable out;
    out.number = 0;
    float longest = 0.0f;
    for (const SoundSample& s : corpus.sounds) longest = std::max(longest, s.ms);
    out.min = 0.0f;
    out.max = std::ceil(longest * 1.25f / 10.0f) * 10.0f;
    return out;
}

// The sounds that get a network of their own, where they have samples enough.
const char* const kVowelNetSounds[] = {"a", "9", "a:", "@", "i", "2:", "OY", "Y"};
// Each name must match a sound name as the engine writes it; names with too few training samples
// get no network.
const char* const kConsonantNetSounds[] = {"f", "h", "j", "n", "6", "z"};

// The general vowel and consonant networks, then the per-sound ones: the
// vowels' start from the general network, the consonants' afresh.
bool write_networks(const std::string& path, const Corpus& corpus, const std::vector<NetVariable>& vowel_vars,
                    const std::vector<NetVariable>& consonant_vars, const NetVariable& out, const Set& vtrain,
                    const Set& ctrain) {
    // A generator of its own, seeded 19, so the weights do not depend on anything drawn before.
    Rng rng(19);
    FILE* nf = std::fopen(path.c_str(), "w");
    if (!nf) {
        std::perror("phonnet.net");
        return false;
    }
    std::fprintf(nf, "# kelvara duration networks, written by kelvara-train-prosody.\n"
                     "# Per network: a line \"network NAME INPUTS HIDDEN1 HIDDEN2 1\", then one line per unit of\n"
                     "# each layer in turn (bias, then one weight per unit of the layer before).\n");
    std::fprintf(stderr, "training the general networks on %zu vowels and %zu consonants\n", vtrain.size(), ctrain.size());
    Trainer vowel_net, consonant_net;
    vowel_net.init("VOKAL", kVowelNetInputs, 50, 20, rng);
    consonant_net.init("KONS", kConsonantNetInputs, 50, 20, rng);
    // Eight epochs from rate 0.5, each over at most 400000 shuffled training samples.
    train(vowel_net, vtrain, 8, 0.5f, rng, 400000);
    train(consonant_net, ctrain, 8, 0.5f, rng, 400000);
    write_network(nf, vowel_net.net);
    write_network(nf, consonant_net.net);
    for (const char* name : kVowelNetSounds) {
        const Set s = make_set(corpus, vowel_vars, out, true, false, name);
        if (s.size() < 50) continue;
        // Starts from a copy of the trained general vowel network and goes on at the lower rate
        // 0.2 on this sound's samples alone.
        Trainer t = vowel_net;
        t.net.name = name;
        train(t, s, 6, 0.2f, rng, 200000);
        write_network(nf, t.net);
    }
    for (const char* name : kConsonantNetSounds) {
        const Set s = make_set(corpus, consonant_vars, out, false, false, name);
        if (s.size() < 50) continue;
        Trainer t;
        // A fresh network, 40 units in its first hidden layer, trained for ten epochs.
        t.init(name, kConsonantNetInputs, 40, 20, rng);
        train(t, s, 10, 0.5f, rng, 200000);
        write_network(nf, t.net);
    }
    std::fclose(nf);
    return true;
}

// The duration tree's candidate questions, 54 in all, by feature slot.
std::vector<Q> duration_questions() {
    std::vector<Q> dq;
    // Thresholds 0.9 and 1.5, then about 2.5 to 26.5 in steps of 1, which makes 27 questions on
    // slot 1.
    for (float t = 0.9f; t < 27.0f; t += (t < 1.0f ? 0.6f : 1.0f)) dq.push_back({Question::below, 1, "", t});
    dq.push_back({Question::equals, 2, "0", 0});
    for (const char* v : {"1", "2", "3", "4"}) dq.push_back({Question::equals, 3, v, 0});
    for (const char* v : {"1", "3", "4"}) dq.push_back({Question::equals, 5, v, 0});
    dq.push_back({Question::equals, 9, "0", 0});
    for (const char* v : {"0", "1"}) dq.push_back({Question::equals, 10, v, 0});
    for (const char* v : {"-2", "-1", "0", "1", "2"}) dq.push_back({Question::equals, 11, v, 0});
    for (float t : {1.2f, 2.5f, 3.5f}) dq.push_back({Question::below, 12, "", t});
    for (float t : {1.3f, 2.5f, 3.5f, 4.5f}) dq.push_back({Question::below, 13, "", t});
    for (float t : {2.6f, 3.5f, 4.5f, 5.5f}) dq.push_back({Question::below, 14, "", t});
    return dq;
}

// The duration decision tree over the training sounds (at most about
// 600000 of them), its leaves whole ms between 14 and 176.
std::vector<GrowNode> grow_duration_tree(const Corpus& corpus) {
    // records and record_ms are parallel, one entry per sampled training sound; train_records
    // holds their indices.
    std::vector<DurationTreeRecord> records;
    std::vector<float> record_ms;
    std::vector<size_t> train_records;
    size_t seen = 0;
    // Thins large corpora: 1500000 sounds give every = 3, fewer than 600000 give 1.
    const size_t every = corpus.sounds.size() / 600000 + 1;
    for (const SoundSample& s : corpus.sounds) {
        // The short circuit means seen counts only training sounds, so every every-th training
        // sound is taken.
        if (s.held_out || seen++ % every) continue;
        train_records.push_back(records.size());
        records.push_back(duration_tree_record(inputs_of(corpus, s)));
        record_ms.push_back(s.ms);
    }
    // An equals question compares a text slot of the record, a below question a number slot.
    auto danswer = [&](size_t i, const Q& q) {
        const DurationTreeRecord& r = records[i];
        return q.kind == Question::equals ? r.text[static_cast<size_t>(q.slot)] == q.value
                                          : r.number[static_cast<size_t>(q.slot)] < q.threshold;
    };
    auto dtarget = [&](size_t i) { return static_cast<double>(record_ms[i]); };
    std::vector<GrowNode> dtree(1);
    dtree[0].members = train_records;
    // The root always asks whether slot 5 equals "3"; it counts against that slot's quota and the
    // total of 181.
    force(dtree, 0, {Question::equals, 5, "3", 0}, danswer);
    // Questions per slot: ACAT 64, FACCE 8, LANGKURZ 17, KONS_ART 8, SH_SL 4,
    // FOSO 14, PHR_POS 20, PLDISVH 17, PLIDS 12, SONR 17.
    grow(dtree, 181, duration_questions(), danswer, dtarget, 40,
         {{1, 64}, {2, 8}, {3, 17}, {5, 8}, {9, 4}, {10, 14}, {11, 20}, {12, 17}, {13, 12}, {14, 17}});
    for (GrowNode& g : dtree)
        if (g.q.kind == Question::leaf) g.leaf = std::round(std::min(176.0f, std::max(14.0f, g.leaf)));
    return dtree;
}

// The prominence tree's candidate questions, 30 in all, each an equals test on one text slot.
std::vector<Q> prominence_questions() {
    std::vector<Q> pq;
    pq.push_back({Question::equals, 1, "0", 0});
    for (const char* v : {"@", "=6", "a", "a:", "aU", "E", "I", "i:", "O", "o:", "U"}) pq.push_back({Question::equals, 2, v, 0});
    for (const char* v : {"1", "2", "3", "4"}) pq.push_back({Question::equals, 3, v, 0});
    for (const char* v : {"1", "2", "3", "4"}) pq.push_back({Question::equals, 4, v, 0});
    pq.push_back({Question::equals, 8, "0", 0});
    pq.push_back({Question::equals, 9, "0", 0});
    for (const char* v : {"0", "1", "4", "6", "7", "8", "9", "20"}) pq.push_back({Question::equals, 12, v, 0});
    return pq;
}

// The top of the prominence tree and the leaves it is known by; gives the
// root's No child.
template <class Answer>
size_t prominence_tree_top(std::vector<GrowNode>& ptree, Answer panswer) {
    // Makes a node a leaf with a set value and drops its members, so grow() never splits or
    // re-values it and settle_prominence_leaves passes it over.
    auto fix = [&](size_t n, float v) {
        ptree[n].fixed = true;
        ptree[n].leaf = v;
        std::vector<size_t>().swap(ptree[n].members);
    };
    // The top is 9 forced questions and 4 set leaves; the other children of these questions stay
    // open for grow().
    force(ptree, 0, {Question::equals, 1, "0", 0}, panswer);
    const size_t A = static_cast<size_t>(ptree[0].yes), B = static_cast<size_t>(ptree[0].no);
    force(ptree, A, {Question::equals, 2, "@", 0}, panswer);
    const size_t A1 = static_cast<size_t>(ptree[A].yes), A2 = static_cast<size_t>(ptree[A].no);
    force(ptree, A1, {Question::equals, 8, "0", 0}, panswer);
    const size_t A11 = static_cast<size_t>(ptree[A1].yes);
    force(ptree, A11, {Question::equals, 12, "20", 0}, panswer);
    fix(static_cast<size_t>(ptree[A11].yes), 3.52308f);
    fix(static_cast<size_t>(ptree[A11].no), 4.635f);
    force(ptree, A2, {Question::equals, 2, "U", 0}, panswer);
    const size_t A21 = static_cast<size_t>(ptree[A2].yes);
    force(ptree, A21, {Question::equals, 12, "8", 0}, panswer);
    fix(static_cast<size_t>(ptree[A21].yes), 2.08f);
    force(ptree, B, {Question::equals, 3, "1", 0}, panswer);
    const size_t B1 = static_cast<size_t>(ptree[B].yes);
    force(ptree, B1, {Question::equals, 8, "0", 0}, panswer);
    const size_t B11 = static_cast<size_t>(ptree[B1].yes);
    force(ptree, B11, {Question::equals, 12, "7", 0}, panswer);
    fix(static_cast<size_t>(ptree[B11].yes), 22.2875f);
    return B;
}

// The grown leaf of the highest value below node `from`, or -1.
int highest_leaf(const std::vector<GrowNode>& ptree, size_t from) {
    // Visits the subtree with an explicit stack; set leaves are passed over, and -1 means the
    // subtree has no grown leaf.
    int top = -1;
    std::vector<size_t> stack{from};
    while (!stack.empty()) {
        const size_t n = stack.back();
        stack.pop_back();
        const GrowNode& g = ptree[n];
        if (g.q.kind != Question::leaf) {
            stack.push_back(static_cast<size_t>(g.yes));
            stack.push_back(static_cast<size_t>(g.no));
        } else if (!g.fixed && (top < 0 || g.leaf > ptree[static_cast<size_t>(top)].leaf)) {
            top = static_cast<int>(n);
        }
    }
    return top;
}

// Leaf values within the known range; the No side's highest leaf is its top.
void settle_prominence_leaves(std::vector<GrowNode>& ptree, const Corpus& corpus, size_t no_side) {
    // The top leaf is chosen on the grown mean values, before the modes below replace them.
    const int top = highest_leaf(ptree, no_side);
    // The caller truncates: a leaf gives the most frequent whole prominence of its syllables.
    for (GrowNode& g : ptree) {
        if (g.q.kind != Question::leaf || g.fixed || g.members.empty()) continue;
        std::map<int, size_t> counts;
        // Targets are truncated to whole prominences before counting.
        for (size_t i : g.members) ++counts[static_cast<int>(corpus.prominences[i].target)];
        const auto mode = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        // Adding 0.5 makes truncation give back the mode, 7 becoming 7.5 and then 7 again.
        g.leaf = static_cast<float>(mode->first) + 0.5f;
    }
    for (GrowNode& g : ptree)
        if (g.q.kind == Question::leaf && !g.fixed) g.leaf = std::min(24.3226f, std::max(2.08f, g.leaf));
    // Set after the clamp, so the chosen leaf always ends at the upper bound.
    if (top >= 0) ptree[static_cast<size_t>(top)].leaf = 24.3226f;
}

// Builds the prominence tree from the training syllables: a forced top, then growth, then settled
// leaf values.
std::vector<GrowNode> grow_prominence_tree(const Corpus& corpus) {
    std::vector<size_t> ptrain;
    for (size_t i = 0; i < corpus.prominences.size(); ++i)
        if (!corpus.prominences[i].held_out) ptrain.push_back(i);
    // Every prominence question is an equals test on one text slot.
    auto panswer = [&](size_t i, const Q& q) { return corpus.prominences[i].text[static_cast<size_t>(q.slot)] == q.value; };
    auto ptarget = [&](size_t i) { return static_cast<double>(corpus.prominences[i].target); };
    std::vector<GrowNode> ptree(1);
    ptree[0].members = ptrain;
    const size_t no_side = prominence_tree_top(ptree, panswer);
    // 71 counts the 9 forced questions too, so at most 62 are grown, with min_leaf 20 and no
    // quota.
    grow(ptree, 71, prominence_questions(), panswer, ptarget, 20);
    settle_prominence_leaves(ptree, corpus, no_side);
    return ptree;
}

// Held-out errors of the four duration methods, with the models as the
// engine reads them; false when the written models do not load.
bool report_duration_errors(const Corpus& corpus, const std::string& data_out, const NetVariable& out,
                            const std::vector<DecisionNode>& dtable) {
    // Loads the variable lists this run wrote to data_out, so the report tests the files rather
    // than the in-memory networks.
    PhonNet net("vokal.par", "kons.par", data_out.c_str());
    if (!net.usable(1)) {
        std::fprintf(stderr, "the written models do not load: %s\n", net.problem().c_str());
        return false;
    }
    // The duration tree is tested from the in-memory table, not from the written source file.
    const DecisionTable dt{dtable.data(), static_cast<int>(dtable.size())};
    // Index 0 stays unused so the methods 1 to 4 index the arrays directly.
    double se[5] = {0, 0, 0, 0, 0};
    double se_v[5] = {0, 0, 0, 0, 0}, se_c[5] = {0, 0, 0, 0, 0};
    size_t nv = 0, nc = 0;
    double sum_ms = 0.0;
    for (const SoundSample& s : corpus.sounds) {
        if (!s.held_out) continue;
        const SoundInputs in = inputs_of(corpus, s);
        (s.vowel ? nv : nc)++;
        sum_ms += s.ms;
        for (int method = 1; method <= 4; ++method) {
            float ms = method == 4 ? duration_tree(duration_tree_record(in), dt)
                                   : denormalize(net.network_output(in, method), out.min, out.max);
            // Truncated to whole ms, and 14 or less becomes 15, so 9.7 gives 15 and 86.9 gives 86.
            int d = static_cast<int>(ms);
            if (d <= 14) d = 15;
            const double e = (d - s.ms) * (d - s.ms);
            se[method] += e;
            (s.vowel ? se_v : se_c)[method] += e;
        }
    }
    const size_t nh = nv + nc;
    std::printf("held-out sounds: %zu (mean statistics-model duration %.1f ms)\n", nh, nh ? sum_ms / static_cast<double>(nh) : 0.0);
    const char* names[5] = {"", "general networks", "per-sound networks", "regression trees", "decision tree"};
    for (int method = 1; method <= 4; ++method)
        std::printf("method %d (%s): RMSE %.1f ms (vowels %.1f, consonants %.1f)\n", method, names[method],
                    rmse(se[method], nh), rmse(se_v[method], nv), rmse(se_c[method], nc));
    return true;
}

// Scores the prominence table on held-out syllables: exact hits, hits within 2, and RMSE, all on
// truncated values.
void report_prominence_errors(const Corpus& corpus, const std::vector<DecisionNode>& ptable) {
    const DecisionTable pt{ptable.data(), static_cast<int>(ptable.size())};
    size_t exact = 0, near = 0, n = 0;
    double pse = 0.0;
    for (const ProminenceSample& p : corpus.prominences) {
        if (!p.held_out) continue;
        ProminenceFeatures f;
        f.text = p.text;
        // The tree sees only the captured feature texts; its result is truncated like the targets.
        const int got = static_cast<int>(Wagonprom(f, pt));
        const int want = static_cast<int>(p.target);
        ++n;
        exact += got == want;
        // near includes the exact hits.
        near += std::abs(got - want) <= 2;
        pse += static_cast<double>(got - want) * (got - want);
    }
    std::printf("held-out syllables: %zu; prominence tree: %.1f %% equal, %.1f %% within 2, RMSE %.2f\n", n,
                n ? 100.0 * static_cast<double>(exact) / static_cast<double>(n) : 0.0,
                n ? 100.0 * static_cast<double>(near) / static_cast<double>(n) : 0.0, rmse(pse, n));
}

}  // namespace

// Runs the steps in order: collect, write the variable lists, networks and regression trees, then
// the two tables, then report; a failed report still leaves every file written and returns 1.
int main(int argc, char** argv) {
    const Options o = parse_options(argc, argv);
    const std::vector<std::string> texts = read_texts(o.texts);
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    Morvent m(pid.c_str(), o.build_data.c_str(), "/tmp/", 0, 0, 1, 1);
    // Durations are collected with the voice selected here.
    m.ChangeVoice(nullptr, "female");
    Corpus corpus;
    collect(m, texts, corpus, o.limit);
    print_corpus(corpus);

    // The ranges come from the training sounds only, and the lists are written before the
    // networks, which take their inputs in list order.
    const std::vector<NetVariable> vowel_vars = variables(corpus, true), consonant_vars = variables(corpus, false);
    const NetVariable out = duration_range(corpus);
    write_list(o.data_out + "vokal.par", vowel_vars, &out, "vowel");
    write_list(o.data_out + "kons.par", consonant_vars, nullptr, "consonant");

    // One pair of training sets serves the general networks and both regression trees.
    const Set vtrain = make_set(corpus, vowel_vars, out, true, false), ctrain = make_set(corpus, consonant_vars, out, false, false);
    if (!write_networks(o.data_out + "phonnet.net", corpus, vowel_vars, consonant_vars, out, vtrain, ctrain)) return 1;
    // Depth 5 with at least 200 samples per side of every split.
    write_tsr(o.data_out + "vokale.tsr", train_tsr(vtrain, 5, 200), vowel_vars, "Vowel");
    write_tsr(o.data_out + "kons.tsr", train_tsr(ctrain, 5, 200), consonant_vars, "Consonant");

    // dtexts and ptexts hold the strings the tables point into, so they must outlive both tables,
    // which are used up to the end of main.
    std::vector<std::string> dtexts, ptexts;
    const std::vector<DecisionNode> dtable = to_table(grow_duration_tree(corpus), dtexts);
    write_table(o.src_out + "duration_tree_table.cpp", dtable, "tsr.h", "duration_tree_table",
                "The duration decision tree (durations in ms)");
    const std::vector<DecisionNode> ptable = to_table(grow_prominence_tree(corpus), ptexts);
    write_table(o.src_out + "prominence_tree_table.cpp", ptable, "wagonprom.h", "prominence_tree_table",
                "The prominence decision tree");

    if (!report_duration_errors(corpus, o.data_out, out, dtable)) return 1;
    report_prominence_errors(corpus, ptable);
    return 0;
}
