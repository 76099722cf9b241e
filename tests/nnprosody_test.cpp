/*
 * Drives NNProsody through ProsodyRun, which feeds satz and gruppe boundaries, com commands and
 * labelled syl syllables, and collects one DBSyll feature record per boundary and syllable. The
 * tests check the sound counts of a syllable, positions and distances inside a phrase, boundary
 * types, stress and peak features taken from labels, and the text dump. NNProsody also keeps
 * carried values (prifa, ptobo, pacatbo) from one run to the next. These survive clear(), so runs
 * on one object depend on their order.
 */
#include "nnprosody.h"
#include "prosody_run.h"

#include "phonemes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(FeatureRecords, SoundFiguresOfASyllable) {
    NNProsody p("female", "");
    const ProsodyRun run(p, {satz("02", 1), syl("#ta:n", "H", 20), syl("b@", "-", 8), syl("#aI", "H", 20),
                             syl("#li:", "H", 20), satz("02", 8)});
    EXPECT_EQ(run.result, -1);
    const auto& r = run.records;
    ASSERT_EQ(r.size(), 6u);
    const DBSyll& tan = r[1];
    // The nucleus keeps its length mark; a ':' as second character gives nuctyp 2, as the symbol
    // test below spells out for every vowel.
    EXPECT_EQ(tan.nu, "a:");
    EXPECT_EQ(tan.nuctyp, 2);
    EXPECT_EQ(tan.onsec, 1);  // the closure does not count
    EXPECT_EQ(tan.onpl, 1);
    EXPECT_EQ(tan.cosec, 1);
    EXPECT_EQ(tan.coso, 1);
    EXPECT_EQ(tan.sonr, 3);
    EXPECT_EQ(tan.facce, 0);  // a schwa syllable follows
    EXPECT_EQ(r[2].nuctyp, 0);
    EXPECT_EQ(r[2].acce, 0);
    // The schwa syllable has acce 0 itself, while its pacce 1 reflects the accented #ta:n before
    // it.
    EXPECT_EQ(r[2].pacce, 1);
    EXPECT_EQ(r[3].nuctyp, 3);
    EXPECT_EQ(r[4].nuctyp, 2);
    EXPECT_EQ(r[4].hilo, 1);
    EXPECT_EQ(r[4].maxacc, 20);
    // Boundaries.
    EXPECT_EQ(r[0].nuctyp, 4);
    EXPECT_EQ(r[0].sonr, 1);
    EXPECT_EQ(r[0].silgre, 0);
    EXPECT_EQ(r[5].acat, 8);
    // The closing boundary's fiso equals the number of sounds, one past the last sound index.
    EXPECT_EQ(r[5].fiso, run.sounds.count());
}

TEST(FeatureRecords, PhraseOfFourSyllablesSecondStressed) {
    NNProsody p("female", "");
    const ProsodyRun run(p, {satz("02", 1), syl("#ma", "-", 8), syl("ma", "H", 20), syl("ma", "-", 8),
                             syl("ma", "-", 8), satz("02", 8)});
    const auto& r = run.records;
    ASSERT_EQ(r.size(), 6u);
    // Stress is on the second syllable. phrase_position counts from it (1, 0, -1, -2) and bodi
    // counts down to 0 at the last syllable. sylpos is twice sylnr here, pdiss grows by one per
    // syllable after the stress, and fdiss is 1 only before it.
    const int beatp[] = {1, 1, 2, 3}, beatc[] = {1, 3, 3, 3}, pdiss[] = {0, 0, 1, 2}, fdiss[] = {1, 0, 0, 0},
              bodi[] = {3, 2, 1, 0}, sylpos[] = {2, 4, 6, 8}, position[] = {1, 0, -1, -2};
    for (int i = 0; i < 4; ++i) {
        const DBSyll& x = r[static_cast<size_t>(i + 1)];
        EXPECT_EQ(x.beatp, beatp[i]) << i;
        EXPECT_EQ(x.beatc, beatc[i]) << i;
        EXPECT_EQ(x.pdiss, pdiss[i]) << i;
        EXPECT_EQ(x.fdiss, fdiss[i]) << i;
        EXPECT_EQ(x.bodi, bodi[i]) << i;
        EXPECT_EQ(x.sylpos, sylpos[i]) << i;
        EXPECT_EQ(x.phrase_position, position[i]) << i;
        EXPECT_EQ(x.sylnr, i + 1);
        // facatbo 8 and tobo 2 come from the closing satz("02", 8): its second argument and the
        // second digit of its label.
        EXPECT_EQ(x.facatbo, 8);
        EXPECT_EQ(x.tobo, 2);
    }
    // The closing boundary continues the pdiss count to 3.
    EXPECT_EQ(r[5].pdiss, 3);
}

TEST(FeatureRecords, BoundaryTypesAndCarriedValues) {
    NNProsody p("female", "");
    {
        const ProsodyRun run(p, {satz("10", 1), syl("#ma", "H", 20), gruppe(2), syl("#ma", "H", 20),
                                 satz("12", 8)});
        const auto& r = run.records;
        // The first sentence of a run: nothing carried yet.
        EXPECT_EQ(r[1].ptobo, 2);
        // prifa, ptobo and pacatbo carry the rifa, tobo and acat of the sentence before; on a
        // fresh object they start at 0, 2 and so on.
        EXPECT_EQ(r[1].prifa, 0);
        // "10": rifa and typ 1, tobo 0, the carried values unchanged.
        EXPECT_EQ(r[2].typ, 1);
        EXPECT_EQ(r[2].rifa, 1);
        EXPECT_EQ(r[2].tobo, 0);
        EXPECT_EQ(r[3].prifa, 0);
        EXPECT_EQ(r[3].ptobo, 2);
        EXPECT_EQ(r[3].pacatbo, 2);
        EXPECT_EQ(r[1].typ, 1);  // from the next boundary
        // "12": 1 and 2.
        EXPECT_EQ(r[4].typ, 1);
        EXPECT_EQ(r[4].rifa, 1);
        EXPECT_EQ(r[4].tobo, 2);
        EXPECT_EQ(r[3].tobo, 2);
        // After the run, the object holds the closing boundary's values: rifa 1 and tobo 2 from
        // "12", and acat 8.
        EXPECT_EQ(p.carried_prifa(), 1);
        EXPECT_EQ(p.carried_ptobo(), 2);
        EXPECT_EQ(p.carried_pacatbo(), 8);
        // clear() empties the record list but keeps the carried values, which the next block
        // relies on.
        p.clear();
        EXPECT_EQ(p.get_dbsyllist()->count(), 0);
    }
    {
        // A border type setting replaces the labels' numbers.
        const ProsodyRun run(p, {satz("02", 1), com("{SetBorderType:3"), syl("#ma", "H", 20), satz("02", 8)});
        const auto& r = run.records;
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].prifa, 1);  // carried from the sentence before
        EXPECT_EQ(r[0].tobo, 3);
        EXPECT_EQ(r[1].tobo, 3);
        EXPECT_EQ(r[2].tobo, 3);
    }
}

TEST(FeatureRecords, LabelsGiveStressAndPeakFeatures) {
    NNProsody p("female", "");
    const ProsodyRun run(p, {satz("02", 1), syl("#ma", "HMLES", 20), syl("ma", ".", 8), satz("02", 8)});
    const auto& r = run.records;
    EXPECT_EQ(r[1].stress, 1);
    // Four of the peak flags are set by the label HMLES; the test does not fix which ones.
    EXPECT_EQ(r[1].smax + r[1].slate + r[1].searly + r[1].sslope, 4);
    EXPECT_EQ(r[2].stress, 0);
    EXPECT_EQ(r[2].smax, 0);
}

TEST(FeatureRecords, DumpHasHeaderAndOneLinePerRecord) {
    NNProsody p("female", "");
    const ProsodyRun run(p, {satz("02", 1), syl("#ta:n", "H", 20), satz("02", 8)});
    char* buf = nullptr;
    size_t len = 0;
    // open_memstream (POSIX) collects the dump in memory; the buffer it allocates is released with
    // free after fclose.
    FILE* out = open_memstream(&buf, &len);
    p.print_features(out);
    std::fclose(out);
    std::string text(buf, len);
    free(buf);
    // rfind at position 0 checks that the text starts with the header.
    EXPECT_EQ(text.rfind("Name     fiso nu t ac", 0), 0u);
    EXPECT_NE(text.find("   #ta:n    2 a: 0 20 1 1 1  0 0  1  0  0 2  3  1  1 1 0 1 0 1 0 0 1 0 0 2 1 2 20 1   8   1\n"),
              std::string::npos)
        << text;
    // A null stream is passed only to show that the call returns normally.
    p.print_features(nullptr);
}

// Every symbol of the phoneme table counted in the classes the syllable
// features define by the characters of a sound name: a consonant in the
// onset and the coda of "a", a vowel as the nucleus after "t".
TEST(FeatureRecords, EverySymbolCountsInTheClassesOfItsCharacters) {
    // '\0' is excluded because strchr would otherwise find the terminator of set.
    auto in = [](const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; };
    for (const Phoneme& ph : phoneme_symbols) {
        NNProsody p("female", "");
        const std::string symbol = ph.symbol;
        if (symbol[0] == '_') continue;
        const bool vowel = is_vowel_sound(ph.symbol);
        // A vowel becomes the nucleus after t. Any other symbol is placed on both sides of a, so
        // one syllable tests it in onset and coda.
        ProsodyRun run(p, {satz("02", 1), syl(vowel ? "t" + symbol : symbol + "a" + symbol, "H", 20),
                           satz("02", 8)});
        ASSERT_EQ(run.records.size(), 3u) << symbol;
        const DBSyll& r = run.records[1];
        if (vowel) {
            ASSERT_EQ(r.nu, symbol);
            EXPECT_EQ(r.hilo, in("iIuUyY", symbol[0]) ? 1 : 0) << symbol;
            int nuctyp = in("@=", symbol[0]) ? 0 : 1;
            if (symbol.size() >= 2 && symbol[1] == ':') nuctyp = 2;
            if (symbol.size() >= 2 && in("UIY", symbol[1])) nuctyp = 3;
            EXPECT_EQ(r.nuctyp, nuctyp) << symbol;
            EXPECT_EQ(r.acce, in("@=", symbol[0]) ? 0 : 1) << symbol;
            continue;
        }
        // The counts of the sounds the syllable module wrote around the nucleus.
        int fr[2] = {}, pl[2] = {}, so[2] = {};
        int side = 0;
        // The sounds of syllable entry 2, read from fiso on, are split at the nucleus a into onset
        // (side 0) and coda (side 1).
        for (int i = 0; i < run.syllables.get(2).sound_count; ++i) {
            const std::string& n = run.sounds.get(r.fiso + i)->name;
            if (n == "a") {
                side = 1;
                continue;
            }
            fr[side] += in("fvszSZCjxh", n[0]);
            pl[side] += in("ptkbdg?", n[0]);
            // Only the coda counts 6 as a sonorant.
            so[side] += in(side == 0 ? "mnNRl" : "6mnNRl", n[0]);
        }
        EXPECT_EQ(r.nu, "a") << symbol;
        EXPECT_EQ(r.onfr, fr[0]) << symbol;
        EXPECT_EQ(r.cofr, fr[1]) << symbol;
        EXPECT_EQ(r.onpl, pl[0]) << symbol;
        EXPECT_EQ(r.copl, pl[1]) << symbol;
        EXPECT_EQ(r.onso, so[0]) << symbol;
        EXPECT_EQ(r.coso, so[1]) << symbol;
    }
}

}  // namespace
