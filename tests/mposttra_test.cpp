/*
 * Tests the word module and the syllable list. word_module turns lines of the form "transcription|
 * CLASS LEXspelling", punctuation marks and "{Command:value}" lines into a Syllablelist and, given
 * a FILE, into annotated text. The helpers run the module, capture that text and flatten the list
 * into "text/label/kind/prominence" strings, so a whole list compares in one EXPECT. Further tests
 * read the text back with Syllablelist::read, run the Wordlist file path and word_module_filter,
 * and check the helpers for question words, word-class numbers and syllable prominence. List
 * indices start at 1.
 */
#include "mposttra.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sentence_lists.h"
#include "test_support.h"

namespace {

// The syllable list as "text/label/kind/prominence" items, one per entry.
std::vector<std::string> entries(Syllablelist& l) {
    std::vector<std::string> v;
    // get is 1-based, so the loop runs from 1 up to count inclusive.
    for (int i = 1; i <= l.count(); ++i) {
        Syllableinfo e = l.get(i);
        v.push_back(e.text + "/" + e.label + "/" + e.kind + "/" + std::to_string(e.prominence));
    }
    return v;
}

struct Result {
    std::vector<std::string> entries;
    std::string text;
};

Result run(const std::vector<std::string>& lines) {
    Syllablelist l;
    Result r;
    // capture returns the text the lambda writes to f, so each run gives both the list and the
    // annotated text.
    r.text = capture([&](FILE* f) { word_module(lines, l, f); });
    r.entries = entries(l);
    return r;
}

using V = std::vector<std::string>;

}  // namespace

TEST(WordModuleTest, Statement) {
    Result r = run({"'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."});
    // The list opens with SATZ at prominence 1 and closes with SATZ at 8. Each word is preceded by
    // its WordClass command, and its first syllable is marked "#". In the text, prominences appear
    // in brackets and "*F" closes the statement.
    EXPECT_EQ(r.entries, (V{"SATZ/02/PGR/1", "{WordClass:ART//COM/0", "#de:R/-/SIL/8", "{WordClass:NOM//COM/0",
                            "#man/H/SIL/22", "{WordClass:VRB//COM/0", "#kOmt/H/SIL/20", "SATZ/02/PGR/8"}));
    EXPECT_EQ(r.text,
              "{WordClass:ART}\n\n#de:R[8]|\n\n{WordClass:NOM}\n\n#man[22]|\n\n{WordClass:VRB}\n\n#kOmt[20]|\n*F[8]|\n");
}

TEST(WordModuleTest, SentenceTypesDecideFinalBoundary) {
    struct Case {
        std::vector<std::string> lines;
        std::string final_entry;
        std::string final_text;
    };
    // A question word keeps label "02", as a statement has, but ends the text with "*R". A yes/no
    // question gets label "12".
    const Case cases[] = {
        // command
        {{"'kOm| VRB LEXKomm", "!"}, "SATZ/02/PGR/8", "*F[8]|\n"},
        // question word ("wer" as the syllabifier leaves it): "02" but "*R"
        {{"'ve:r| PRO LEXWer", "'kOmt| VRB LEXkommt", "?"}, "SATZ/02/PGR/8", "*R[8]|\n"},
        {{"vo|'fy:r| PRO LEXWofuer", "'kOmt| VRB LEXkommt", "?"}, "SATZ/02/PGR/8", "*R[8]|\n"},
        // yes/no question
        {{"'kOmt| VRB LEXKommt", "'?e:6| PRO LEXer", "?"}, "SATZ/12/PGR/8", "*R[8]|\n"},
    };
    for (const Case& c : cases) {
        Result r = run(c.lines);
        ASSERT_FALSE(r.entries.empty());
        EXPECT_EQ(r.entries.back(), c.final_entry) << c.lines[0];
        // Only the tail of the text is compared, as long as final_text.
        EXPECT_EQ(r.text.substr(r.text.size() - c.final_text.size()), c.final_text) << c.lines[0];
    }
}

TEST(WordModuleTest, QuestionWordsInEveryForm) {
    for (const char* q : {"'vEl|C@r|", "'ve:r|", "'vE|s@n|", "vo|'fy:r|", "vo|'ge:|g@N|", "vo|'he:r|", "vo|'ry:|b@r|",
                          "vo|'fo:@r|", "'vo:|", "va|'rUm|", "'ve:6|", "vo|'he:6|"})
        EXPECT_EQ(is_question_word(q), 1) << q;
    // "vo:l" begins like "vo:" yet is not a question word, and the empty string gives 0.
    for (const char* q : {"'man|", "'vo:l|", ""}) EXPECT_EQ(is_question_word(q), 0) << q;
}

TEST(WordModuleTest, ClauseEndAndMarker) {
    // A clause end before a spoken punctuation name: the marker takes the
    // sentence end, gets no word-class command and begins with "##".
    Result r = run({"'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", ";", "'pUNkt| NAM LEXPunkt## ##", "."});
    // The ";" becomes a GRUPPE entry of strength 3. The marker word begins with "##" and has no
    // WordClass command.
    EXPECT_EQ(r.entries, (V{"SATZ/02/PGR/1", "{WordClass:ART//COM/0", "#de:R/-/SIL/8", "{WordClass:NOM//COM/0",
                            "#man/H/SIL/22", "{WordClass:VRB//COM/0", "#kOmt/H/SIL/20", "GRUPPE/10/PGR/3",
                            "##pUNkt/H/SIL/26", "SATZ/02/PGR/8"}));
    EXPECT_NE(r.text.find("##pUNkt[26]|\n*F[8]|\n"), std::string::npos);
}

TEST(WordModuleTest, ClauseEndAfterManySyllablesIsStronger) {
    // The four-syllable word before ";" raises the clause boundary from strength 3 to 5.
    Result r = run({"'a:|b@nt|Es|s=n| NOM LEXAbendessen", "'kOmt| VRB LEXkommt", ";", "'de:6| ART LEXder", "'man| NOM LEXMann", "."});
    EXPECT_NE(std::find(r.entries.begin(), r.entries.end(), "GRUPPE/10/PGR/5"), r.entries.end());
    EXPECT_EQ(r.entries.back(), "SATZ/02/PGR/8");
}

TEST(WordModuleTest, ProminenceCommands) {
    // Emphasis adds 20 (at most 31) until it is switched off; a given
    // prominence holds for the next word only.
    Result r = run({"{Emphasis:on}", "'de:6| ART LEXDer", "'man| NOM LEXMann", "{Emphasis:off}", "{WordProminence:5}",
                 "'kOmt| VRB LEXkommt", "'hOy|t@| TME LEXheute", "."});
    // "der" is 8 without emphasis (see Statement) and becomes 28. "Mann" would be 42 and is capped
    // at 31. Prominence 5 covers "kommt" only, and "heute" is back to its own 24.
    EXPECT_EQ(r.entries[3], "#de:R/H/SIL/28");
    EXPECT_EQ(r.entries[5], "#man/H/SIL/31");
    EXPECT_EQ(r.entries[9], "#kOmt/-/SIL/5");
    EXPECT_EQ(r.entries[11], "#hOy/H/SIL/24");

    Result c = run({"{ChangeWordProminence:-4}", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."});
    // "Mann" alone has 25 (see OverlongLineIsSkipped), so -4 gives 21. "kommt" keeps its 20, so
    // the change covers only the next word.
    EXPECT_EQ(c.entries[3], "#man/H/SIL/21");
    EXPECT_EQ(c.entries[5], "#kOmt/H/SIL/20");
}

TEST(WordModuleTest, BoundaryStrengthThreshold) {
    Result r = run({"{BoundaryStrength:9}", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."});
    // With threshold 9, every PGR entry after the opening one is dropped, the closing SATZ
    // included, and no "*F" is written.
    for (size_t i = 1; i < r.entries.size(); ++i) EXPECT_EQ(r.entries[i].find("/PGR/"), std::string::npos) << r.entries[i];
    EXPECT_EQ(r.text.find("*F"), std::string::npos);

    Result low = run({"{BoundaryStrength:1}", "'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."});
    // A low threshold lets a GRUPPE boundary of strength 1 appear between words.
    EXPECT_NE(std::find(low.entries.begin(), low.entries.end(), "GRUPPE/10/PGR/1"), low.entries.end());
}

TEST(WordModuleTest, CommandBeforeFinalMarkTakesTheSentenceEnd) {
    Result r = run({"'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "{Pause:300}", "."});
    // The pause command takes the place of the closing SATZ entry.
    EXPECT_EQ(r.entries.back(), "{Pause:300//COM/0");
    Result comma = run({"'man| NOM LEXMann", ",", "'kOmt| VRB LEXkommt", "."});
    // Six entries are what two words, their WordClass commands and the opening and closing SATZ
    // make, so the comma adds no entry of its own.
    EXPECT_EQ(comma.entries.size(), 6u);
}

TEST(WordModuleTest, SyllableProminence) {
    // Word prominence 20; the stressed syllable keeps it, the others get
    // (0.03 L + 0.4 - 0.08 w) * 20, secondary stress 2 more.
    Result r = run({"{WordProminence:20}", ",ka|'na:|d@| NOM LEXKanada", "."});
    EXPECT_EQ(r.entries[3], "#ka/-/SIL/8");
    EXPECT_EQ(r.entries[4], "na:/H/SIL/20");
    EXPECT_EQ(r.entries[5], "d@/-/SIL/2");
    std::string s = "aU";
    EXPECT_EQ(syllable_prominence(s, 2, 20, 0), 5);
    // The bracketed prominence is appended to the string in place. It need not equal the return
    // value: here 7 is written and 5 is returned.
    EXPECT_EQ(s, "aU[7]");
}

TEST(WordModuleTest, OverlongLineIsSkipped) {
    std::string longline(300, 'a');
    longline += "| NOM LEXx";
    // The 300-character line is dropped whole, so only "Mann" is left, at 25.
    Result r = run({longline, "'man| NOM LEXMann", "."});
    EXPECT_EQ(r.entries, (V{"SATZ/02/PGR/1", "{WordClass:NOM//COM/0", "#man/H/SIL/25", "SATZ/02/PGR/8"}));
}

TEST(WordModuleTest, WordClassNumbers) {
    EXPECT_EQ(word_class_number("NOM"), 0);
    EXPECT_EQ(word_class_number("MOD"), 23);
    EXPECT_EQ(word_class_number("INJ"), 24);
    EXPECT_EQ(word_class_number("RFW"), 27);
    // Unknown codes give 27, as RFW and KMP do. Only the first three letters are compared, so
    // "NOMX" counts as NOM, while "NO" and a null pointer give 27.
    EXPECT_EQ(word_class_number("KMP"), 27);
    EXPECT_EQ(word_class_number("NOMX"), 0);
    EXPECT_EQ(word_class_number("NO"), 27);
    EXPECT_EQ(word_class_number(nullptr), 27);
}

TEST(WordModuleTest, ASentenceStartsFromNothingOfTheOneBefore) {
    // The word list is reused from sentence to sentence: a longer sentence
    // with a boundary threshold and a marker first must leave no trace.
    const V statement = {"'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."};
    const Result alone = run(statement);
    // Its result is discarded; this run only leaves state behind for the run after it.
    run({"{BoundaryStrength:9}", "{WordProminence:3}", "'a:|b@nt|Es|s=n| NOM LEXAbendessen", "'kOmt| VRB LEXkommt",
         ";", "'pUNkt| NAM LEXPunkt## ##", "'de:6| ART LEXder", "'man| NOM LEXMann", "?"});
    const Result after = run(statement);
    EXPECT_EQ(after.entries, alone.entries);
    EXPECT_EQ(after.text, alone.text);
}

namespace {

// The sentence has a question word tagged QAV and an emphasis command before its last word; it is
// shared by the read-back and file tests.
const std::vector<std::string> kQuestion = {"'vo:| QAV LEXwo", "'Ist| VRB LEXist", "'ha:|z@| NOM LEXHase",
                                            "{Emphasis:on}", "'de:6| ART LEXder", "?"};

FILE* text_file(const std::string& text) {
    // The file is rewound so the reader starts at its beginning. A tmpfile is removed when it is
    // closed.
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace

// Without a text product the entries are made from the words directly, not
// read back from their annotated text: both must give the same list, also
// where a bracket inside a transcription cuts the annotated syllable.
TEST(WordModuleText, EntriesWithoutTheTextProductAreTheSame) {
    // The third sentence puts brackets inside transcriptions, and the fifth has an empty syllable
    // "||".
    const std::vector<std::vector<std::string>> sentences = {
        {"'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."},
        {"'vo:| ADV LEXwo", "'Ist| VRB LEXist", "?"},
        {"a[b|'c[7|d| NOM LEXx", "[| NOM LEXy", "ab,c|[[| NOM LEXz", "."},
        {"{WordProminence:30}", "'ha:|z@| NOM LEXHase", "kaIn| ART LEXkein", ","},
        {"ohne| NOM LEXohne", "|| NOM LEXnichts", "."},
    };
    for (const auto& lines : sentences) {
        Syllablelist direct;
        word_module(lines, direct, nullptr);
        // run passes a FILE, so its entries come by way of the annotated text, while direct passes
        // nullptr.
        EXPECT_EQ(entries(direct), run(lines).entries) << lines[0];
    }
}

// The word module's text read back gives the sentence's entries; only the
// question with a question word differs ("*R" there, label "02" in the list).
TEST(WordModuleText, ReadBackGivesTheEntries) {
    for (const auto& lines : {V{"'de:6| ART LEXDer", "'man| NOM LEXMann", ";", "'kOmt| VRB LEXkommt", "."},
                              V{"'kOm|t@| VRB LEXkommt", "'de:6| ART LEXder", "'man| NOM LEXMann", "!"}, kQuestion}) {
        Result r = run(lines);
        FILE* f = text_file(r.text);
        Syllablelist back;
        const int added = back.read(f);
        std::fclose(f);
        // read returns the number of entries it added, which equals count because the list began
        // empty.
        EXPECT_EQ(added, back.count());
        std::vector<std::string> expected = r.entries;
        // Read back, the question-word sentence gets label "12", since its text holds only "*R".
        if (lines == kQuestion) expected.back() = "SATZ/12/PGR/8";
        EXPECT_EQ(entries(back), expected) << r.text;
        for (int i = 1; i <= back.count(); ++i) {
            const Syllableinfo e = back.get(i);
            // Each SATZ entry after the first gets two sounds; every other entry gets none.
            EXPECT_EQ(e.sound_count, e.text == "SATZ" && i > 1 ? 2 : 0) << e.text;
        }
    }
    // Tokens: blanks skipped, '}' ends a command, '|' a syllable outside braces.
    FILE* f = text_file("{Comment:a|b}  #ta:[20]|b@n[7]|\n*W[3]|*Q[9]|");
    Syllablelist l;
    // read adds the opening SATZ itself. The "|" inside the braces stays in the comment. "*W[3]"
    // becomes a GRUPPE of strength 3 and "*Q[9]" a closing SATZ of strength 9.
    EXPECT_EQ(l.read(f), 6);
    std::fclose(f);
    EXPECT_EQ(entries(l), (V{"SATZ/02/PGR/1", "{Comment:a|b//COM/0", "#ta:/H/SIL/20", "b@n/-/SIL/7",
                             "GRUPPE/10/PGR/3", "SATZ/02/PGR/9"}));
    // An over-long token is cut to the buffer, never beyond it.
    f = text_file(std::string(1000, 'a') + "[3]|");
    Syllablelist cut;
    // The two entries are the opening SATZ and the cut token, whose length is one less than the
    // buffer, leaving room for the terminator.
    EXPECT_EQ(cut.read(f), 2);
    std::fclose(f);
    EXPECT_EQ(cut.get(2).text.size(), kTokenBufferSize - 1);
}

TEST(WordModuleText, FileListsAndTheFilter) {
    // From a file: '?' asks without a question word, emphasis is not read,
    // and no word-class commands come in.
    FILE* f = text_file(joined(kQuestion));
    // The lines are read when the Wordlist is constructed, so the file can be closed right after.
    Wordlist words(f);
    std::fclose(f);
    words.run_passes();
    std::string listing = capture([&](FILE* out) { words.print(out); });
    EXPECT_EQ(listing.find("WordClass"), std::string::npos) << listing;
    EXPECT_NE(listing.find("efrage"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("wfrage"), std::string::npos) << listing;
    // The written text has no WordClass commands. The emphasis command passes through, but "de:R"
    // stays at 5 with nothing added.
    EXPECT_EQ(capture([&](FILE* out) { words.write(out); }),
              "#vo:[20]|\n#Ist[16]|\n#ha:[22]|\nz@[3]|\n*W[2]|\n{Emphasis:on}\n#de:R[5]|\n*R[8]|\n");

    TempDir dir;
    dir.write("in.txt", joined(kQuestion));
    // The filter returns 1 and writes the same text that Wordlist::write gives.
    EXPECT_EQ(word_module_filter(dir.file("in.txt"), dir.file("out.txt")), 1);
    EXPECT_EQ(read_file(dir.file("out.txt")), "#vo:[20]|\n#Ist[16]|\n#ha:[22]|\nz@[3]|\n*W[2]|\n{Emphasis:on}\n#de:R[5]|\n*R[8]|\n");
    // A missing input returns 0 and creates no output file; an output that cannot be created also
    // returns 0.
    EXPECT_EQ(word_module_filter(dir.file("absent.txt"), dir.file("out2.txt")), 0);
    EXPECT_FALSE(file_exists(dir.file("out2.txt")));
    EXPECT_EQ(word_module_filter(dir.file("in.txt"), dir.file("no/such/out.txt")), 0);
}
