#include "audio_header.h"
#include "diag.h"
#include "driver.h"
#include "inventory.h"
#include "lexicon.h"
#include "preprocess.h"
#include "vv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kOutputBufferSize = 256 * 1024;
// A chunk's text output is written on once it holds this much, so that a
// chunk of many sentences is not held whole.
constexpr long kChunkOutputBytes = 64 * 1024;

}  // namespace

int Morvent::Process(const char* output, int product, const char* input, int token_file, Callback callback,
                     int* word_count, char*** word_list, const char* side_file) {
    if (busy) return -1;
    unusable = output_failed = false;
    if (broken) return 1;
    EngineCall call;
    const int failures = required_file_failures();
    Driver driver(*this, output, product, input, token_file, callback, word_count, word_list, side_file);
    int result;
    try {
        result = driver.run();
    } catch (const EngineAbort&) {
        driver.abandon();
        unusable = true;
        result = 1;
    }
    if (required_file_failures() != failures) unusable = true;
    return result;
}

int Morvent::Normalize(const char* input, const char* token_file) {
    if (busy || broken) return 0;
    EngineCall call;
    try {
        normalize(input, token_file);
    } catch (const EngineAbort&) {
        unlink(pp_name.c_str());
        return 0;
    }
    return 1;
}

void Morvent::normalize(const char* input, const char* token_file) {
    std::string source = input ? input : "";
    if (!skip_preprocessing &&
        preprocess(data_path + "morvent.ppr", data_path + "morvent.ppa", source, pp_name) == PREPROCESS_OK)
        source = pp_name;
    FILE* tokens = normaliser->next_input("", source.c_str(), read_stdin, temp_prefix.c_str(), token_file);
    if (tokens) counted_fclose(tokens);
    unlink(pp_name.c_str());
}

namespace {

bool is_waveform(int product) {
    switch (product % kTextInput) {
    case 0: case 1: case 2: case 5: case 6: case 9: return true;
    default: return false;
    }
}

}  // namespace

Driver::Driver(Morvent& engine, const char* output, int product_, const char* input_, int token_file_flag_,
               Morvent::Callback callback_, int* word_count_, char*** word_list_, const char* side_file_)
    : m(engine),
      output_name(output ? output : ""),
      has_output_name(output != nullptr),
      product(product_),
      input(input_ ? input_ : ""),
      token_file_flag(token_file_flag_),
      callback(callback_),
      word_count(word_count_),
      word_list(word_list_),
      side_file(side_file_ ? side_file_ : ""),
      has_side_file(side_file_ != nullptr) {}

int Driver::run() {
    m.busy = 1;
    m.stop = 0;
    m.refresh_temp_names();
    // Reused words live for one run: a caller may change the data in between.
    if (m.lexicon) m.lexicon->forget_words();
    if (debug_level > 0) {
        log_printf("MODUS %d\n", product);
        if (has_output_name && !input.empty())
            log_printf("\nFILENAME %s RESULTFILENAME %s\n", input.c_str(), output_name.c_str());
    }
    if (m.inventory) sample_rate = m.inventory->get_samplerate();
    if (!refuse_product() && open_output()) {
        sound_duration_method = m.use_net;
        if (sound_duration_method < 0 || sound_duration_method > kLastDurationMethod) {
            log_printf("USENET %d out of range 0 to %d, using 0\n", sound_duration_method, kLastDurationMethod);
            sound_duration_method = 0;
        }
        if (product % kTextInput == kMbrolaLines) read_impossible_pairs();
        if (product == 5)
            sound_listing();
        else if (call_back())
            run_chunks();
    }
    finish();
    return result;
}

// The waveform products need the voice's unit inventory.
bool Driver::refuse_product() {
    if (!is_waveform(product)) return false;
    if (!m.inventory) {
        log_printf("Product %d needs a unit inventory; this engine has none\n", product);
        result = 1;
        return true;
    }
    if (m.inventory->index().unit_count() > 0) return false;
    user_message("kelvara: the voice %s has no unit inventory in %s; nothing spoken\n", m.voice.c_str(),
                 m.inv_path.c_str());
    m.unusable = true;
    result = 1;
    return true;
}

bool Driver::open_output() {
    if (!has_output_name) return true;  // no output: the run writes nothing
    if (!output_name.empty() && output_name[0] == '-') {
        out = stdout;
        out_is_stdout = true;
        return true;
    }
    if (output_is_input()) {
        user_message("kelvara: the output %s is the input file; nothing written\n", output_name.c_str());
        m.output_failed = true;
        result = 1;
        return false;
    }
    out = counted_fopen(output_name.c_str(), "w+b");
    if (!out) {
        user_message("kelvara: cannot write %s: %s\n", output_name.c_str(), std::strerror(errno));
        m.output_failed = true;
        result = 1;
        return false;
    }
    // A waveform is written a pitch period at a time: a large buffer saves
    // a system call every few periods.
    out_buffer = std::make_unique<char[]>(kOutputBufferSize);
    std::setvbuf(out, out_buffer.get(), _IOFBF, kOutputBufferSize);
    // The header goes first, whatever the product; the finish completes it.
    header_kind = audio_kind_of(output_name);
    if (debug_level > 1) log_printf("Header kind %d\n", header_kind);
    if (header_kind != kAudioBare) {
        m.audio_header = new Audioheader;
        if (!m.audio_header->write(static_cast<Audiokind>(header_kind), out, sample_rate, m.bits_per_sample, m.mulaw)) {
            syndata_error("main", "cannot write the audio header", kErrorSetup);
            result = 1;
        }
    }
    return true;
}

// Opening the output empties it: it must not be the file the run reads.
bool Driver::output_is_input() const {
    const bool named_input =
        product == 5 ? input != "-" : product < kTextInput && (token_file_flag == 1 || !m.read_stdin);
    if (!named_input) return false;
    struct stat in, outside;
    return stat(input.c_str(), &in) == 0 && stat(output_name.c_str(), &outside) == 0 && in.st_dev == outside.st_dev &&
           in.st_ino == outside.st_ino;
}

void Driver::read_impossible_pairs() {
    // Without the pairs mbrola meets diphones its voices lack and speaks
    // them as silence: the file is required for the MBROLA product.
    const std::string path = m.data_path + "imppairs.xxx";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        report_unusable_file(path, "missing or unreadable", true);
        return;
    }
    std::string text;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
    std::fclose(f);
    impossible_pairs = std::make_unique<ImpossiblePairs>(std::move(text));
}

bool Driver::call_back() {
    if (debug_level > 3) log_printf("Before the Call %p\n", reinterpret_cast<void*>(callback));
    if (callback) callback();
    if (debug_level > 3) log_printf("After the Call - Finish %d\n", m.stop);
    return !m.stop;
}

void Driver::run_chunks() {
    for (;;) {
        if (debug_level > 0)
            log_printf("VOR LEXEMFILE Modus %d NPP %d  PP %d\n\n\n", product, m.skip_preprocessing, token_file_flag);
        bool give_up = false;
        token_file = checked(open_token_file(give_up));
        if (give_up) return;
        if (!token_file) {
            if (debug_level > 0) log_printf("LEXEMFILE NULL\n\n\n");
            result = 1;
            return;
        }
        product %= kTextInput;
        std::rewind(token_file);
        // The count starts once per run: the word list of standard input
        // covers every chunk, and no earlier entry is overwritten and lost.
        if (word_count && first_chunk) *word_count = 0;
        first_chunk = false;
        begin_chunk_output();
        Flow flow;
        while ((flow = pass()) == Flow::next_pass) drain_chunk_output();
        if (!end_chunk_output()) return;
        if (flow == Flow::finish || !m.read_stdin) return;
    }
}

// A chunk's text output goes to standard output in one write, or in writes
// of kChunkOutputBytes for a large chunk: a line-buffered stream would
// write each sentence, and a chunk of a file holds many (even one large
// fwrite leaves its tail to be written line by line). A waveform is written
// as it is made. One memory stream serves the run, so that its pages are
// not mapped afresh for every chunk.
void Driver::begin_chunk_output() {
    if (!chunked_input || !out_is_stdout || is_waveform(product)) return;
    if (!chunk_out) chunk_out = open_memstream(&chunk_text, &chunk_size);
    if (chunk_out) out = chunk_out;
}

bool Driver::end_chunk_output(bool run_over) {
    if (!chunk_out) return true;
    out = stdout;
    const bool again = write_chunk_output();
    if (run_over || !again) {
        std::fclose(chunk_out);
        chunk_out = nullptr;
        std::free(chunk_text);
        chunk_text = nullptr;
        chunk_size = 0;
    }
    return !output_errno && !std::ferror(stdout);
}

void Driver::drain_chunk_output() {
    // A stream that cannot start again would write its text a second time;
    // it is given up at the chunk's end.
    if (chunk_out && std::ftell(chunk_out) >= kChunkOutputBytes && !write_chunk_output() && !output_errno)
        output_errno = errno ? errno : EIO;
}

bool Driver::write_chunk_output() {
    if (std::fflush(chunk_out) != 0) output_errno = errno ? errno : ENOMEM;
    if (!output_errno) write_stdout(chunk_text, chunk_size);
    return !output_errno && std::fseek(chunk_out, 0, SEEK_SET) == 0;
}

// Past the stream, which holds nothing once flushed.
void Driver::write_stdout(const char* data, size_t size) {
    const int fd = fileno(stdout);
    if (fd < 0) {
        std::fwrite(data, 1, size, stdout);
        return;
    }
    if (std::fflush(stdout) != 0) return;
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done <= 0) {
            if (done < 0 && errno == EINTR) continue;
            output_errno = done < 0 ? errno : EIO;
            return;
        }
        data += done;
        size -= static_cast<size_t>(done);
    }
}

// Text files in the temporary directory have predictable names: they are
// created afresh so that a planted link cannot redirect them.
bool Driver::write_text_file(const std::string& name) {
    FILE* f = create_private_file(name, 0600);
    if (!f) return false;
    std::fprintf(f, "%s", input.c_str());
    return std::fclose(f) == 0;
}

FILE* Driver::open_token_file(bool& give_up) {
    if (token_file_flag == 1) {
        if (product < kTextInput) return counted_fopen(input.c_str(), "r");
        FILE* f = write_text_file(m.vv_name) ? counted_fopen(m.vv_name.c_str(), "r") : nullptr;
        if (!f) log_printf("Cannot open %s\n", m.vv_name.c_str());
        return f;
    }
    if (m.read_stdin && product < kTextInput) {
        chunked_input = true;
        return next_stdin_chunk();
    }
    std::string source = input;
    if (product >= kTextInput) {
        if (!write_text_file(m.tt_name)) {
            log_printf("Cannot open %s\n", m.tt_name.c_str());
            give_up = true;
            return nullptr;
        }
        source = m.tt_name;
    }
    if (!m.skip_preprocessing) {
        const int pre = preprocess(m.data_path + "morvent.ppr", m.data_path + "morvent.ppa", source, m.pp_name);
        if (pre == PREPROCESS_OK) {
            source = m.pp_name;
            if (product >= kTextInput) unlink(m.tt_name.c_str());
        } else if (pre == PREPROCESS_NO_OUTPUT) {
            // Reported on standard error; the text is not read unpreprocessed as if all were well.
            m.unusable = true;
            result = 1;
            give_up = true;
            return nullptr;
        }
    }
    return m.normaliser->next_input("", source.c_str(), m.read_stdin, m.temp_prefix.c_str(), m.vv_name.c_str());
}

// A token file that cannot be created must not end the run as if the text
// were done.
FILE* Driver::checked(FILE* tokens) {
    if (!tokens && m.normaliser->token_file_failed()) {
        user_message("kelvara: cannot create the temporary file %s\n", m.vv_name.c_str());
        m.unusable = true;
        result = 1;
    }
    return tokens;
}

// Standard input is preprocessed line by line with the same rules and lists
// as a named file; a chunk is each sentence as soon as its end is read (its
// mark, an empty line or the end of the input), so wrapped text reads as
// one sentence and a finished line is spoken at once.
FILE* Driver::next_stdin_chunk() {
    if (!line_preprocessor) {
        line_preprocessor =
            std::make_unique<LinePreprocessor>(m.data_path + "morvent.ppr", m.data_path + "morvent.ppa");
        m.normaliser->restart_lines();
    }
    close_token_file(false);
    std::string& line = input_line;
    std::string& text = preprocessed_line;
    for (;;) {
        const bool got = m.normaliser->read_input_line(line);
        VV::ChunkLine kind = got ? VV::ChunkLine::text : VV::ChunkLine::last;
        if (got && line.back() == '\n' && line.find_first_not_of(" \t\r\n") == std::string::npos)
            kind = VV::ChunkLine::blank;
        if (got)
            line_preprocessor->run(line, text);
        else
            text.clear();
        if (FILE* tokens = m.normaliser->next_line(text, kind, m.vv_name.c_str(), spare_tokens)) return tokens;
        if (m.normaliser->token_file_failed() || !got) return nullptr;
    }
}

void Driver::close_token_file(bool run_over) {
    // A chunk is read from memory; the token file stays for the next one.
    if (chunked_input && token_file) {
        counted_fclose(token_file);
        token_file = nullptr;
    }
    if (!run_over && chunked_input) return;
    if (spare_tokens) {
        counted_fclose(spare_tokens);
        spare_tokens = nullptr;
        unlink(m.vv_name.c_str());
    }
    if (!token_file) return;
    counted_fclose(token_file);
    token_file = nullptr;
    unlink(m.vv_name.c_str());
    if (!m.skip_preprocessing) unlink(m.pp_name.c_str());
}

// A fatal error inside the run: the output is completed and closed, the
// temporary files go, and the engine is ready for another run.
void Driver::abandon() { finish(); }

void Driver::finish() {
    log_flush();
    end_chunk_output(true);
    // A header of kinds 1 to 3 is completed (and the output closed) by its writer.
    if (out) {
        bool failed = std::ferror(out) != 0 || output_errno != 0;
        if (m.audio_header)
            failed = !m.audio_header->fix(static_cast<Audiokind>(header_kind), out) || failed;
        else if (out_is_stdout)
            failed = std::fflush(stdout) != 0 || failed;
        else
            failed = counted_fclose(out) != 0 || failed;
        if (failed) {
            const int saved = output_errno ? output_errno : errno;
            user_message("kelvara: cannot write %s: %s\n", out_is_stdout ? "standard output" : output_name.c_str(),
                         std::strerror(saved ? saved : EIO));
            m.output_failed = true;
            result = 1;
        }
    }
    out = nullptr;
    if (product != 5) close_token_file();
    if (spare_tokens) close_token_file();
    unlink(m.pp_name.c_str());
    unlink(m.vv_name.c_str());
    m.busy = 0;
    delete m.audio_header;
    m.audio_header = nullptr;
    m.stop = 0;
}
