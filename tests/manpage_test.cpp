// The manual pages are written by hand: these checks keep them in step with
// the programs' usage text and with the README.
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// The option letters of a usage text: the lines "  -p path ...", "  -m | -f ...".
std::set<char> usage_options(const std::string& usage) {
    std::set<char> letters;
    static const std::regex line("(^|\n)  -([a-z])( \\| -([a-z]))?");
    for (std::sregex_iterator it(usage.begin(), usage.end(), line), end; it != end; ++it) {
        letters.insert((*it)[2].str()[0]);
        if ((*it)[4].matched) letters.insert((*it)[4].str()[0]);
    }
    return letters;
}

// The section of a manual page that begins with ".SH NAME".
std::string section(const std::string& page, const std::string& name) {
    const size_t start = page.find(".SH " + name + "\n");
    if (start == std::string::npos) return "";
    const size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The option letters of a manual page's OPTIONS: the items after ".TP".
std::set<char> page_options(const std::string& page) {
    std::set<char> letters;
    const std::string options = section(page, "OPTIONS");
    static const std::regex item("\\.TP\n\\.B[IR]? \\\\-([a-z])( \" \\| \" \\\\-([a-z]))?");
    for (std::sregex_iterator it(options.begin(), options.end(), item), end; it != end; ++it) {
        letters.insert((*it)[1].str()[0]);
        if ((*it)[3].matched) letters.insert((*it)[3].str()[0]);
    }
    return letters;
}

// The statuses listed under EXIT STATUS.
std::set<int> page_statuses(const std::string& page) {
    std::set<int> statuses;
    const std::string text = section(page, "EXIT STATUS");
    static const std::regex item("\\.TP\n\\.B ([0-9]+)\n");
    for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it)
        statuses.insert(std::stoi((*it)[1].str()));
    return statuses;
}

// The statuses of the README's "Exit status:" sentence: "0 when ..., 1 when ..., 2 for ...".
std::set<int> readme_statuses(const std::string& readme) {
    std::set<int> statuses;
    const size_t start = readme.find("Exit status:");
    if (start == std::string::npos) return statuses;
    const std::string sentence = readme.substr(start, readme.find(". ", start) - start);
    static const std::regex item("(^|[:,]\\s)([0-9]+)\\s(when|for)");
    for (std::sregex_iterator it(sentence.begin(), sentence.end(), item), end; it != end; ++it)
        statuses.insert(std::stoi((*it)[2].str()));
    return statuses;
}

TEST(ManualPages, AgreeWithTheUsageTextAndTheReadme) {
    const std::string readme = read_file(KELVARA_SOURCE_DIR "README.md");
    const std::set<int> statuses = readme_statuses(readme);
    ASSERT_EQ(statuses, (std::set<int>{0, 1, 2}));
    for (const std::string& program : {std::string(KELVARA_BINARY), std::string(KELVARA_SYNTH_BINARY)}) {
        const std::string name = program.substr(program.rfind('/') + 1);
        SCOPED_TRACE(name);
        const std::string page = read_file(KELVARA_SOURCE_DIR "man/" + name + ".1");
        ASSERT_FALSE(page.empty());
        const auto usage = run_command(program + " -h");
        ASSERT_EQ(usage.status, 0);
        const std::set<char> options = usage_options(usage.out);
        EXPECT_EQ(options, (std::set<char>{'p', 'm', 'f', 'd', 'v', 'i', 'o', 'h'}));
        EXPECT_EQ(page_options(page), options);
        EXPECT_EQ(page_statuses(page), statuses);
        // The version of the page is the program's.
        const auto version = run_command(program + " -v");
        const std::string number = version.out.substr(version.out.rfind(' ') + 1, 4);
        EXPECT_NE(page.find("\"kelvara " + number + "\""), std::string::npos) << number;
        // The default data directory the usage text names.
        EXPECT_NE(usage.out.find("/usr/local/kelvara/data/"), std::string::npos);
        EXPECT_NE(page.find("/usr/local/kelvara/data/"), std::string::npos);
        // "--help" is -h.
        EXPECT_EQ(run_command(program + " --help").out, usage.out);
    }
}

}  // namespace
