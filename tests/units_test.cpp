// kelvara-units: the unit lists of German prose through the shipped front
// end, against an index that holds every unit asked for, and the same lists
// again from an inventory made of exactly the units asked for.
#include "inventory_files.h"
#include "test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

std::string tool() {
    std::string self = KELVARA_BINARY;
    return self.substr(0, self.rfind('/') + 1) + "kelvara-units";
}

TEST(UnitsTool, PrintsTheUnitListOfEachSentence) {
    PrivateHome home;
    TempDir temp;
    temp.write("in.txt", "Guten Tag.\n");
    CommandResult r = run_command(tool() + " --check < " + temp.file("in.txt") + " 2>" + temp.file("err"));
    ASSERT_EQ(r.status, 0) << read_file(temp.file("err"));
    EXPECT_EQ(r.out.rfind("# 1: pau _g g u: _t t @ n _t t a: _k k pau\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("a     gu:    _g   &u:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("e     a:k   &a:     -   2.5"), std::string::npos) << r.out;
    EXPECT_NE(read_file(temp.file("err")).find("sentences 1, "), std::string::npos);
}

TEST(UnitsTool, GermanProseStaysInsideItsSentences) {
    PrivateHome home;
    TempDir temp;
    const std::string prose = temp.file("prose.txt");
    const int sample = run_command("sh " KELVARA_SOURCE_DIR "tools/prose-sample.sh 100 > " + prose).status;
    if (sample == 2) GTEST_SKIP() << "fortunes-de is not installed";
    ASSERT_EQ(sample, 0);

    const std::string asked = temp.file("asked.txt");
    CommandResult every = run_command(tool() + " --check --asked " + asked + " < " + prose + " 2>" + temp.file("err"));
    const std::string summary = read_file(temp.file("err"));
    ASSERT_EQ(every.status, 0) << summary;
    EXPECT_EQ(every.out.find("# outside"), std::string::npos);
    int sentences = 0;
    ASSERT_EQ(std::sscanf(summary.c_str(), "sentences %d", &sentences), 1) << summary;
    EXPECT_GE(sentences, 300) << summary;

    // An inventory of exactly those units gives the same lists.
    std::string index = index_header(16000);
    std::ifstream in(asked);
    std::string name;
    char kind;
    int units = 0;
    while (in >> name >> kind) {
        index += index_record(name, kind, 0, 0, 0, 0, 0, 0);
        ++units;
    }
    ASSERT_GT(units, 1000);
    temp.write("v.ind", index);
    CommandResult recorded =
        run_command(tool() + " --check --voice " + temp.path() + " v < " + prose + " 2>" + temp.file("err2"));
    ASSERT_EQ(recorded.status, 0) << read_file(temp.file("err2"));
    EXPECT_TRUE(recorded.out == every.out);
}

}  // namespace
