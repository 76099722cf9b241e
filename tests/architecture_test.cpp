// The map of the engine in docs/ARCHITECTURE.md names files of the tree; a
// renamed or removed file must not leave the map pointing nowhere.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const kTreeDirectories[] = {"src/", "tools/", "data/", "tests/", "cmake/", "docs/", "bench/", "man/"};

// Texts in backticks that begin with a directory of the tree.
std::vector<std::string> tree_names(const std::string& text) {
    std::vector<std::string> names;
    for (size_t open = text.find('`'); open != std::string::npos;) {
        const size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        const std::string name = text.substr(open + 1, close - open - 1);
        for (const char* dir : kTreeDirectories)
            if (name.compare(0, std::string(dir).size(), dir) == 0) names.push_back(name);
        open = text.find('`', close + 1);
    }
    return names;
}

TEST(Architecture, EveryFileTheMapNamesExists) {
    std::ifstream in(std::string(KELVARA_SOURCE_DIR) + "docs/ARCHITECTURE.md");
    ASSERT_TRUE(in) << "docs/ARCHITECTURE.md is missing";
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> names = tree_names(text.str());
    // A map that names almost nothing has lost its table.
    EXPECT_GT(names.size(), 50u);
    for (const std::string& name : names) {
        struct stat st;
        EXPECT_EQ(stat((std::string(KELVARA_SOURCE_DIR) + name).c_str(), &st), 0) << name << " does not exist";
    }
}

}  // namespace
