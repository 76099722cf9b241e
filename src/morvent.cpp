/*
 * Builds one speech engine and owns its components. The data directory, temporary directory and
 * debug level are taken from the arguments first, then from a personal configuration file, then
 * from defaults. A process-unique prefix is claimed for the temporary and log file names, and the
 * log is opened. The global configuration is read with personal overrides, then the voice models,
 * prosody tree, inventory, normaliser, lexicon and phone networks are constructed in that order.
 * One process-wide mutex makes construction, voice changes and destruction take turns. A failure
 * count read before and after each group of loads decides voice_failed and setup_failed. The
 * getters and setters forward to the duration and intonation models, giving a neutral result when
 * the model is absent.
 */
#include "morvent.h"

#include "diag.h"
#include "duration_model.h"
#include "envfile.h"
#include "intensity.h"
#include "intonation.h"
#include "inventory.h"
#include "lexicon.h"
#include "nnprosody.h"
#include "phonnet.h"
#include "tree.h"
#include "vv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <unistd.h>

// The data directory of the configured install prefix.
#ifndef KELVARA_DEFAULT_DATA_DIR
#define KELVARA_DEFAULT_DATA_DIR "/usr/local/kelvara/data/"
#endif

namespace {

// The test is whether the file opens for reading; the handle is closed at once, so nothing stays
// open.
bool readable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Personal configuration: $HOME/.kelvararc, else ./.kelvararc without HOME,
// else /etc/kelvara; none of them is no error.
std::string personal_file_name(int naming) {
    // A naming of 0 selects the older morvent names for both the home file and the /etc file.
    const char* rc = naming ? ".kelvararc" : ".morventrc";
    const char* home = std::getenv("HOME");
    std::string path = home ? std::string(home) + "/" + rc : std::string(rc);
    if (readable(path)) return path;
    path = naming ? "/etc/kelvara" : "/etc/morvent";
    if (readable(path)) return path;
    // The empty result means no personal file, and build then creates no personal_env at all.
    return "";
}

// Null and "" both count as absent, so a personal key set to an empty value never overrides
// anything.
bool has_text(const char* s) { return s && *s; }

// Engines of one process that are given the same temporary prefix (the same
// process-id text) would share their temporary files: every later one gets
// the prefix followed by ".2", ".3", ... instead.
std::mutex prefixes_mutex;
std::multiset<std::string> prefixes_in_use;

// The loop tries ".2", ".3" and so on until a name is free. With "/tmp/4711" already claimed, the
// next call gets "/tmp/4711.2" and the one after that gets "/tmp/4711.3". Insertion happens under
// the same lock, so two threads cannot both receive one name.
std::string claim_prefix(const std::string& wanted) {
    std::lock_guard<std::mutex> lock(prefixes_mutex);
    std::string prefix = wanted;
    for (int n = 2; prefixes_in_use.count(prefix); ++n) prefix = wanted + "." + std::to_string(n);
    prefixes_in_use.insert(prefix);
    return prefix;
}

void release_prefix(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(prefixes_mutex);
    // Only the one found copy is erased; erasing by key would remove every equal entry of the
    // multiset.
    auto it = prefixes_in_use.find(prefix);
    if (it != prefixes_in_use.end()) prefixes_in_use.erase(it);
}

// Building engines on several threads at once would race on the
// process-wide log and debug level: construction and voice changes take
// turns.
std::mutex setup_mutex;

}  // namespace

Morvent::Morvent(const char* pid, const char* data_dir, const char* temp_dir, int debug, int read_stdin_flag,
                 int naming_flag, int no_inventory_flag) {
    // The lock is held for the whole build, file reads included, so a second constructor waits.
    std::lock_guard<std::mutex> lock(setup_mutex);
    EngineCall call;
    try {
        build(pid, data_dir, temp_dir, debug, read_stdin_flag, naming_flag, no_inventory_flag);
    } catch (const EngineAbort&) {
        // An EngineAbort, such as a text over its limit, leaves a partly built engine marked
        // broken, and ChangeVoice then returns 0 without touching it.
        broken = true;
    }
}

void Morvent::build(const char* pid, const char* data_dir, const char* temp_dir, int debug, int read_stdin_flag,
                    int naming_flag, int no_inventory_flag) {
    language = 0;
    token_eof = 0;
    busy = 0;

    // Null arguments become empty strings, so null and "" take the same fallbacks below.
    std::string data = data_dir ? data_dir : "";
    std::string temp = temp_dir ? temp_dir : "";

    std::string personal = personal_file_name(naming_flag);
    if (!personal.empty()) {
        // While the personal file is read, messages go to standard error so that the user sees
        // them.
        FILE* saved = log_file;
        log_file = stderr;
        personal_env = std::make_unique<Envfile>("", personal);
        log_file = saved == stderr ? nullptr : saved;
        // Arguments win over the personal file: DATAPATH and TEMPPATH are used only when the
        // argument was null or empty, and DEBUGLEVEL only when debug is -1.
        if (data.empty() && has_text(personal_env->get("DATAPATH"))) data = personal_env->get("DATAPATH");
        if (debug == -1 && has_text(personal_env->get("DEBUGLEVEL"))) debug = std::atoi(personal_env->get("DEBUGLEVEL"));
        if (temp.empty() && has_text(personal_env->get("TEMPPATH"))) temp = personal_env->get("TEMPPATH");
        // The process-wide log stays null until this engine's own log file is created further
        // down.
        log_file = nullptr;
    }

    if (temp.empty()) temp = "/tmp/";
    // The pid text is appended directly to the directory, so "/tmp/" and "4711" give "/tmp/4711";
    // claim_prefix may then add ".2".
    temp_prefix = claim_prefix(temp + (pid ? pid : ""));
    // Set at once so that the destructor releases the prefix even when a later length check
    // throws.
    prefix_claimed = true;
    if (!text_fits(temp_prefix, kTempPrefixLimit, "the temporary file prefix")) throw EngineAbort{1};
    read_stdin = skip_preprocessing = read_stdin_flag;
    no_inventory = no_inventory_flag;
    debug_level = debug;

    // The default install directory depends on naming_flag, just as the personal file names do.
    if (data.empty()) data = naming_flag ? KELVARA_DEFAULT_DATA_DIR : "/usr/local/morvent/data/";
    // Directories are joined to names by concatenation: one given without
    // its final '/' gets it.
    if (data.back() != '/') data += '/';
    // Checked after the '/' is added, so that the slash counts towards the limit.
    if (!text_fits(data, kPathLimit, "the data directory")) throw EngineAbort{1};
    data_path = data;

    // The names are the prefix plus a suffix with no separator, e.g. "/tmp/4711morvvv.tmp" and
    // "/tmp/4711.morv.log".
    vv_name = temp_prefix + "morvvv.tmp";
    pp_name = temp_prefix + "morvpp.tmp";
    tt_name = temp_prefix + "morvtt.tmp";
    log_name = temp_prefix + ".morv.log";
    // pp_name and tt_name have suffixes of the same length as vv_name, so this one check covers
    // all three.
    if (!text_fits(vv_name, kPathLimit, "the temporary file name") ||
        !text_fits(log_name, kPathLimit, "the log file name"))
        throw EngineAbort{1};
    // Names another user has taken are replaced by fresh ones, and every
    // temporary file (and the log that level 0 removes) goes when the
    // process ends, a fatal report included.
    log_name = usable_temp_name(log_name);
    // Registered for removal at exit only at level 0, which matches the destructor's unlink at
    // that level.
    if (debug_level == 0) remove_at_exit(log_name);
    refresh_temp_names();

    // The log lives in a shared directory under a predictable name: create
    // it afresh so that a planted link or another user's file is never used.
    log_file = create_private_file(log_name, 0644);
    // A log that cannot be created is reported but does not stop the build; log_file then stays
    // null.
    if (!log_file) std::fputs("ERROR CAN'T OPEN LOGFILE\n", stderr);
    // Levels above 2 also open a trace file under the same prefix.
    if (debug_level > 2) open_trace(usable_temp_name(temp_prefix + ".tamsilo.log"));

    log_printf("Debuglevel %d\n", debug_level);
    log_flush();

    // The global file is read from the data directory; the non-empty personal values applied just
    // below override it.
    global_env = std::make_unique<Envfile>(data_path, "morvent.cfg");
    voice = global_env->get("INVENTORY");
    inv_path = global_env->get("INVPATH");
    use_net = std::atoi(global_env->get("USENET"));
    prom_comp = std::atoi(global_env->get("PROMCOMP"));

    if (personal_env) {
        if (has_text(personal_env->get("INVENTORY"))) voice = personal_env->get("INVENTORY");
        if (has_text(personal_env->get("INVPATH"))) inv_path = personal_env->get("INVPATH");
        if (has_text(personal_env->get("USENET"))) use_net = std::atoi(personal_env->get("USENET"));
        if (has_text(personal_env->get("PROMCOMP"))) prom_comp = std::atoi(personal_env->get("PROMCOMP"));
    }
    log_printf("INVENTORY %s\n", voice.c_str());
    log_printf("INVPASTH %s\n", inv_path.c_str());

    // A global SPEECHRATE is used only when it has at least two characters, so "2" is ignored
    // while "2.0" is taken.
    speech_rate = 1.0f;
    const char* rate = global_env->get("SPEECHRATE");
    if (std::strlen(rate) >= 2) speech_rate = static_cast<float>(std::atof(rate));
    reduction = std::atoi(global_env->get("REDUCTION"));
    // The tree defaults to the voice's name; NEWTREE replaces it under the same two-character
    // rule.
    tree_name = voice;
    const char* newtree = global_env->get("NEWTREE");
    if (std::strlen(newtree) >= 2) tree_name = newtree;
    // Personal NEWTREE, REDUCTION and SPEECHRATE override with any non-empty text, including one
    // character.
    if (personal_env) {
        if (has_text(personal_env->get("NEWTREE"))) tree_name = personal_env->get("NEWTREE");
        if (has_text(personal_env->get("REDUCTION"))) reduction = std::atoi(personal_env->get("REDUCTION"));
        if (has_text(personal_env->get("SPEECHRATE")))
            speech_rate = static_cast<float>(std::atof(personal_env->get("SPEECHRATE")));
    }
    // Both limits are checked before any voice file is loaded.
    if (!text_fits(tree_name, kTreeNameLimit, "the prosody tree name") ||
        !text_fits(inv_path + voice + ".ind", kPathLimit, "the voice file name"))
        throw EngineAbort{1};

    keep_sentences = 0;
    bits_per_sample = 16;
    mulaw = 1;
    log_printf("INVENTORY %s blabla\n", voice.c_str());
    log_printf("INVPASTH %s blabla\n", inv_path.c_str());
    log_flush();

    // The voice's own files: a later voice change may mend what fails here.
    const int failures = required_file_failures();
    duration_model = std::make_unique<Duration_Model>(voice.c_str(), inv_path.c_str(), 0);
    intonation_model = std::make_unique<Intonation_Model>(voice.c_str(), inv_path.c_str());
    intensity_control = std::make_unique<Intensity_Control>(voice.c_str(), inv_path.c_str());
    if (debug_level > 0) log_printf("BEFORE TREE\n");
    nn_prosody = std::make_unique<NNProsody>(voice.c_str(), inv_path.c_str());
    // The tree is traced at level 1 whenever debugging is on; load_voice passes the debug level
    // itself instead.
    build_tree(debug_level != 0 ? 1 : 0);
    if (debug_level > 0) log_printf("TREE READ\n");
    // An engine built for text products loads no inventory, and HasInventory then stays false.
    if (no_inventory == 0) {
        inventory = std::make_unique<Inventory>(voice.c_str(), inv_path.c_str(), 0);
        if (debug_level > 0) log_printf("INVENTORY READ\n");
    }
    duration_model->set_speechrate(speech_rate);
    // other_failures is taken after the voice parts, so voice failures are never counted again as
    // setup failures.
    voice_failed = required_file_failures() != failures;
    const int other_failures = required_file_failures();

    log_printf("Program Path %s\n", data_path.c_str());
    log_flush();

    // These three read from data_path, not from the voice directory, so a voice change keeps them.
    normaliser = std::make_unique<VV>(data_path.c_str());
    stop = 0;
    if (debug_level > 0) log_printf("Vor Lexikon\n");
    log_flush();
    lexicon = std::make_unique<TLexicon>(data_path.c_str());
    log_printf("Vor PDN\n");
    phon_net = std::make_unique<PhonNet>("vokal.par", "kons.par", data_path.c_str());
    if (debug_level > 0) log_printf("INIT passed\n\n");
    setup_failed = required_file_failures() != other_failures;
    log_printf("MORVENT SUCCESSFULLY INITIALIZED\n");
    log_flush();
}

// Each name is replaced by a usable one. When the name changed, the old one is dropped from the
// exit list and the new one is added, so exit cleanup follows the current names.
void Morvent::refresh_temp_names() {
    for (std::string* name : {&vv_name, &pp_name, &tt_name}) {
        const std::string fresh = usable_temp_name(*name);
        if (fresh != *name) forget_at_exit(*name);
        *name = fresh;
        remove_at_exit(*name);
    }
}

// The tree named by tree_name is read from inv_path, so NEWTREE can select a tree other than the
// voice's own; the log handle current at the call is passed.
void Morvent::build_tree(int trace) {
    tree = std::make_unique<Tree>(tree_name.c_str(), inv_path.c_str(), trace, log_file);
}

int Morvent::ChangeVoice(const char* voice_dir, const char* voice_name) {
    // Checked before the lock is taken: a call from the callback during a run returns 0 at once.
    if (busy || broken) return 0;
    std::lock_guard<std::mutex> lock(setup_mutex);
    EngineCall call;
    const int failures = required_file_failures();
    try {
        load_voice(voice_dir, voice_name);
    } catch (const EngineAbort&) {
        // A throw mid-load leaves the models already released, so the engine is marked broken.
        broken = true;
        return 0;
    }
    // Recomputed on every successful load, so a complete new voice clears an earlier voice
    // failure.
    voice_failed = required_file_failures() != failures;
    return 1;
}

// The neural prosody, lexicon, normaliser and phone networks are kept; only the voice models, the
// tree and the inventory are rebuilt.
void Morvent::load_voice(const char* voice_dir, const char* voice_name) {
    duration_model.reset();
    intonation_model.reset();
    intensity_control.reset();
    if (debug_level > 2) log_printf("In ChangeVoice\n");
    // The inventory is released only when it was built, matching the build's no_inventory test.
    if (no_inventory == 0) inventory.reset();
    tree.reset();
    log_printf("1");
    log_flush();

    if (voice_dir) inv_path = voice_dir;
    if (voice_name) voice = voice_name;
    // A throw here comes after the old models are gone, which is why ChangeVoice marks the engine
    // broken.
    if (!text_fits(inv_path + voice + ".ind", kPathLimit, "the voice file name")) throw EngineAbort{1};

    duration_model = std::make_unique<Duration_Model>(voice.c_str(), inv_path.c_str(), 0);
    intonation_model = std::make_unique<Intonation_Model>(voice.c_str(), inv_path.c_str());
    intensity_control = std::make_unique<Intensity_Control>(voice.c_str(), inv_path.c_str());
    // The configured speech_rate is applied, so a rate set through SetSpeechRate does not survive
    // the change.
    duration_model->set_speechrate(speech_rate);
    // The tree is traced only at level 2 and above, and then with the debug level as its trace
    // value.
    build_tree(debug_level > 1 ? debug_level : 0);
    if (no_inventory == 0) inventory = std::make_unique<Inventory>(voice.c_str(), inv_path.c_str(), 0);
}

// Runs under the setup lock so that it does not interleave with another engine's construction or
// voice change.
Morvent::~Morvent() {
    std::lock_guard<std::mutex> lock(setup_mutex);
    log_printf("Starting to delete Morvent\n");
    log_flush();
    global_env.reset();
    personal_env.reset();
    if (no_inventory == 0) inventory.reset();
    tree.reset();
    nn_prosody.reset();
    intensity_control.reset();
    duration_model.reset();
    intonation_model.reset();
    log_printf("Starting to delete the Lexicon\n");
    log_flush();
    lexicon.reset();
    normaliser.reset();
    phon_net.reset();
    if (debug_level > 0) {
        log_printf("END OF SYNTHESIS\n_______________________________________________________\n");
        log_flush();
    }
    log_printf("Leaving MORVENT %d\n", 0);
    log_flush();
    // At level 0 the log is removed here as well as at exit.
    if (debug_level == 0) unlink(log_name.c_str());
    // The text file outlives a run whose preprocessing was skipped, not the engine.
    unlink(tt_name.c_str());
    // All four names leave the exit list, so process exit no longer acts on them for this engine.
    for (const std::string* name : {&log_name, &vv_name, &pp_name, &tt_name}) forget_at_exit(*name);
    if (debug_level > 2) close_trace();
    // The flag keeps a build that threw before claiming from releasing another engine's prefix.
    if (prefix_claimed) release_prefix(temp_prefix);
}

// snprintf cuts the name at kPathLimit - 1 characters; build and load_voice have already checked
// that it fits.
char* Morvent::GetIndexFileName() const {
    std::string s = inv_path + voice + ".ind";
    char* out = new char[kPathLimit];
    std::snprintf(out, kPathLimit, "%s", s.c_str());
    return out;
}

char* Morvent::GetInventoryBase() const {
    std::string s = inv_path + voice;
    char* out = new char[kPathLimit];
    std::snprintf(out, kPathLimit, "%s", s.c_str());
    return out;
}

// Without a duration model, the given array comes back unchanged.
int* Morvent::GetWordTimes(int* array) { return duration_model ? duration_model->get_word_times(array) : array; }

// Without a duration model, the configured rate is reported.
float Morvent::GetSpeechRate() const { return duration_model ? duration_model->get_speechrate() : speech_rate; }
int Morvent::SetSpeechRate(float rate) {
    if (!duration_model) return 0;
    duration_model->set_speechrate(rate);
    return 1;
}
// A missing normaliser gives 0 for an added entry but -1 for a list, the same code an unreadable
// list file gets.
int Morvent::AddAbbreviation(const char* a, const char* e) { return normaliser ? normaliser->add_abbreviation(a, e) : 0; }
int Morvent::SetAbbreviationList(const char* f) { return normaliser ? normaliser->set_abbreviation_list(f) : -1; }
int Morvent::SetUnitList(const char* f) { return normaliser ? normaliser->set_unit_list(f) : -1; }
float Morvent::GetBasePitch() const { return intonation_model ? intonation_model->get_base_pitch() : 0.0f; }
int Morvent::SetBasePitch(float hz) {
    if (!intonation_model) return 0;
    intonation_model->set_base_pitch(hz);
    return 1;
}
float Morvent::GetDurationFactor() const { return duration_model ? duration_model->get_duration_factor() : 0.0f; }
int Morvent::SetDurationFactor(float f) {
    if (!duration_model) return 0;
    duration_model->set_duration_factor(f);
    return 1;
}
float Morvent::GetAccentWeight() const { return duration_model ? duration_model->get_accent_weight() : 0.0f; }
int Morvent::SetAccentWeight(float w) {
    if (!duration_model) return 0;
    duration_model->set_accent_weight(w);
    return 1;
}
float Morvent::GetLengtheningWeight() const { return duration_model ? duration_model->get_lengthening_weight() : 0.0f; }
int Morvent::SetLengtheningWeight(float w) {
    if (!duration_model) return 0;
    duration_model->set_lengthening_weight(w);
    return 1;
}
float Morvent::GetPitchRange() const { return intonation_model ? intonation_model->get_pitch_range() : 0.0f; }
int Morvent::SetPitchRange(float hz) {
    if (!intonation_model) return 0;
    intonation_model->set_pitch_range(hz);
    return 1;
}
float Morvent::GetDeclination() const { return intonation_model ? intonation_model->get_declination() : 0.0f; }
int Morvent::SetDeclination(float hz) {
    if (!intonation_model) return 0;
    intonation_model->set_declination(hz);
    return 1;
}

// Any one of the five flags makes the engine count as failed.
bool Morvent::Failed() const { return broken || setup_failed || voice_failed || unusable || output_failed; }
