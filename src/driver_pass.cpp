// One pass of the driver: the tokens of one sentence become lexemes and
// word-module lines; the syllable module and the prosody models follow, and
// the sentence is written in the chosen product.

#include "diag.h"
#include "driver.h"
#include "duration_model.h"
#include "intensity.h"
#include "intonation.h"
#include "lexicon.h"
#include "mposttra.h"
#include "nnprosody.h"
#include "sentence_lists.h"
#include "text_lines.h"
#include "tfile.h"
#include "tree.h"
#include "wagonprom.h"
#include "word_commands.h"

#include <climits>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The command's value: the text after the prefix without the closing brace.
std::string command_value(const std::string& text, const char* prefix) {
    std::string value = text.substr(std::strlen(prefix));
    if (!value.empty()) value.pop_back();
    return value;
}

bool ends_sentence(TLexemType t) { return t == fullstop || t == exclamation || t == question; }

// Asked before every token. The token file is read by this thread alone,
// so the stream's lock is not taken: on a chunk read from memory the
// locked call costs several times the test itself.
inline bool at_end(FILE* stream) {
#ifdef __GLIBC__
    return feof_unlocked(stream) != 0;
#else
    return std::feof(stream) != 0;
#endif
}

// One sentence's lists grow with its length: a sentence longer than this is
// cut at its next clause boundary (a comma's or colon's mark after its
// marker), and at the hard limit wherever it stands.
constexpr int kSentenceSoftLimit = 120;
constexpr int kSentenceHardLimit = 240;

}  // namespace

Driver::Flow Driver::pass() {
    // Text that cannot be written is not worked on: the finish reports it.
    if (out && std::ferror(out)) return Flow::finish;
    // Entries 0 to n-1 are this sentence's; later ones are left from longer sentences.
    std::vector<std::string>& lines = sentence_lines;
    int n = 0, w = 0;
    if (debug_level > 0) log_printf("\n\nOutput Transcription Module:\n\n");
    read_sentence(lines, n, w);

    if (token_file && at_end(token_file)) {
        m.token_eof = 1;
        close_token_file(false);
    }

    Syllablelist* syllables = nullptr;
    if (n >= 2) {
        if (debug_level > 0) log_printf("Building syllablelist\n");
        syllables = &sentence_syllables;
        syllables->restart();
        word_module(lines.data(), static_cast<size_t>(n), *syllables, product == kWordModuleText ? out : nullptr);
    }

    if (debug_level > 0) log_printf("Linguistic part finished %ld %ld\n", static_cast<long>(n), static_cast<long>(w));
    if (callback) callback();
    if (m.stop) return Flow::finish;

    if (n == 0) return Flow::end_chunk;
    // A sentence without words (a lone command, a stray brace) is passed
    // over: only the end of the input ends the run.
    if (w == 0) return next_pass_while_tokens_left();
    if (product == kWordModuleText || product == kLexemeLines) return Flow::next_pass;
    if (!syllables) return next_pass_while_tokens_left();
    if (syllables->count() <= 2) return next_pass_while_tokens_left();
    return prosody(*syllables);
}

void Driver::read_sentence(std::vector<std::string>& lines, int& n, int& w) {
    TLexemType previous = empty;
    auto emit = [&]() {
        ++n;
        take_lexeme();
        if (lexeme.Type() == wordform) ++w;
        put_lexem(lines, n, lexeme);
    };
    // A word whose reading the next word decides waits for it.
    std::optional<TLexem> held;
    auto release = [&](const TLexem* next) {
        if (!held) return;
        if (next && m.lexicon) m.lexicon->read_before(*held, *next);
        std::swap(lexeme, *held);
        emit();
        std::swap(lexeme, *held);
        held.reset();
    };
    while (token_file && !at_end(token_file)) {
        fread_lexem(token_file, lexeme);
        const TLexemType type = lexeme.Type();
        // Stray punctuation and markers before the sentence's first word or command.
        if (n == 0 && !held && type != wordform && type != command) continue;
        if (type != empty) {
            if (m.lexicon) m.lexicon->transcribe(lexeme, 1);
            release(&lexeme);
            if (m.lexicon && m.lexicon->decided_by_next(lexeme))
                held.emplace(lexeme);
            else
                emit();
        }
        if (ends_sentence(type)) break;
        if (n >= kSentenceHardLimit ||
            (n >= kSentenceSoftLimit && (type == semicolon || type == colon) && previous == marker)) {
            log_printf("Sentence cut after %d tokens\n", n);
            break;
        }
        if (type != empty) previous = type;
    }
    release(nullptr);
}

void Driver::take_lexeme() {
    if (lexeme.Type() == wordform) {
        if (product == kLexemeLines) fwrite_lexem(out, lexeme);
        remember_word();
    } else if (lexeme.Type() == command) {
        driver_command(lexeme);
    }
    apply_word_commands();
    if (debug_level > 0 && log_file) fwrite_lexem(log_file, lexeme);
}

void Driver::remember_word() {
    if (!word_count) return;
    if (word_list) {
        // The array doubles when its count reaches a power of two, so a long
        // text's list is not copied once per word.
        const size_t n = static_cast<size_t>(*word_count);
        char** grown = *word_list;
        if (n == 0 || (n & (n - 1)) == 0) {
            grown = static_cast<char**>(std::realloc(*word_list, (n == 0 ? 1 : 2 * n) * sizeof(char*)));
            if (!grown) std::abort();
            *word_list = grown;
        }
        char* copy = static_cast<char*>(std::malloc(lexeme.Chars().size() + 1));
        if (!copy) std::abort();
        std::memcpy(copy, lexeme.Chars().c_str(), lexeme.Chars().size() + 1);
        grown[n] = copy;
    }
    ++*word_count;
}

void Driver::driver_command(const TLexem& cmd) {
    const std::string& text = cmd.Chars();
    // Whatever changes how words sound makes the reused words stale.
    if (m.lexicon && (starts_with(text, "{Accent:") || starts_with(text, "{Language:") ||
                      starts_with(text, "{Transcription:") || starts_with(text, "{WordRhythm:")))
        m.lexicon->forget_words();
    if (starts_with(text, "{Accent:")) {
        accent = command_value(text, "{Accent:");
        has_accent = !accent.empty() && accent != "Hochdeutsch";
    } else if (starts_with(text, "{Language:")) {
        m.language = starts_with(command_value(text, "{Language:"), "Englisch") ? 1 : 0;
        log_printf("Language changed to %d\n", m.language);
    } else if (starts_with(text, "{Transcription:")) {
        transcription = command_value(text, "{Transcription:");
        has_transcription = true;
    } else if (starts_with(text, "{WordRhythm:")) {
        rhythm = command_value(text, "{WordRhythm:");
        has_rhythm = true;
    }
}

void Driver::apply_word_commands() {
    if (lexeme.Type() != wordform) return;
    if (has_accent) {
        std::string t = lexeme.Transcription();
        apply_accent(lexeme.Chars(), t, accent);
        lexeme.SetTranscription(t);
    }
    if (has_rhythm && lexeme.Type() == wordform) {
        std::string t = lexeme.Transcription();
        apply_word_rhythm(t, rhythm);
        lexeme.SetTranscription(t);
        has_rhythm = false;
    }
    if (has_transcription && lexeme.Type() == wordform) {
        std::string t = lexeme.Transcription();
        apply_user_transcription(t, transcription);
        lexeme.SetTranscription(t);
        has_transcription = false;
    }
}

Driver::Flow Driver::stage_failed(const char* message) {
    result = 1;
    syndata_error("main", message, kErrorSetup);
    sentence_lost(message);
    return Flow::next_pass;
}

void Driver::sentence_lost(const char* why) {
    ++m.lost_sentences;
    user_message("kelvara: a sentence could not be spoken: %s\n", why);
}

// A voice is there when its prosody files are, and its unit index for an
// engine that speaks through its inventory.
bool Driver::voice_exists(const std::string& name) const {
    struct stat st;
    const std::string base = m.inv_path + name;
    if (stat((base + ".dur").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return m.no_inventory != 0 || (stat((base + ".ind").c_str(), &st) == 0 && S_ISREG(st.st_mode));
}

Driver::Flow Driver::prosody(Syllablelist& syllables) {
    // Text names voices and trees of the voice directory, never a path.
    const char* voice = syllables.get_voice();
    if (voice && !is_plain_file_name(voice)) {
        log_printf("Voice %s ignored: only names of the voice directory are allowed\n", voice);
        voice = nullptr;
    } else if (voice && m.inv_path.size() + std::strlen(voice) + 5 > kPathLimit) {
        log_printf("Voice name too long, command ignored: %.60s...\n", voice);
        voice = nullptr;
    } else if (voice && !voice_exists(voice)) {
        // The voice in use goes on speaking rather than one without data.
        user_message("kelvara: no voice %s in %s; the voice stays %s\n", voice, m.inv_path.c_str(), m.voice.c_str());
        voice = nullptr;
    }
    if (voice) {
        const std::string name = voice;
        const std::string dir = m.inv_path;
        if (debug_level > 0)
            for (int i = 0; i < 3; ++i) log_printf("Changing Voice %s %s\n", dir.c_str(), name.c_str());
        m.busy = 0;
        m.ChangeVoice(dir.c_str(), name.c_str());
        if (debug_level > 0) log_printf("Voice changed\n");
        m.busy = 1;
    }
    if (const char* tree = syllables.get_option("Tree")) {
        if (std::strlen(tree) + 1 > kTreeNameLimit) {
            log_printf("Tree name too long, setting ignored: %s\n", tree);
        } else if (!is_plain_file_name(tree)) {
            log_printf("Tree %s ignored: only names of the voice directory are allowed\n", tree);
        } else {
            m.tree.reset();
            m.tree_name = tree;
            if (debug_level > 0) log_printf("Tree %s%s loaded\n", m.inv_path.c_str(), m.tree_name.c_str());
            m.tree = std::make_unique<Tree>(m.tree_name.c_str(), m.inv_path.c_str(), 0, nullptr);
        }
    }
    Soundlist* sounds = &sentence_sounds;
    sounds->restart();
    if (const char* cart = syllables.get_option("UseCARTProminence")) m.prom_comp = parse_decimal(cart);
    if (m.prom_comp == 1) syllables.cart_prominence(Wagonprom);
    if (!m.keep_sentences && syllables.check_sentence() == 0) return Flow::next_pass;

    syllables.pause_commands();
    if (debug_level > 1) log_printf("Before Reduction\n");
    m.reduction = syllables.reduction(m.reduction);
    if (debug_level > 1) log_printf("Before Intonation_Features\n");
    syllables.intonation_features();
    if (debug_level > 0) {
        log_printf("\n\nOutput Syllable Module:\n\n");
        syllables.print(log_file);
    }
    if (syllables.make_soundlist(*sounds) <= 0) return stage_failed("Lautliste kann nicht erstellt werden");
    read_run_settings(syllables);

    DBSyllist* features = nullptr;
    if (m.nn_prosody) {
        if (m.nn_prosody->compute(syllables, *sounds) <= 0 && debug_level > 0) {
            log_printf("\n\nOutput Prosody Preparation Module:\n\n");
            m.nn_prosody->print_features(log_file);
        }
        features = m.nn_prosody->get_dbsyllist();
    }
    // The list of every sentence: its nodes are reused.
    Proslist* pros = &sentence_prosody;
    pros->restart();
    if (!m.tree || !features || m.tree->evaluate(*features, *pros) == 0) {
        if (debug_level > 0) syndata_error("main", "Baum konnte nicht berechnet werden.", kErrorSetup);
        pros = nullptr;
    }
    if (debug_level > 1) log_printf("Syllable duration computed\n");
    if (m.duration_model->compute(syllables, *sounds, pros, sound_duration_method, m.phon_net.get(),
                                  features) <= 0)
        return stage_failed("Silbendauer kann nicht erstellt werden");
    if (debug_level > 1) log_printf("Duration computed\n");
    if (m.intonation_model->compute(syllables, *sounds, product, pros) <= 0)
        return stage_failed("Intonation kann nicht erstellt werden");
    if (debug_level > 1) log_printf("Intonation computed\n");
    if (m.intensity_control->compute(*sounds) <= 0) return stage_failed("Intensities kann nicht erstellt werden");
    if (debug_level > 1) log_printf("Intensities computed\n");
    m.intonation_model->clear_commands();
    if (m.nn_prosody) m.nn_prosody->clear();

    if (callback) callback();
    if (m.stop) return Flow::finish;

    if (product == kSoundListing) {
        sounds->print(out);
    } else {
        if (has_side_file) write_side_file(syllables, *sounds);
        if (product == kMbrolaLines && out)
            syllables.write_pho(*sounds, out, impossible_pairs.get());
        else if (product != kMbrolaLines)
            return render_waveform(*sounds, &syllables);
    }
    return Flow::next_pass;
}

bool setting_in_range(const char* name, const char* text, double low, double high, double& value) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Not a number at all, NaN and values outside the range alike.
    if (end != text && v >= low && v <= high) {
        value = v;
        return true;
    }
    log_printf("%s %s out of range %g to %g, setting ignored\n", name, text, low, high);
    return false;
}

// The ranges: SynthesisMethod -1 to 2 (else 0, reported); Preemphasis 0 to
// 1 (else 0); UseNet 0 to 4 (else ignored); RelpOffset 0 to 50 (else 0);
// DiphoneOffset (synthesis_loop.cpp) 0 to 1 (else ignored).
void Driver::read_run_settings(Syllablelist& syllables) {
    enum { kMethod, kCorrection, kPreemphasis, kNet, kRelpOffset, kSettings };
    static const char* const names[kSettings] = {"SynthesisMethod", "DurationCorrection", "Preemphasis", "UseNet",
                                                 "RelpOffset"};
    const char* values[kSettings];
    syllables.get_options(names, values, kSettings);
    if (const char* v = values[kMethod]) {
        method_code = parse_decimal(v);
        if (method_code < -1 || method_code > 2) {
            syndata_error("main", "Falsche Synthese-Methode", kErrorNotFound);
            method_code = 0;
        }
    }
    if (const char* v = values[kCorrection]) {
        // Computed wide: a huge value must not overflow the method code.
        const long long code = method_code % 10 + 10LL * (static_cast<long long>(parse_decimal(v)) + 1);
        if (code < INT_MIN || code > INT_MAX)
            log_printf("DurationCorrection %s out of range, setting ignored\n", v);
        else
            method_code = static_cast<int>(code);
    }
    double value = 0;
    if (const char* v = values[kPreemphasis])
        preemphasis = setting_in_range("Preemphasis", v, 0, 1, value) ? static_cast<float>(value) : 0.0f;
    if (const char* v = values[kNet])
        if (setting_in_range("UseNet", v, 0, kLastDurationMethod, value)) sound_duration_method = static_cast<int>(value);
    if (const char* v = values[kRelpOffset]) {
        relp_offset = parse_decimal(v);
        if (relp_offset < 0 || relp_offset > 50) relp_offset = 0;
    }
}

void Driver::write_side_file(Syllablelist& syllables, Soundlist& sounds) {
    FILE* f = std::fopen(side_file.c_str(), "w");
    if (!f) {
        log_printf("Cannot open %s\n", side_file.c_str());
        return;
    }
    syllables.write_marks(sounds, f);
    std::fclose(f);
}
