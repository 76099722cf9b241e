#include "abbreviation_parts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The text around a joined run comes out as it stood, at the start, in the
// middle and at the end, with several runs in one text.
TEST(AbbreviationParts, JoinsKnownRunsAndKeepsTheRestAsItIs) {
    const std::set<std::string> keys = {"z.B.", "i.d.R.", "u.a."};
    const auto is_key = [&](const std::string& k) { return keys.count(k) != 0; };
    const struct {
        const char* text;
        const char* joined;
    } cases[] = {
        {"", ""},
        {"kein Punkt", "kein Punkt"},
        {"z. B. hier", "z.B. hier"},
        {"hier z. B.", "hier z.B."},
        {"(z. B. und i. d. R. und u. a.)", "(z.B. und i.d.R. und u.a.)"},
        {"z.  B. zweimal z. B.", "z.B. zweimal z.B."},
        {"x. y. unbekannt", "x. y. unbekannt"},
        {"z. B.x bleibt", "z. B.x bleibt"},
        {"\xE4. B. Umlaut", "\xE4. B. Umlaut"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_abbreviation_parts(c.text, is_key), c.joined) << c.text;
}
