// The preprocessor for named input files: token window, rules, abbreviation
// list and category expansion, writing the preprocessed text that the
// normaliser reads.
#pragma once

#include <string>

// Results of preprocess(). Anything but PREPROCESS_OK means the output is not
// to be used; PREPROCESS_NO_INPUT and PREPROCESS_NO_OUTPUT are already
// reported on standard error and should fail the run.
constexpr int PREPROCESS_OK = 0;
constexpr int PREPROCESS_NO_RULES = 2;   // rules file missing: output left empty
constexpr int PREPROCESS_NO_INPUT = 3;   // input file cannot be opened
constexpr int PREPROCESS_NO_OUTPUT = 4;  // output file cannot be created

// Runs the preprocessor over input_path ("-" for standard input) into
// output_path. abbreviation_path may be empty (no list). The files that the
// text's "{UsePrepocRules:" and "{UseAbbreviationList:" commands name are
// looked up in the directory of rules_path (the data directory).
int preprocess(const std::string& rules_path, const std::string& abbreviation_path,
               const std::string& input_path, const std::string& output_path);
