/*
 * Checks the audio headers that Audioheader writes before the samples and completes afterwards:
 * WAV and AU byte by byte at fixed offsets read with at_le and at_be32, and the VOC block layout.
 * Each test writes a provisional header, adds sample bytes and calls fix, fix_wav, fix_voc or
 * complete_open_headers, then reads the file back. Later tests cover completion failing on a pipe
 * or a full device, outputs too long for 32-bit lengths, the kind chosen from the output name, and
 * the Morvent driver adding and completing headers with open_file_count back at zero.
 */
#include "audio_header.h"
#include "byte_fields.h"
#include "diag.h"
#include "inventory_files.h"
#include "morvent.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes a header of `kind`, then `samples` bytes, completes it and gives the file.
std::string written(const TempDir& dir, Audiokind kind, size_t samples, int khz = 16, int bits = 16, int mulaw = 1,
                    int* fixed = nullptr) {
    std::string path = dir.file("out");
    FILE* f = counted_fopen(path.c_str(), "w+b");
    Audioheader h;
    EXPECT_EQ(h.write(kind, f, khz, bits, mulaw), 1);
    // Every sample byte is 0x55, so the completed lengths can be checked against the known count
    // `samples`.
    std::string data(samples, '\x55');
    std::fwrite(data.data(), 1, data.size(), f);
    int r = h.fix(kind, f);
    if (fixed) *fixed = r;
    return read_file(path);
}

TEST(Audioheader, WavLayoutBeforeAndAfterCompletion) {
    TempDir dir;
    // A plain tmpfile, not counted_fopen, so the provisional header can be read back before any
    // completion.
    FILE* f = std::tmpfile();
    Audioheader h;
    ASSERT_EQ(h.write_wav(f, 16, 16), 1);
    std::fflush(f);
    std::rewind(f);
    std::string before(kWavHeaderSize, '\0');
    ASSERT_EQ(std::fread(&before[0], 1, before.size(), f), before.size());
    std::fclose(f);
    EXPECT_EQ(before.substr(0, 4), "RIFF");
    // Before completion the RIFF size at 4 and the data size at 40 are both 16; the loop below
    // shows completion replacing them.
    EXPECT_EQ(at_le(before, 4, 4), 16u);
    EXPECT_EQ(before.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(at_le(before, 16, 4), 16u);
    EXPECT_EQ(at_le(before, 20, 2), 1u);
    EXPECT_EQ(at_le(before, 22, 2), 1u);
    EXPECT_EQ(at_le(before, 24, 4), 16000u);
    // The byte rate is 16000 samples per second times 2 bytes per mono 16-bit sample, and block
    // align at 32 is those 2 bytes.
    EXPECT_EQ(at_le(before, 28, 4), 32000u);
    EXPECT_EQ(at_le(before, 32, 2), 2u);
    EXPECT_EQ(at_le(before, 34, 2), 16u);
    EXPECT_EQ(before.substr(36, 4), "data");
    EXPECT_EQ(at_le(before, 40, 4), 16u);
    EXPECT_EQ(h.byte_rate, 32000);

    // With 100 sample bytes the file is 144 bytes, the RIFF size 136 and the data size 100;
    // offsets 8 to 39 must not change.
    for (size_t samples : {0u, 100u}) {
        std::string after = written(dir, kAudioWav, samples);
        ASSERT_EQ(after.size(), 44 + samples);
        EXPECT_EQ(at_le(after, 4, 4), 36 + samples);
        EXPECT_EQ(at_le(after, 40, 4), samples);
        EXPECT_EQ(after.substr(8, 32), before.substr(8, 32));
    }
}

TEST(Audioheader, AuLayoutIsBigEndianWithItsEncoding) {
    TempDir dir;
    LogCapture log;
    std::string empty = written(dir, kAudioAu, 0);
    // The header size 32 at offset 4 is the whole file, since no samples follow, so the completed
    // data size at 8 is 0.
    ASSERT_EQ(empty.size(), 32u);
    EXPECT_EQ(empty.substr(0, 4), ".snd");
    EXPECT_EQ(at_be32(empty, 4), 32u);
    EXPECT_EQ(at_be32(empty, 8), 0u);
    EXPECT_EQ(at_be32(empty, 12), 3u);
    EXPECT_EQ(at_be32(empty, 16), 16000u);
    EXPECT_EQ(at_be32(empty, 20), 1u);
    EXPECT_EQ(empty.substr(24), std::string(8, '\0'));
    EXPECT_EQ(at_be32(written(dir, kAudioAu, 64), 8), 64u);
    // Writing an AU header must log these two lines, in this order.
    EXPECT_NE(log.text().find("au header\nbyteturned header\n"), std::string::npos);

    // Before completion the size is unknown.
    FILE* f = std::tmpfile();
    Audioheader h;
    h.write_au(f, 8, 16, 1);
    std::fflush(f);
    EXPECT_EQ(file_length(f), 32);
    std::rewind(f);
    std::string before(32, '\0');
    ASSERT_EQ(std::fread(&before[0], 1, 32, f), 32u);
    std::fclose(f);
    // The data size stays 0xFFFFFFFF until fix runs, and khz 8 gives the rate 8000, so the rate
    // field is khz times 1000.
    EXPECT_EQ(at_be32(before, 8), 0xFFFFFFFFu);
    EXPECT_EQ(at_be32(before, 16), 8000u);

    struct {
        int bits, mulaw;
        uint32_t encoding;
    } cases[] = {{16, 1, 3}, {16, 0, 3}, {8, 1, 1}, {8, 0, 2}};
    // At 16 bits the encoding is 3 whatever mulaw says; at 8 bits mulaw 1 gives 1 and mulaw 0
    // gives 2.
    for (auto c : cases)
        EXPECT_EQ(at_be32(written(dir, kAudioAu, 0, 16, c.bits, c.mulaw), 12), c.encoding) << c.bits << c.mulaw;
}

TEST(Audioheader, VocLayoutWithTerminatorAndBlockLength) {
    TempDir dir;
    std::string empty = written(dir, kAudioVoc, 0, 22);
    // The 43 bytes are the 26-byte file header, the block's type byte and 3-byte length, its 12
    // bytes of fields and the 1-byte terminator.
    ASSERT_EQ(empty.size(), 43u);
    EXPECT_EQ(empty.substr(0, 19), "Creative Voice File");
    EXPECT_EQ(static_cast<unsigned char>(empty[19]), 0x1Au);
    EXPECT_EQ(at_le(empty, 20, 2), 26u);
    EXPECT_EQ(at_le(empty, 22, 2), 0x0114u);
    EXPECT_EQ(at_le(empty, 24, 2), 0x111Fu);
    EXPECT_EQ(empty[26], 9);
    // The block length counts its 12 bytes of fields plus the samples: 12 for none, 1012 for 1000
    // sample bytes in a 1043-byte file.
    EXPECT_EQ(at_le(empty, 27, 3), 12u);
    EXPECT_EQ(at_le(empty, 30, 4), 22000u);
    EXPECT_EQ(empty[34], 16);
    EXPECT_EQ(empty[35], 1);
    EXPECT_EQ(at_le(empty, 36, 2), 4u);
    EXPECT_EQ(at_le(empty, 38, 4), 0u);
    EXPECT_EQ(empty[42], 0);  // the terminator block
    std::string full = written(dir, kAudioVoc, 1000);
    EXPECT_EQ(full.size(), 1043u);
    EXPECT_EQ(at_le(full, 27, 3), 1012u);
    EXPECT_EQ(full.back(), 0);
    // The rate field keeps the low 16 bits.
    EXPECT_EQ(at_le(written(dir, kAudioVoc, 0, 70), 30, 4), 70000u & 0xFFFFu);
}

TEST(Audioheader, CompletionThatCannotSeekOrWriteIsReported) {
    LogCapture log;
    int fds[2];
    // A pipe's write end cannot seek back to the header, so fix_wav returns 0 and logs the failure
    // under its own name.
    ASSERT_EQ(pipe(fds), 0);
    FILE* reader = fdopen(fds[0], "rb");
    FILE* pipe_out = fdopen(fds[1], "wb");
    ++open_file_count;  // as if opened through counted_fopen
    Audioheader h;
    h.write_wav(pipe_out, 16, 16);
    EXPECT_EQ(h.fix_wav(pipe_out), 0);
    std::fclose(reader);
    EXPECT_NE(log.text().find("(Audioheader_fix_wav) : cannot complete the audio header"), std::string::npos);

    // On Linux every write to /dev/full fails; where the device cannot be opened, this part is
    // skipped.
    FILE* full = counted_fopen("/dev/full", "w+b");
    if (full) {
        h.write_voc(full, 16);
        EXPECT_EQ(h.fix_voc(full), 0);
        EXPECT_NE(log.text().find("(Audioheader_fix_voc)"), std::string::npos);
    }
}

// The VOC blocks of a file: (type, length) in order, up to the terminator.
std::vector<std::pair<int, size_t>> voc_blocks(const std::string& file) {
    std::vector<std::pair<int, size_t>> blocks;
    // Blocks start after the 26-byte file header; each is a type byte, a 3-byte little-endian
    // length and that many bytes.
    size_t at = 26;
    while (at < file.size() && file[at] != 0) {
        const size_t length = at_le(file, at + 1, 3);
        blocks.emplace_back(file[at], length);
        at += 4 + length;
    }
    // The walk must stop on a terminator that is the file's last byte.
    EXPECT_EQ(at + 1, file.size());
    return blocks;
}

// More samples than one VOC block holds go on in further blocks, whether
// the header is completed at the end or by a signal's handler.
TEST(Audioheader, LongVocOutputsGoOnInBlocksOfTheirOwn) {
    TempDir dir;
    // Enough sample bytes to fill the first block, one further block and 5000 bytes more, so three
    // blocks are expected.
    const size_t samples = static_cast<size_t>(kVocFirstBlockBytes + kVocBlockBytes + 5000);
    const std::string bytes(1 << 20, '\x11');
    for (bool by_signal : {false, true}) {
        const std::string path = dir.file(by_signal ? "s.voc" : "e.voc");
        FILE* f = counted_fopen(path.c_str(), "w+b");
        ASSERT_NE(f, nullptr);
        Audioheader h;
        ASSERT_EQ(h.write(kAudioVoc, f, 16, 16, 0), 1);
        size_t written = 0;
        while (written < samples) {
            // Chunks of at most 1048574 bytes, sent through write_audio rather than fwrite.
            const size_t n = std::min(bytes.size() - 2, samples - written);
            ASSERT_EQ(write_audio(f, reinterpret_cast<const uint8_t*>(bytes.data()), n), n);
            written += n;
        }
        if (by_signal) {
            std::fflush(f);
            // The signal path completes the open headers with complete_open_headers, then closes
            // the file with plain fclose and lowers open_file_count itself.
            complete_open_headers();
            std::fclose(f);
            --open_file_count;
        } else {
            ASSERT_EQ(h.fix(kAudioVoc, f), 1);
        }
        const std::string file = read_file(path);
        const auto blocks = voc_blocks(file);
        ASSERT_EQ(blocks.size(), 3u) << by_signal;
        // Only the first block, of type 9, carries the 12 bytes of fields; the later blocks of
        // type 2 hold samples alone.
        EXPECT_EQ(blocks[0], std::make_pair(9, static_cast<size_t>(12 + kVocFirstBlockBytes)));
        EXPECT_EQ(blocks[1], std::make_pair(2, static_cast<size_t>(kVocBlockBytes)));
        EXPECT_EQ(blocks[2], std::make_pair(2, static_cast<size_t>(5000)));
        unlink(path.c_str());
    }
}

// A WAV longer than its 32-bit lengths can say keeps the largest lengths
// (and says so), never a wrapped small one.
TEST(Audioheader, WavBeyondFourGigabytesKeepsTheLargestLengths) {
    TempDir dir;
    const std::string path = dir.file("big.wav");
    FILE* f = counted_fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    Audioheader h;
    ASSERT_EQ(h.write(kAudioWav, f, 16, 16, 0), 1);
    // A sparse file: the samples' room without writing them.
    ASSERT_EQ(fseeko(f, (1LL << 32) + 100, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite("ab", 1, 2, f), 2u);
    testing::internal::CaptureStderr();
    // The file ends at 2^32 + 102 bytes, so its data is 2^32 + 58 bytes, more than 32 bits hold;
    // fix still returns 1 and warns on stderr.
    EXPECT_EQ(h.fix(kAudioWav, f), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("more samples than its header can count"), std::string::npos) << said;
    FILE* in = std::fopen(path.c_str(), "rb");
    std::string head(44, '\0');
    ASSERT_EQ(std::fread(&head[0], 1, head.size(), in), head.size());
    std::fclose(in);
    unlink(path.c_str());
    // Both lengths stop at 0xFFFFFFFF instead of wrapping to 94 and 58.
    EXPECT_EQ(at_le(head, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(at_le(head, 40, 4), 0xFFFFFFFFu);
}

// A device takes the samples; there is no header to go back to.
TEST(Audioheader, ADeviceOutputNeedsNoCompletion) {
    // /dev/null stands for a device output: fix returns 1 for each kind with no header to go back
    // to.
    for (Audiokind kind : {kAudioWav, kAudioAu, kAudioVoc}) {
        FILE* f = counted_fopen("/dev/null", "w+b");
        ASSERT_NE(f, nullptr);
        Audioheader h;
        ASSERT_EQ(h.write(kind, f, 16, 16, 0), 1);
        EXPECT_EQ(h.fix(kind, f), 1) << kind;
    }
}

TEST(Audioheader, KindFromTheOutputName) {
    struct {
        const char* name;
        Audiokind kind;
    } cases[] = {{"x.wav", kAudioWav}, {"x.au", kAudioAu}, {"x.voc", kAudioVoc}, {"x.raw", kAudioBare},
                 {"x.voc.au", kAudioVoc}, {"x.au.wav", kAudioAu}, {"x.wavy", kAudioWav}, {"-", kAudioBare}};
    // The name is matched by more than its last extension: x.wavy is WAV and x.voc.au is VOC.
    for (auto c : cases) EXPECT_EQ(audio_kind_of(c.name), c.kind) << c.name;
}

// The driver writes the header when it opens a named output and completes
// it at the end of the run, whatever the product.
class DriverHeaders : public testing::Test {
protected:
    void SetUp() override {
        // The engine works on a copy of the data directory inside the test's own temporary tree.
        ASSERT_EQ(run_command("cp -r '" KELVARA_DATA_DIR ".' '" + data.path() + "'").status, 0);
        engine = std::make_unique<Morvent>("78", data.path().c_str(), temp.path().c_str(), 0, 0, 1, 1);
    }
    PrivateHome home;
    TempDir data, temp;
    std::unique_ptr<Morvent> engine;
};

TEST_F(DriverHeaders, NamedOutputsGetTheirHeaderCompleted) {
    for (const char* name : {"out.wav", "out.au", "out.au.voc", "out.txt"}) {
        std::string out = temp.file(name);
        EXPECT_EQ(engine->Process(out.c_str(), 14, "Haus .", 1, nullptr, nullptr, nullptr, nullptr), 0) << name;
        std::string file = read_file(out);
        Audiokind kind = audio_kind_of(name);
        // These are lower bounds on the file size; 42 for VOC leaves out the terminator byte.
        size_t header = kind == kAudioWav ? 44 : kind == kAudioAu ? 32 : kind == kAudioVoc ? 42 : 0;
        ASSERT_GT(file.size(), header) << name;
        EXPECT_NE(file.find("Haus"), std::string::npos) << name;
        if (kind == kAudioWav) {
            EXPECT_EQ(file.compare(0, 4, "RIFF"), 0);
            EXPECT_EQ(at_le(file, 40, 4), file.size() - 44);
        } else if (kind == kAudioAu) {
            EXPECT_EQ(file.compare(0, 4, ".snd"), 0);
            EXPECT_EQ(at_be32(file, 8), file.size() - 32);
        } else if (kind == kAudioVoc) {
            EXPECT_EQ(file.compare(0, 5, "Creat"), 0);
            // 31 is the 26-byte header, the block's type and length bytes and the terminator, so a
            // 1043-byte file must state 1012.
            EXPECT_EQ(at_le(file, 27, 3), file.size() - 31);
            EXPECT_EQ(file.back(), '\0');
        } else {
            EXPECT_EQ(file.find("RIFF"), std::string::npos);
            // A bare text output has no header and ends in a newline.
            EXPECT_EQ(file.back(), '\n');
        }
    }
    // Every file the runs opened must have been closed again.
    EXPECT_EQ(open_file_count, 0);
}

TEST_F(DriverHeaders, FailedCompletionMakesTheResultOne) {
    // A FIFO opens for update but cannot seek back to the header.
    std::string out = temp.file("fifo.wav");
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    // A failed completion turns the run's result to 1, and the file count still returns to zero.
    EXPECT_EQ(engine->Process(out.c_str(), 14, "Haus .", 1, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(open_file_count, 0);
}

}  // namespace
