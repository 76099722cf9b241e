/*
 * Loads a regression tree from a text file and evaluates it for one input vector. The file gives
 * the node count N and the input count K, then a node list in which each node either tests one
 * 1-based input against a threshold or is a leaf (input 0), then K+1 linear coefficients per node.
 * Nodes sit in heap order, so node i has children 2i+1 and 2i+2; read() checks every split so
 * evaluate() can follow those indices unchecked. The file also holds duration_tree, which walks a
 * decision table over named slots of a duration record.
 */
#include "tsr.h"

#include "diag.h"
#include "text_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One line without its line end; false at the end of the file. `too_long`
// is set when the line exceeds the limit.
bool next_line(FILE* f, std::string& line, bool& too_long) {
    if (!read_text_line(f, line)) return false;
    strip_line_end(line);
    // The limit is checked after the line end is stripped, so only the line's content counts.
    too_long = line.size() > kTsrLineLimit;
    return true;
}

// Trailing text is ignored, so '12 nodes' reads 12. Parsing fails when no digit is read or when
// the value overflows long (ERANGE).
bool parse_int(const std::string& line, long& value) {
    const char* s = line.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtol(s, &end, 10);
    return end != s && errno == 0;
}

}  // namespace

TSR::TSR(const char* name, const char* directory) {
    path = std::string(directory ? directory : "") + (name ? name : "");
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        log_printf("Cannot Open %s\n", path.c_str());
        note_missing_optional_file(path, "duration method 3 (USENET) uses the statistics");
        return;
    }
    // A partly read file could leave sized vectors with only some rows filled; emptying them and
    // zeroing N and K makes evaluate return 0 instead.
    if (!read(f)) {
        coefficients.clear();
        split.clear();
        threshold.clear();
        N = K = 0;
    }
    std::fclose(f);
}

// Returns false so that every check in read can end with 'return reject(...)'. The message is kept
// in fault and also goes to both the log and stderr.
bool TSR::reject(const std::string& message) {
    bad = true;
    fault = path + ": " + message;
    log_printf("TSR: %s\n", fault.c_str());
    std::fprintf(stderr, "kelvara: regression tree %s\n", fault.c_str());
    return false;
}

bool TSR::read(FILE* f) {
    std::string line;
    bool too_long = false;
    int line_no = 0;
    auto get = [&](const char* what) -> bool {
        if (!next_line(f, line, too_long)) return reject(std::string("file ends before ") + what);
        ++line_no;
        if (too_long)
            return reject("line " + std::to_string(line_no) + " is longer than " + std::to_string(kTsrLineLimit) +
                          " characters");
        return true;
    };
    long n = 0, k = 0;
    // If get failed it has already rejected the file, so checking bad avoids a second report; only
    // a line that is present but holds no number is rejected here.
    if (!get("the node count") || !parse_int(line, n)) return bad ? false : reject("no node count on line 1");
    if (!get("the input count") || !parse_int(line, k)) return bad ? false : reject("no input count on line 2");
    if (n < 0 || n > kTsrMaxNodes) return reject("node count " + std::to_string(n) + " outside 0.." +
                                                 std::to_string(kTsrMaxNodes));
    if (k < 0 || k > kTsrMaxInputs) return reject("input count " + std::to_string(k) + " outside 0.." +
                                                  std::to_string(kTsrMaxInputs));
    N = static_cast<int>(n);
    K = static_cast<int>(k);
    // Every node gets K+1 coefficients with the intercept first, nodes that split included,
    // because the file lists them for all N nodes.
    coefficients.assign(static_cast<size_t>(N), std::vector<float>(static_cast<size_t>(K) + 1, 0.0f));
    split.assign(static_cast<size_t>(N), 0);
    threshold.assign(static_cast<size_t>(N), 0.0f);
    // Two lines are read and only the second is expected to hold 'Nodes:'; a missing keyword is
    // only logged.
    if (!get("the node list")) return false;
    if (!get("the node list")) return false;
    if (line.find("Nodes:") == std::string::npos) log_printf("TSR: Keyword 'Nodes:' missed\n");
    for (int i = 0; i < N; ++i) {
        if (!get("all nodes are listed")) return false;
        int number = 0, variable = 0;
        float value = 0.0f;
        if (std::sscanf(line.c_str(), "%d %d %f", &number, &variable, &value) != 3)
            return reject("node line " + std::to_string(line_no) + " is not \"number variable threshold\"");
        // A wrong number is only logged; the node's position in the file decides its index.
        if (number != i + 1) log_printf("TSR: Node number mismatch %d %d\n", number, i + 1);
        if (variable < 0 || variable > K)
            return reject("node " + std::to_string(i + 1) + " tests input " + std::to_string(variable) +
                          " of " + std::to_string(K));
        // With heap indices a splitting node i needs 2i+2 < N. Example: with N=3 only node 0 can
        // split, into children 1 and 2; node 1 would need node 4 and is rejected.
        if (variable != 0 && static_cast<long>(i) * 2 + 2 >= N)
            return reject("node " + std::to_string(i + 1) + " splits but its children lie beyond the " +
                          std::to_string(N) + " nodes");
        split[static_cast<size_t>(i)] = variable;
        threshold[static_cast<size_t>(i)] = value;
    }
    if (!get("the regression part") || !get("the regression part")) return false;
    if (line.find("Regression:") == std::string::npos) log_printf("TSR: Keyword 'Regression:' missed\n");
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j <= K; ++j) {
            if (!get("all coefficients are listed")) return false;
            int index = 0;
            char word[512];
            float value = 0.0f;
            // Index and word are read only to check the line's shape. Only value is kept, and by
            // position: line j of node i becomes coefficient j.
            if (std::sscanf(line.c_str(), "%d %511s %f", &index, word, &value) != 3)
                return reject("coefficient line " + std::to_string(line_no) + " is not \"number word value\"");
            coefficients[static_cast<size_t>(i)][static_cast<size_t>(j)] = value;
        }
        // The line after each node's coefficients carries nothing; the last may be missing.
        if (!next_line(f, line, too_long) && i + 1 < N) return reject("file ends before all coefficients are listed");
        ++line_no;
    }
    return true;
}

// input must hold at least K values.
float TSR::evaluate(const float* input) const {
    if (N == 0) return 0.0f;
    size_t i = 0;
    while (split[i] != 0) {
        const int s = split[i];
        // Ties go left: an input equal to the threshold takes child 2i+1. split is 1-based, so
        // split 3 reads input[2].
        i = threshold[i] >= input[s - 1] ? 2 * i + 1 : 2 * i + 2;
    }
    const std::vector<float>& c = coefficients[i];
    float r = c[0];
    // At the leaf the result is the intercept plus the dot product of the K inputs with the
    // remaining coefficients.
    for (int j = 0; j < K; ++j) r += input[j] * c[static_cast<size_t>(j) + 1];
    return r;
}

// Index 0 is empty, so the named slots start at 1.
const char* const duration_tree_slot_names[DurationTreeRecord::SlotCount] = {"",        "ACAT",     "FACCE", "LANGKURZ", "VOKAL",  "KONS_ART",
                                                  "VOR_HIN", "OF_GE",    "GERUNDET", "SH_SL", "FOSO",   "PHR_POS",
                                                  "PLDISVH", "PLIDS",    "SONR",  "STRESS"};

float duration_tree(const DurationTreeRecord& r, const DecisionTable& tree) {
    return walk_decision_tree(
        tree, duration_tree_slot_names,
        [&](int slot) {
            // Slots outside the record read as an empty string or 0, so no index leaves the
            // record's arrays.
            return slot >= 0 && slot < DurationTreeRecord::SlotCount ? r.text[static_cast<size_t>(slot)].c_str() : "";
        },
        [&](int slot) { return slot >= 0 && slot < DurationTreeRecord::SlotCount ? r.number[static_cast<size_t>(slot)] : 0.0f; },
        debug_level >= 2);
}

// The same walk, over the built-in duration_tree_table.
float duration_tree(const DurationTreeRecord& r) { return duration_tree(r, duration_tree_table); }
