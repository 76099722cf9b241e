// Morvent: the engine object. It reads the configuration, owns every
// long-lived component and the log, changes voices and runs the driver.
#pragma once

#include <memory>
#include <string>

class TLexicon;
class Audioheader;
class Duration_Model;
class Intonation_Model;
class Intensity_Control;
class NNProsody;
class Tree;
class PhonNet;
class Envfile;
class Inventory;
class VV;

// Buffer limits of the engine's texts (terminator included).
constexpr size_t kOptionLimit = 2048;
constexpr size_t kPathLimit = 256;
constexpr size_t kTreeNameLimit = 128;
constexpr size_t kTempPrefixLimit = 336;

// The text products of Morvent::Process (the others are waveforms).
enum Product : int {
    kWordModuleText = 3,  // the word module's text
    kLexemeLines = 4,
    kSoundListing = 7,
    kMbrolaLines = 8,
};
// Added to a product when `input` is the text itself, not a file name.
constexpr int kTextInput = 10;

class Morvent {
public:
    using Callback = void (*)();

    Morvent(const char* pid, const char* data_dir, const char* temp_dir, int debug, int read_stdin_flag,
            int naming_flag, int no_inventory_flag);
    ~Morvent();
    Morvent(const Morvent&) = delete;
    Morvent& operator=(const Morvent&) = delete;

    int ChangeVoice(const char* voice_dir, const char* voice_name);

    int Process(const char* output, int product, const char* input, int token_file, Callback callback,
                int* word_count, char*** word_list, const char* side_file);
    int Normalize(const char* input, const char* token_file);

    char* GetIndexFileName() const;
    char* GetInventoryBase() const;
    int* GetWordTimes(int* array);
    void SetBitsPerSample(int bits) { bits_per_sample = bits; }
    void SetMulawFlag(int flag) { mulaw = flag; }
    float GetSpeechRate() const;
    int SetSpeechRate(float rate);
    int SetReductionLevel(int level) {
        reduction = level;
        return 1;
    }
    int AddAbbreviation(const char* abbreviation, const char* expansion);
    int SetAbbreviationList(const char* file_name);
    int SetUnitList(const char* file_name);
    float GetBasePitch() const;
    int SetBasePitch(float hz);
    float GetDurationFactor() const;
    int SetDurationFactor(float f);
    float GetAccentWeight() const;
    int SetAccentWeight(float w);
    float GetLengtheningWeight() const;
    int SetLengtheningWeight(float w);
    float GetPitchRange() const;
    int SetPitchRange(float hz);
    float GetDeclination() const;
    int SetDeclination(float hz);
    int SetKeepSentences(int keep) {
        keep_sentences = keep;
        return 1;
    }
    // True once the engine cannot do its work: a required data file is
    // unusable, or a run could not write its output.
    bool Failed() const;
    // Sentences of the runs so far that were not spoken (each reported on
    // standard error).
    int LostSentences() const { return lost_sentences; }
    // Raises the stop request that the driver tests after each callback.
    void RequestStop() { stop = 1; }

    // Read access for the driver's stages and for tests.
    const std::string& DataPath() const { return data_path; }
    const std::string& TempPrefix() const { return temp_prefix; }
    const std::string& Voice() const { return voice; }
    const std::string& InvPath() const { return inv_path; }
    const std::string& TreeName() const { return tree_name; }
    int UseNet() const { return use_net; }
    int PromComp() const { return prom_comp; }
    int Reduction() const { return reduction; }
    float ConfiguredSpeechRate() const { return speech_rate; }
    int Language() const { return language; }
    bool HasInventory() const { return inventory != nullptr; }
    Inventory* UnitInventory() const { return inventory.get(); }
    Duration_Model* DurationModel() const { return duration_model.get(); }
    Intonation_Model* IntonationModel() const { return intonation_model.get(); }
    Intensity_Control* IntensityControl() const { return intensity_control.get(); }
    Tree* ProsodyTree() const { return tree.get(); }
    TLexicon* Lexicon() const { return lexicon.get(); }
    VV* Normaliser() const { return normaliser.get(); }
    NNProsody* Prosody() const { return nn_prosody.get(); }
    PhonNet* Networks() const { return phon_net.get(); }
    const std::string& LogName() const { return log_name; }
    const std::string& TokenFileName() const { return vv_name; }
    const std::string& PreprocessedName() const { return pp_name; }
    const std::string& TextFileName() const { return tt_name; }

private:
    friend class Driver;

    void build_voice_models();
    void refresh_temp_names();
    void build_tree(int trace);

    std::string pp_name;
    std::string vv_name;
    std::string data_path;
    std::unique_ptr<TLexicon> lexicon;
    Audioheader* audio_header = nullptr;
    std::unique_ptr<Duration_Model> duration_model;
    std::unique_ptr<Intonation_Model> intonation_model;
    std::unique_ptr<Intensity_Control> intensity_control;
    std::unique_ptr<NNProsody> nn_prosody;
    std::unique_ptr<Tree> tree;
    std::unique_ptr<PhonNet> phon_net;
    std::unique_ptr<Envfile> global_env;
    std::unique_ptr<Envfile> personal_env;
    std::unique_ptr<Inventory> inventory;
    int use_net = 0;
    int prom_comp = 0;
    std::unique_ptr<VV> normaliser;
    int reduction = 0;
    std::string voice;
    std::string inv_path;
    float speech_rate = 1.0f;
    int keep_sentences = 0;
    int bits_per_sample = 16;
    int mulaw = 1;
    std::string tree_name;
    std::string tt_name;
    int no_inventory = 1;
    std::string temp_prefix;
    int language = 0;
    int read_stdin = 0;
    int skip_preprocessing = 0;
    int token_eof = 0;
    int busy = 0;
    int stop = 0;
    std::string log_name;
    bool unusable = false;
    bool output_failed = false;
    int lost_sentences = 0;
};

// Ends the process with status 2 and a message on standard error when a
// text does not fit its limit (terminator included).
void require_fits(const std::string& text, size_t limit, const char* what);
