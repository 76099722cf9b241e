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

// What Morvent::Process makes of its input.
enum Product : int {
    kWaveform = 0,             // speech samples from the text (needs a unit inventory)
    kWaveformFromListing = 5,  // speech samples from a sound listing given as input (needs an inventory)
    kWordModuleText = 3,       // the word module's text
    kLexemeLines = 4,          // one lexeme line per word: the transcription alone
    kSoundListing = 7,         // the sounds with durations and pitch points, one per line
    kMbrolaLines = 8,          // MBROLA phoneme input (what `kelvara` writes)
};
// Added to a product when `input` is the text itself, not a file name.
constexpr int kTextInput = 10;

// The engine: reads its configuration and data once, then turns German text
// into one of the products above, run after run.
//
// Failures: no operation ends the caller's process. A data file the engine
// cannot work without, an output it cannot write, or a fatal error inside
// a run comes back as a result (see each operation) and makes Failed() true;
// a message for the user goes to standard error (each data file is named
// once per process) and the details to the log.
//
// Threads: one engine is used by one thread at a time. Different engines
// may run Process at the same time on different threads; construction,
// destruction and ChangeVoice take turns process-wide. The debug level and
// the log are shared by the process: the engine built last sets them. The
// callback runs on the thread that called Process.
class Morvent {
public:
    // Called before the first chunk, after each sentence's linguistic part
    // and prosody, and at each step of the waveform synthesis; it may call
    // RequestStop() to end the run.
    using Callback = void (*)();

    // pid:          text that makes the temporary and log file names unique
    //               to the process (the process id); a second live engine of
    //               the process with the same text gets its own names.
    // data_dir:     the data directory (with or without its final '/');
    //               null or "" takes the personal file's DATAPATH, else the
    //               installed data directory.
    // temp_dir:     directory of the temporary files and the log, ending in
    //               '/'; null or "" takes TEMPPATH, else "/tmp/".
    // debug:        debug level (0: the log is removed at the end; -1: the
    //               personal file's DEBUGLEVEL).
    // read_stdin_flag: 1 reads standard input line by line when Process is
    //               given "-"; 0 reads a named input file whole and runs the
    //               preprocessor on it.
    // naming_flag:  1 for the kelvara file names (~/.kelvararc, /etc/kelvara),
    //               0 for the older morvent ones.
    // no_inventory_flag: 1 builds no unit inventory (text products only);
    //               0 loads the voice's inventory for the waveform products.
    // A required data file that is missing or damaged is named on standard
    // error and makes Failed() true (a run still speaks as well as it can);
    // a configuration that cannot be read, or a text too long for its limit,
    // leaves an engine that cannot be used: Failed() is true and Process
    // returns 1 without doing anything.
    Morvent(const char* pid, const char* data_dir, const char* temp_dir, int debug, int read_stdin_flag,
            int naming_flag, int no_inventory_flag);
    ~Morvent();
    Morvent(const Morvent&) = delete;
    Morvent& operator=(const Morvent&) = delete;

    // Loads the voice `voice_name` ("female", "male" or a name of the voice
    // directory) from `voice_dir` (null keeps the configured directory).
    // 0 during a run (nothing changes) or on an engine that could not be
    // built, else 1; a file of the new voice that is unusable makes Failed()
    // true until a voice change loads a whole voice.
    int ChangeVoice(const char* voice_dir, const char* voice_name);

    // One run over the whole input.
    // output:     file name; "-" (any name beginning with '-') is standard
    //             output; null writes nothing. A name containing ".wav",
    //             ".au" or ".voc" gets that audio header (waveform products).
    // product:    a Product, plus kTextInput when `input` is the text itself.
    // input:      file name, "-" for standard input, or the text itself.
    // token_file: 1 when the input is a ready token file (or its text), which
    //             is then neither preprocessed nor normalised; else 0.
    // callback:   null or the callback above.
    // word_count, word_list: both null, or both given: the count and a
    //             malloc'ed array of malloc'ed copies of the words read; the
    //             caller frees the strings and the array.
    // side_file:  null, or a file that receives the times of the last
    //             sentence's "{Comment:" commands.
    // Returns -1 when a run is already in progress (from the callback), 1
    // when a sentence failed, the output could not be written, the input
    // ran out (every standard-input run ends so) or the engine is unusable,
    // else 0. Failed() tells a real failure from the end of standard input.
    int Process(const char* output, int product, const char* input, int token_file, Callback callback,
                int* word_count, char*** word_list, const char* side_file);
    // Writes the token file `token_file` for the input file `input`
    // (preprocessed unless the engine reads standard input). 1 when done,
    // 0 when the engine is unusable or busy.
    int Normalize(const char* input, const char* token_file);

    // New arrays of kPathLimit characters that the caller delete[]s: the
    // voice's index file name, and the voice's file names without suffix.
    char* GetIndexFileName() const;
    char* GetInventoryBase() const;
    // The words timed since the last call: element 0 their count, then each
    // word's start in ms; into `array` when given (room for the count plus
    // one), else into a new array that the caller delete[]s.
    int* GetWordTimes(int* array);
    // Sample width (8 or 16 bits) and mu-law flag of the audio output.
    void SetBitsPerSample(int bits) { bits_per_sample = bits; }
    void SetMulawFlag(int flag) { mulaw = flag; }
    // Speech rate, a factor of the durations: outside 0.5 to 5 it is 1.0.
    // Kept until the next voice change, which restores the configured rate.
    float GetSpeechRate() const;
    int SetSpeechRate(float rate);
    // Reduction level (0 to 5) of the next sentence; 1.
    int SetReductionLevel(int level) {
        reduction = level;
        return 1;
    }
    // The normaliser's abbreviation and unit lists: one entry added, or a
    // list file loaded in place of the configured one (1 loaded, -1 when the
    // file cannot be read).
    int AddAbbreviation(const char* abbreviation, const char* expansion);
    int SetAbbreviationList(const char* file_name);
    int SetUnitList(const char* file_name);
    // Prosody settings of the current voice, kept until the next voice
    // change; each setter returns 1 (0 when the engine is unusable) and
    // bounds its value: base pitch in Hz (base line 50 to 400, top line 50
    // to 500), duration factor 0 to 2, accent weight 0 to 25, lengthening
    // weight 0 to 2.5 (outside: 1), pitch range and declination in Hz.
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
    // 1 keeps sentences that the sentence check would drop; 1.
    int SetKeepSentences(int keep) {
        keep_sentences = keep;
        return 1;
    }
    // True when the engine cannot do its work: its configuration or a
    // required data file was unusable when it was built, a file of the
    // current voice is unusable, or the last run could not write its output,
    // could not read a required file or ended by a fatal error.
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

    void build(const char* pid, const char* data_dir, const char* temp_dir, int debug, int read_stdin_flag,
               int naming_flag, int no_inventory_flag);
    void load_voice(const char* voice_dir, const char* voice_name);
    void normalize(const char* input, const char* token_file);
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
    // Set with read_stdin. It decides only for an input that is not read as
    // standard input (a text handed to Process, Normalize's file): standard
    // input is preprocessed line by line whatever it says.
    int skip_preprocessing = 0;
    int token_eof = 0;
    int busy = 0;
    int stop = 0;
    std::string log_name;
    // Failures behind Failed(): built incompletely (nothing runs), a data
    // file of the engine, one of the current voice, the last run (cleared
    // when the next starts).
    bool broken = false;
    bool setup_failed = false;
    bool voice_failed = false;
    bool unusable = false;
    bool output_failed = false;
    bool prefix_claimed = false;
    int lost_sentences = 0;
};
