/*
 * Checks how VV spells digits as German words with the shipped number and ordinal lists, through
 * cardinal, ordinal and decimal. The cases fix the boundaries between reading a number as a
 * quantity and reading it digit by digit, and each such digit reading ends in a blank. Separators
 * ',' and ':' are always read aloud. A '.' is read aloud unless it starts a group of exactly three
 * digits. Huge inputs are checked for bounded output.
 */
#include "test_support.h"
#include "vv.h"

#include <gtest/gtest.h>

namespace {

// The shipped number and ordinal words.
const VV& shipped() {
    // A function-local static: one VV is loaded on first use and shared by every test in this
    // file.
    static const VV vv(KELVARA_DATA_DIR);
    return vv;
}

// One cardinal case: the digit string, the mode passed to cardinal, and the exact expected words.
struct CardinalCase {
    const char* digits;
    int mode;
    const char* words;
};

// Leading zeros and numbers of five or more digits are read digit by digit, with a blank after
// each digit. Round ten-thousands like "10000" are the exception and read as a quantity. Mode 1
// gives "ein" for 1. Mode 2 reads "12" as a word but "123" digit by digit.
TEST(VVCardinal, ReadsGermanNumberWords) {
    const CardinalCase cases[] = {
        {"0", 0, "null "},
        {"0", 2, "null"},
        {"007", 0, "null null sieben "},
        {"0815", 0, "null acht eins f\xFCnf "},
        {"1", 0, "eins"},
        {"1", 1, "ein"},
        {"7", 0, "sieben"},
        {"16", 0, "sechzehn"},
        {"21", 0, "einundzwanzig"},
        {"37", 0, "siebenunddrei\xDFig"},
        {"100", 0, "einhundert"},
        {"101", 0, "einhunderteins"},
        {"111", 0, "einhundertelf"},
        {"121", 0, "einhunderteinundzwanzig"},
        {"201", 0, "zweihunderteins"},
        {"1000", 0, "eintausend"},
        {"1001", 0, "eintausendeins"},
        {"1984", 0, "eintausendneunhundertvierundachtzig"},
        {"10000", 0, "zehntausend"},
        {"10001", 0, "eins null null null eins "},
        {"12345", 0, "eins zwei drei vier f\xFCnf "},
        {"12", 2, "zw\xF6lf"},
        {"123", 2, "eins zwei drei "},
        {"250", 1, "zweihundertf\xFCnfzig"},
    };
    for (const auto& c : cases) EXPECT_EQ(shipped().cardinal(c.digits, c.mode), c.words) << c.digits;
}

TEST(VVOrdinal, ReadsGermanOrdinals) {
    // A leading zero is ignored, and a thousands group like "25.000." counts as one number. From a
    // thousand upward no "ein" comes first: "1000." gives "tausendste". The mixed million case
    // keeps a blank inside.
    const std::pair<const char*, const char*> cases[] = {
        {"1.", "erste"},
        {"3.", "dritte"},
        {"7.", "siebte"},
        {"19.", "neunzehnte"},
        {"20.", "zwanzigste"},
        {"21.", "einundzwanzigste"},
        {"100.", "einhundertste"},
        {"101.", "einhunderterste"},
        {"1999.", "neunzehnhundertneunundneunzigste"},
        {"2000.", "zweitausendste"},
        {"2345.", "zweitausenddreihundertf\xFCnfundvierzigste"},
        {"01.", "erste"},
        // A thousand and up: no "zehnhundert", never "tausend" twice, no bare suffix.
        {"0.", "nullte"},
        {"1000.", "tausendste"},
        {"1001.", "tausenderste"},
        {"100000.", "einhunderttausendste"},
        {"1000000.", "millionste"},
        {"2000000.", "zweimillionste"},
        {"1500000.", "eine Million f\xFCnfhunderttausendste"},
        {"1000000000.", "milliardste"},
        {"25.000.", "f\xFCnfundzwanzigtausendste"},
    };
    for (const auto& c : cases) EXPECT_EQ(shipped().ordinal(c.first).value_or("<none>"), c.second) << c.first;
}

TEST(VVDecimal, ReadsSeparatorsAndThousandsGroups) {
    // "1.5", "24.12" and "1.0000" have groups that are not exactly three digits long, so they read
    // "Punkt". "1.234.567" is all three-digit groups and reads as one quantity. "0.500" also reads
    // "Punkt", because 0 cannot open a grouped number. A fraction after a comma that starts with 0
    // is read digit by digit.
    const std::pair<const char*, const char*> cases[] = {
        {"3", "drei"},
        {"3,14", "drei Komma vierzehn"},
        {"3,05", "drei Komma null f\xFCnf "},
        {"12:30", "zw\xF6lf Doppelpunkt drei\xDFig"},
        {"1.5", "eins Punkt f\xFCnf"},
        {"1.0000", "eins Punkt null null null null "},
        {"24.12", "vierundzwanzig Punkt zw\xF6lf"},
        // German thousands separators are quantities.
        {"1.000", "eintausend"},
        {"1.001", "eintausendeins"},
        {"25.000", "f\xFCnfundzwanzigtausend"},
        {"100.000", "einhunderttausend"},
        {"1.234.567", "eine Million zweihundertvierunddrei\xDFigtausendf\xFCnfhundertsiebenundsechzig"},
        {"2.000.000", "zwei Millionen"},
        {"21.000.000", "einundzwanzig Millionen"},
        {"1.000.000.000", "eine Milliarde"},
        {"3.000.000.001", "drei Milliarden eins"},
        {"1.234,5", "eintausendzweihundertvierunddrei\xDFig Komma f\xFCnf"},
        // Nothing after a later separator is lost.
        {"12:30,5", "zw\xF6lf Doppelpunkt drei\xDFig Komma f\xFCnf"},
        {"0.500", "null  Punkt f\xFCnfhundert"},
    };
    for (const auto& c : cases) EXPECT_EQ(shipped().decimal(c.first).value_or("<none>"), c.second) << c.first;
}

TEST(VVNumbers, HugeInputsGiveBoundedResults) {
    // 10,000 sevens are spelled digit by digit. The check allows up to 20 characters per digit,
    // which covers "sieben " at 7.
    const std::string digits(10000, '7');
    std::string spelled = shipped().cardinal(digits, 0);
    EXPECT_LE(spelled.size(), 20 * digits.size());
    EXPECT_EQ(spelled.substr(0, 14), "sieben sieben ");
    // An ordinal is only formed up to some length: 100 digits succeed, 10,000 do not.
    EXPECT_FALSE(shipped().ordinal(digits + ".").has_value());  // beyond the longest ordinal
    EXPECT_TRUE(shipped().ordinal(std::string(100, '1') + ".").has_value());
    EXPECT_EQ(shipped().cardinal(std::string(30, '9'), 1).substr(0, 10), "neun neun ");

    // The string "1.1.…1" has 5001 one-digit groups. None is three digits long, so every dot is
    // read as "Punkt".
    std::string dotted;
    for (int i = 0; i < 5000; ++i) dotted += "1.";
    dotted += "1";
    std::optional<std::string> r = shipped().decimal(dotted);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->substr(0, 17), "eins Punkt eins P");
}

TEST(VVNumbers, MissingListsReadNothing) {
    TempDir empty;
    VV vv(empty.path().c_str());
    EXPECT_FALSE(vv.decimal("3").has_value());
    EXPECT_FALSE(vv.ordinal("3.").has_value());
    // With no list files, decimal and ordinal give nothing. cardinal still returns the joining
    // "und" for 21, since only the number words come from the lists.
    EXPECT_EQ(vv.cardinal("21", 0), "und");  // the number words themselves are missing
}

}  // namespace
