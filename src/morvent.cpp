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
#include <unistd.h>

void require_fits(const std::string& text, size_t limit, const char* what) {
    if (text.size() + 1 <= limit) return;
    std::fprintf(stderr, "kelvara: %s is too long (%zu characters, at most %zu)\n", what, text.size(),
                 limit - 1);
    std::exit(2);
}

namespace {

bool readable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Personal configuration: $HOME/.kelvararc, else ./.kelvararc without HOME,
// else /etc/kelvara; none of them is no error.
std::string personal_file_name(int naming) {
    const char* rc = naming ? ".kelvararc" : ".morventrc";
    const char* home = std::getenv("HOME");
    std::string path = home ? std::string(home) + "/" + rc : std::string(rc);
    if (readable(path)) return path;
    path = naming ? "/etc/kelvara" : "/etc/morvent";
    if (readable(path)) return path;
    return "";
}

bool has_text(const char* s) { return s && *s; }

}  // namespace

Morvent::Morvent(const char* pid, const char* data_dir, const char* temp_dir, int debug, int read_stdin_flag,
                 int naming_flag, int no_inventory_flag) {
    language = 0;
    token_eof = 0;
    busy = 0;
    clear_required_file_failures();

    std::string data = data_dir ? data_dir : "";
    std::string temp = temp_dir ? temp_dir : "";

    std::string personal = personal_file_name(naming_flag);
    if (!personal.empty()) {
        FILE* saved = log_file;
        log_file = stderr;
        personal_env = std::make_unique<Envfile>("", personal);
        log_file = saved == stderr ? nullptr : saved;
        if (data.empty() && has_text(personal_env->get("DATAPATH"))) data = personal_env->get("DATAPATH");
        if (debug == -1 && has_text(personal_env->get("DEBUGLEVEL"))) debug = std::atoi(personal_env->get("DEBUGLEVEL"));
        if (temp.empty() && has_text(personal_env->get("TEMPPATH"))) temp = personal_env->get("TEMPPATH");
        log_file = nullptr;
    }

    if (temp.empty()) temp = "/tmp/";
    temp_prefix = temp + (pid ? pid : "");
    require_fits(temp_prefix, kTempPrefixLimit, "temporary file prefix");
    read_stdin = skip_preprocessing = read_stdin_flag;
    no_inventory = no_inventory_flag;
    debug_level = debug;

    if (data.empty()) data = naming_flag ? "/usr/local/kelvara/data/" : "/usr/local/morvent/data/";
    require_fits(data, kPathLimit, "data directory");
    data_path = data;

    vv_name = temp_prefix + "morvvv.tmp";
    pp_name = temp_prefix + "morvpp.tmp";
    tt_name = temp_prefix + "morvtt.tmp";
    log_name = temp_prefix + ".morv.log";
    require_fits(vv_name, kPathLimit, "temporary file name");
    require_fits(log_name, kPathLimit, "log file name");
    // Names another user has taken are replaced by fresh ones, and every
    // temporary file (and the log that level 0 removes) goes when the
    // process ends, a fatal report included.
    log_name = usable_temp_name(log_name);
    if (debug_level == 0) remove_at_exit(log_name);
    refresh_temp_names();

    // The log lives in a shared directory under a predictable name: create
    // it afresh so that a planted link or another user's file is never used.
    log_file = create_private_file(log_name, 0644);
    if (!log_file) std::fputs("ERROR CAN'T OPEN LOGFILE\n", stderr);
    if (debug_level > 2) open_trace(usable_temp_name(temp_prefix + ".tamsilo.log"));

    log_printf("Debuglevel %d\n", debug_level);
    log_flush();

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

    speech_rate = 1.0f;
    const char* rate = global_env->get("SPEECHRATE");
    if (std::strlen(rate) >= 2) speech_rate = static_cast<float>(std::atof(rate));
    reduction = std::atoi(global_env->get("REDUCTION"));
    tree_name = voice;
    const char* newtree = global_env->get("NEWTREE");
    if (std::strlen(newtree) >= 2) tree_name = newtree;
    if (personal_env) {
        if (has_text(personal_env->get("NEWTREE"))) tree_name = personal_env->get("NEWTREE");
        if (has_text(personal_env->get("REDUCTION"))) reduction = std::atoi(personal_env->get("REDUCTION"));
        if (has_text(personal_env->get("SPEECHRATE")))
            speech_rate = static_cast<float>(std::atof(personal_env->get("SPEECHRATE")));
    }
    require_fits(tree_name, kTreeNameLimit, "prosody tree name");
    require_fits(inv_path + voice + ".ind", kPathLimit, "voice file name");

    keep_sentences = 0;
    bits_per_sample = 16;
    mulaw = 1;
    log_printf("INVENTORY %s blabla\n", voice.c_str());
    log_printf("INVPASTH %s blabla\n", inv_path.c_str());
    log_flush();

    duration_model = std::make_unique<Duration_Model>(voice.c_str(), inv_path.c_str(), 0);
    intonation_model = std::make_unique<Intonation_Model>(voice.c_str(), inv_path.c_str());
    intensity_control = std::make_unique<Intensity_Control>(voice.c_str(), inv_path.c_str());
    if (debug_level > 0) log_printf("BEFORE TREE\n");
    nn_prosody = std::make_unique<NNProsody>(voice.c_str(), inv_path.c_str());
    build_tree(debug_level != 0 ? 1 : 0);
    if (debug_level > 0) log_printf("TREE READ\n");
    if (no_inventory == 0) {
        inventory = std::make_unique<Inventory>(voice.c_str(), inv_path.c_str(), 0);
        if (debug_level > 0) log_printf("INVENTORY READ\n");
    }
    duration_model->set_speechrate(speech_rate);

    log_printf("Program Path %s\n", data_path.c_str());
    log_flush();

    normaliser = std::make_unique<VV>(data_path.c_str());
    stop = 0;
    if (debug_level > 0) log_printf("Vor Lexikon\n");
    log_flush();
    lexicon = std::make_unique<TLexicon>(data_path.c_str());
    log_printf("Vor PDN\n");
    phon_net = std::make_unique<PhonNet>("vokal.par", "kons.par", data_path.c_str());
    if (debug_level > 0) log_printf("INIT passed\n\n");
    log_printf("MORVENT SUCCESSFULLY INITIALIZED\n");
    log_flush();
}

void Morvent::refresh_temp_names() {
    for (std::string* name : {&vv_name, &pp_name, &tt_name}) {
        const std::string fresh = usable_temp_name(*name);
        if (fresh != *name) forget_at_exit(*name);
        *name = fresh;
        remove_at_exit(*name);
    }
}

void Morvent::build_tree(int trace) {
    tree = std::make_unique<Tree>(tree_name.c_str(), inv_path.c_str(), trace, log_file);
}

int Morvent::ChangeVoice(const char* voice_dir, const char* voice_name) {
    if (busy) return 0;
    duration_model.reset();
    intonation_model.reset();
    intensity_control.reset();
    if (debug_level > 2) log_printf("In ChangeVoice\n");
    if (no_inventory == 0) inventory.reset();
    tree.reset();
    log_printf("1");
    log_flush();

    if (voice_dir) inv_path = voice_dir;
    if (voice_name) voice = voice_name;
    require_fits(inv_path + voice + ".ind", kPathLimit, "voice file name");

    duration_model = std::make_unique<Duration_Model>(voice.c_str(), inv_path.c_str(), 0);
    intonation_model = std::make_unique<Intonation_Model>(voice.c_str(), inv_path.c_str());
    intensity_control = std::make_unique<Intensity_Control>(voice.c_str(), inv_path.c_str());
    duration_model->set_speechrate(speech_rate);
    build_tree(debug_level > 1 ? debug_level : 0);
    if (no_inventory == 0) inventory = std::make_unique<Inventory>(voice.c_str(), inv_path.c_str(), 0);
    return 1;
}

Morvent::~Morvent() {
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
    if (debug_level == 0) unlink(log_name.c_str());
    // The text file outlives a run whose preprocessing was skipped, not the engine.
    unlink(tt_name.c_str());
    for (const std::string* name : {&log_name, &vv_name, &pp_name, &tt_name}) forget_at_exit(*name);
    if (debug_level > 2) close_trace();
}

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

int* Morvent::GetWordTimes(int* array) { return duration_model->get_word_times(array); }

float Morvent::GetSpeechRate() const { return duration_model->get_speechrate(); }
int Morvent::SetSpeechRate(float rate) {
    duration_model->set_speechrate(rate);
    return 1;
}
int Morvent::AddAbbreviation(const char* a, const char* e) { return normaliser->add_abbreviation(a, e); }
int Morvent::SetAbbreviationList(const char* f) { return normaliser->set_abbreviation_list(f); }
int Morvent::SetUnitList(const char* f) { return normaliser->set_unit_list(f); }
float Morvent::GetBasePitch() const { return intonation_model->get_base_pitch(); }
int Morvent::SetBasePitch(float hz) {
    intonation_model->set_base_pitch(hz);
    return 1;
}
float Morvent::GetDurationFactor() const { return duration_model->get_duration_factor(); }
int Morvent::SetDurationFactor(float f) {
    duration_model->set_duration_factor(f);
    return 1;
}
float Morvent::GetAccentWeight() const { return duration_model->get_accent_weight(); }
int Morvent::SetAccentWeight(float w) {
    duration_model->set_accent_weight(w);
    return 1;
}
float Morvent::GetLengtheningWeight() const { return duration_model->get_lengthening_weight(); }
int Morvent::SetLengtheningWeight(float w) {
    duration_model->set_lengthening_weight(w);
    return 1;
}
float Morvent::GetPitchRange() const { return intonation_model->get_pitch_range(); }
int Morvent::SetPitchRange(float hz) {
    intonation_model->set_pitch_range(hz);
    return 1;
}
float Morvent::GetDeclination() const { return intonation_model->get_declination(); }
int Morvent::SetDeclination(float hz) {
    intonation_model->set_declination(hz);
    return 1;
}

bool Morvent::Failed() const { return unusable || output_failed || required_file_failed(); }
