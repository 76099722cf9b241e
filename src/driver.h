// Driver: the state of one Morvent::Process run and its steps: set-up,
// chunks of input, one pass per sentence, and the finish.
#pragma once

#include "lexem.h"
#include "morvent.h"
#include "sentence_lists.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct Synthstate;
class LinePreprocessor;

// A setting's decimal value when it lies in [low, high]; otherwise false,
// and the log names the setting as ignored.
bool setting_in_range(const char* name, const char* text, double low, double high, double& value);
// The sound-duration methods: 0 statistics, 1 and 2 networks, 3 regression
// trees, 4 the decision tree.
constexpr int kLastDurationMethod = 4;

class Driver {
public:
    Driver(Morvent& engine, const char* output, int product, const char* input, int token_file_flag,
           Morvent::Callback callback, int* word_count, char*** word_list, const char* side_file);
    // The run's result: 0, or 1 after a failed stage or without token file.
    int run();
    // Ends a run that a fatal error cut short.
    void abandon();

private:
    enum class Flow { next_pass, end_chunk, finish };

    bool refuse_product();
    bool open_output();
    bool output_is_input() const;
    void read_impossible_pairs();
    FILE* open_token_file(bool& give_up);
    FILE* next_stdin_chunk();
    FILE* checked(FILE* tokens);
    bool write_text_file(const std::string& name);
    bool call_back();
    void run_chunks();
    void finish();
    // A chunk of standard input written to standard output in one piece;
    // the end is false once the run cannot go on.
    void begin_chunk_output();
    bool end_chunk_output(bool run_over = false);
    // After a sentence: the chunk's output so far, once it has grown.
    void drain_chunk_output();
    // The chunk's output so far to standard output, the stream started
    // again; false when either failed.
    bool write_chunk_output();
    void write_stdout(const char* data, size_t size);
    // Ends the use of the token file; a chunk of standard input keeps the
    // file for the next chunk unless the run is over.
    void close_token_file(bool run_over = true);

    // One sentence.
    Flow pass();
    void read_sentence(std::vector<std::string>& lines, int& n, int& w);
    // Handles a lexeme the sentence takes: the lexeme line of product 4,
    // the word list, the driver's commands and the pending word commands.
    void take_lexeme();
    void driver_command(const TLexem& command);
    void apply_word_commands();
    void remember_word();
    Flow prosody(Syllablelist& syllables);
    void read_run_settings(Syllablelist& syllables);
    void write_side_file(Syllablelist& syllables, Soundlist& sounds);
    Flow stage_failed(const char* message);
    // Counts and reports a sentence that is not spoken.
    void sentence_lost(const char* why);
    bool voice_exists(const std::string& name) const;
    // After a sentence that is not spoken: the chunk goes on while its token
    // file has tokens left.
    Flow next_pass_while_tokens_left() const { return token_file ? Flow::next_pass : Flow::end_chunk; }

    // Waveform products (synthesis_loop.cpp).
    Flow render_waveform(Soundlist& sounds, Syllablelist* syllables);
    void sound_listing();

    Morvent& m;
    std::string output_name;
    bool has_output_name;
    int product;
    std::string input;
    int token_file_flag;
    Morvent::Callback callback;
    int* word_count;
    char*** word_list;
    std::string side_file;
    bool has_side_file;

    // Run state.
    int result = 0;
    FILE* out = nullptr;
    std::unique_ptr<char[]> out_buffer;  // the output's stream buffer, alive until it is closed
    bool out_is_stdout = false;
    int header_kind = 0;
    FILE* token_file = nullptr;
    // Standard input is read chunk by chunk, each chunk from memory; the
    // run's token file, created once and left empty, waits here.
    bool chunked_input = false;
    FILE* spare_tokens = nullptr;
    bool first_chunk = true;
    FILE* chunk_out = nullptr;  // the chunk's output while it is gathered
    char* chunk_text = nullptr;
    size_t chunk_size = 0;
    int output_errno = 0;  // a failed write past the output stream
    std::unique_ptr<LinePreprocessor> line_preprocessor;
    // A line of standard input and its preprocessed text; their buffers
    // serve every line.
    std::string input_line, preprocessed_line;
    TLexem lexeme;
    // The word-module lines of the sentence being read; kept from pass to
    // pass so that their buffers are reused.
    std::vector<std::string> sentence_lines;
    bool has_accent = false;
    std::string accent;
    bool has_transcription = false, has_rhythm = false;
    std::string transcription, rhythm;
    std::unique_ptr<ImpossiblePairs> impossible_pairs;
    // One sentence's syllables and sounds at a time; kept so that their
    // nodes are reused.
    Syllablelist sentence_syllables;
    Soundlist sentence_sounds;
    Proslist sentence_prosody;
    int method_code = 0;
    float preemphasis = 0.4f;
    int sound_duration_method = 0;
    int relp_offset = 0;
    int sample_rate = 16;
    std::string optimize_method;
    float diphone_offset = 0.4f;
    std::shared_ptr<Synthstate> synthesis_state;  // cleared once per run
};
