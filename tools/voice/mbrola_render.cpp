/*
 * Runs the external mbrola program on a phoneme text and reads its raw output back as 16-bit
 * samples. The constructor makes a private temporary directory under TMPDIR, or /tmp when that is
 * unset or empty. render writes the text there, spawns mbrola through a PATH lookup with stdout
 * and stderr sent to a log, waits for it, collects unknown-diphone warnings from the log and
 * decodes the raw file. Every render reuses the same three file names, and the destructor removes
 * them and the directory.
 */
#include "mbrola_render.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

MbrolaRenderer::MbrolaRenderer(std::string voice) : voice_(std::move(voice)) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvara-record.XXXXXX";
    // mkdtemp fills in the XXXXXX in place; on failure dir_ stays empty, which ok() reports.
    if (mkdtemp(&templ[0])) dir_ = templ;
}

MbrolaRenderer::~MbrolaRenderer() {
    if (dir_.empty()) return;
    std::remove((dir_ + "/unit.pho").c_str());
    std::remove((dir_ + "/unit.raw").c_str());
    std::remove((dir_ + "/mbrola.log").c_str());
    rmdir(dir_.c_str());
}

bool MbrolaRenderer::render(const std::string& pho, std::vector<int16_t>& samples, std::string& error) {
    samples.clear();
    missing_.clear();
    const std::string pho_path = dir_ + "/unit.pho", raw_path = dir_ + "/unit.raw", log_path = dir_ + "/mbrola.log";
    {
        std::ofstream out(pho_path, std::ios::binary | std::ios::trunc);
        out << pho;
        if (!out) {
            error = "cannot write " + pho_path;
            return false;
        }
    }
    // Removing the old raw file keeps a previous call's samples from being decoded when this run
    // writes none; that case ends in the empty-samples error.
    std::remove(raw_path.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // stderr shares the log with stdout, so both failure text and warnings are read from the one
    // file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // -e: a diphone the voice lacks is bridged instead of ending the run.
    const char* argv[] = {"mbrola", "-e", voice_.c_str(), pho_path.c_str(), raw_path.c_str(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "mbrola", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = "cannot start mbrola";
        return false;
    }
    int status = 0;
    // A wait error, death by a signal or a nonzero exit counts as failure, and the first 200
    // characters of the log become the message.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream log(log_path);
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        error = "mbrola failed: " + text.substr(0, 200);
        return false;
    }
    {
        // "Warning: h-_ unknown, replaced with _-_"
        std::ifstream log(log_path);
        // A word containing a hyphen that is directly followed by the word "unknown," is recorded
        // as a missing diphone.
        for (std::string word, last; log >> word; last = word)
            if (word == "unknown," && last.find('-') != std::string::npos) missing_.push_back(last);
    }
    std::ifstream in(raw_path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Little-endian pairs: bytes 0x34 0x12 give 0x1234. An odd trailing byte is dropped by the
        // halving above.
        const unsigned lo = static_cast<unsigned char>(bytes[2 * i]), hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
    if (samples.empty()) {
        error = "mbrola wrote no samples";
        return false;
    }
    return true;
}
