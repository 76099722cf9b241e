// The duration networks: inputs, phone features, the variable lists and the
// network file, the choice of network per sound and method, the rate and the
// limits; the shipped models on a prose sentence.
#include "duration_model.h"
#include "nnprosody.h"
#include "phonnet.h"
#include "wrdclass.h"
#include "sentence_builder.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Variables of the lists, in order: vowels without B_ONC, SH_SL, KONS_ART;
// consonants without the five vowel features and PL_VO_HI.
std::string list_line(bool vowel, const std::string& extra = "") {
    // With three vowel omissions the list must fit the 30 inputs of the vowel networks below; with
    // six consonant omissions, the 27 of the consonant ones.
    static const char* const vowel_omits[] = {"B_ONC", "SH_SL", "KONS_ART"};
    static const char* const consonant_omits[] = {"GERUNDET", "HOCHTIEF", "LANGKURZ", "OF_GE", "VOR_HIN", "PL_VO_HI"};
    std::string s = "Eingabeparameter: ";
    for (int v = 0; v < kNetVariableCount; ++v) {
        bool omit = false;
        if (vowel)
            for (const char* o : vowel_omits) omit |= std::string(o) == net_variable_names[v];
        else
            for (const char* o : consonant_omits) omit |= std::string(o) == net_variable_names[v];
        // Every variable gets the same range (0,10); extra items go after them on the same line.
        if (!omit) s += std::string(net_variable_names[v]) + " (0,10) ";
    }
    return s + extra + "\n";
}

// A network whose weights are 0: its output is the logistic of `bias`.
std::string constant_network(const std::string& name, int inputs, int h1, int h2, double bias) {
    // The header gives name, input count, the two hidden layer sizes and one output.
    std::string s = "network " + name + " " + std::to_string(inputs) + " " + std::to_string(h1) + " " +
                    std::to_string(h2) + " 1\n";
    // Each unit gets a row of its bias followed by one zero weight per unit of the layer before.
    auto rows = [&](int units, int sources, double b) {
        for (int u = 0; u < units; ++u) {
            s += std::to_string(b);
            for (int k = 0; k < sources; ++k) s += " 0";
            s += "\n";
        }
    };
    // The hidden layers have bias 0, so only the output row's bias decides the output.
    rows(h1, inputs, 0.0);
    rows(h2, h1, 0.0);
    rows(1, h2, bias);
    return s;
}

// The bias that makes the output a little above `ms` with LAUTDUR (0,100),
// so that truncation gives `ms`.
double bias_for(double ms) {
    // For 50 ms, y = 0.507 and the bias is its logit, about 0.028. The output is then 50.7 ms,
    // which truncates to 50. The extra 0.7 keeps rounding errors from truncating to 49.
    const double y = (ms + 0.7) / 100.0;
    return std::log(y / (1.0 - y));
}

struct Models {
    TempDir dir;
    std::string vowel_list = list_line(true) + "Ausgabeparameter: LAUTDUR (0,100)\n";
    std::string consonant_list = list_line(false);
    // VOKAL and KONS are the general vowel and consonant networks, giving 50 and 30 ms. Those
    // named after a sound give 70, 90 and 12 ms.
    std::string nets = constant_network("VOKAL", 30, 50, 20, bias_for(50)) +
                       constant_network("KONS", 27, 50, 20, bias_for(30)) +
                       constant_network("a", 30, 50, 20, bias_for(70)) +
                       constant_network("a:", 30, 50, 20, bias_for(90)) +
                       constant_network("n", 27, 40, 20, bias_for(12)) +
                       // A sum of 10000 or more activates a unit to 0, not 1.
                       constant_network("f", 27, 40, 20, 20000.0);
    std::unique_ptr<PhonNet> load() {
        dir.write("vokal.par", vowel_list);
        dir.write("kons.par", consonant_list);
        dir.write("phonnet.net", nets);
        // The two list files are named relative to the directory given third; the network file
        // "phonnet.net" is found there too.
        return std::make_unique<PhonNet>("vokal.par", "kons.par", dir.path().c_str());
    }
};

struct Sentence {
    Syllablelist syllables;
    Soundlist sounds;
    NNProsody prep{"", ""};
    // The NNProsody step fills the features that the networks read from get_dbsyllist.
    Sentence(std::initializer_list<Entry> entries) {
        build_sentence(syllables, sounds, entries);
        prep.compute(syllables, sounds);
    }
    DBSyllist& features() { return *prep.get_dbsyllist(); }
    std::vector<std::pair<std::string, int>> durations() {
        std::vector<std::pair<std::string, int>> v;
        for (int i = 1; i <= sounds.count(); ++i) v.emplace_back(sounds.get(i)->name, sounds.get(i)->duration);
        return v;
    }
    // Gives the duration of the first sound with that name, or -1 when there is none.
    int of(const std::string& name) {
        for (int i = 1; i <= sounds.count(); ++i)
            if (sounds.get(i)->name == name) return sounds.get(i)->duration;
        return -1;
    }
};

TEST(PhonNet, NormaliseClampsAndHandlesEqualLimits) {
    const struct {
        int value;
        float min, max, expected;
    } cases[] = {{5, 0, 10, 0.5f}, {-3, 0, 10, 0.0f}, {25, 0, 10, 1.0f}, {7, 2, 2, 0.0f}, {3, 3, 5, 0.0f}};
    // The value is scaled by (value - min)/(max - min) and held within 0..1; equal limits give 0.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(normalize(c.value, c.min, c.max), c.expected) << c.value;
    // 20 + 0.25 × (220 - 20) = 70.
    EXPECT_FLOAT_EQ(denormalize(0.25f, 20, 220), 70.0f);
}

TEST(PhonNet, WordClassesAndPhoneFeatures) {
    EXPECT_EQ(word_class_code("KMP"), 5);
    EXPECT_EQ(word_class_code("VRB"), 20);
    EXPECT_EQ(word_class_code("RFW"), 20);
    EXPECT_EQ(word_class_code("NOM"), 7);
    EXPECT_EQ(word_class_code("ADD"), 0);
    // Unknown, "<NULL>" and null tags all fall back to 5.
    EXPECT_EQ(word_class_code("<NULL>"), 5);
    EXPECT_EQ(word_class_code("NOMX"), 5);  // only exact tags
    EXPECT_EQ(word_class_code(nullptr), 5);
    EXPECT_EQ(word_class_code(PPR), 21);
    EXPECT_EQ(word_class_code(WCL_ANY), 5);

    const struct {
        const char* name;
        PhoneFeatures f;
    } cases[] = {
        // vowel, rounding, openness, voicing, front/back, height, length, consonant type
        {"a:", {1, 0, 1, 0, 2, 2, 2, 0}}, {"a", {1, 0, 1, 0, 2, 2, 3, 0}},   {"aI", {1, 0, 1, 0, 2, 2, 1, 0}},
        {"@", {1, 0, 2, 0, 2, 2, 4, 0}},  {"=n", {1, 0, 2, 0, 2, 2, 4, 0}},  {"y:", {1, 1, 4, 0, 1, 1, 2, 0}},
        {"U", {1, 1, 3, 0, 3, 1, 3, 0}},  {"t", {0, 0, 0, 0, 0, 0, 0, 3}},   {"n", {0, 0, 0, 1, 0, 0, 0, 2}},
        {"z", {0, 0, 0, 1, 0, 0, 0, 1}},  {"_t", {0, 0, 0, 0, 0, 0, 0, 4}},  {"?", {0, 0, 0, 0, 0, 0, 0, 4}},
        {"6", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        PhoneFeatures f;
        // phone_features returns the vowel flag and fills the eight features.
        EXPECT_EQ(phone_features(c.name, f), c.f.vowel) << c.name;
        const int got[8] = {f.vowel, f.rounding, f.openness, f.voicing, f.front_back, f.height, f.length, f.consonant_type};
        const int want[8] = {c.f.vowel, c.f.rounding, c.f.openness, c.f.voicing, c.f.front_back, c.f.height, c.f.length,
                             c.f.consonant_type};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(got[k], want[k]) << c.name << " feature " << k;
    }
    DBSyll r;
    r.acat = 17;
    r.coso = 2;
    EXPECT_EQ(DBSyll_variable(r, find_variable(net_variable_names, kNetVariableCount, "ACAT")), 17);
    // "FOSO" is read from the field coso.
    EXPECT_EQ(DBSyll_variable(r, find_variable(net_variable_names, kNetVariableCount, "FOSO")), 2);
    // A default DBSyll already gives 1 for PLIDS.
    EXPECT_EQ(DBSyll_variable(r, find_variable(net_variable_names, kNetVariableCount, "PLIDS")), 1);
    EXPECT_EQ(find_variable(net_variable_names, kNetVariableCount, "NOPE"), -1);
}

TEST(PhonNet, InputsOfEachSound) {
    Sentence s{satz("02", 1), com("{WordClass:NOM"), syl("#tan", "H", 20), satz("02", 8)};
    std::vector<SoundInputs> seen;
    // The callback runs once per sound of the syllables; the sentence pauses get no call of their
    // own.
    for_each_sound(s.syllables, s.sounds, s.features(), 1.0f, [&](const SoundInputs& x) { seen.push_back(x); });
    ASSERT_EQ(seen.size(), 4u);  // _t t a n
    auto var = [](const SoundInputs& x, const char* n) {
        return x.value[static_cast<size_t>(find_variable(net_variable_names, kNetVariableCount, n))];
    };
    // PLIDS counts the sounds from the start of the syllable, 1 to 4, and PLDISVH from its end, 4
    // to 1.
    const int b_onc[] = {3, 3, 2, 1}, plids[] = {1, 2, 3, 4}, pldisvh[] = {4, 3, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(var(seen[i], "B_ONC"), b_onc[i]) << i;
        EXPECT_EQ(var(seen[i], "PLIDS"), plids[i]) << i;
        EXPECT_EQ(var(seen[i], "PLDISVH"), pldisvh[i]) << i;
        EXPECT_EQ(var(seen[i], "B_WORTAR"), 7) << i;
        EXPECT_EQ(var(seen[i], "ACAT"), 20) << i;
    }
    EXPECT_EQ(seen[2].name, "a");
    EXPECT_EQ(var(seen[2], "PL_ARTAR"), 3);  // t before
    EXPECT_EQ(var(seen[2], "FL_SH_SL"), 1);  // n after
    EXPECT_EQ(var(seen[0], "PL_ARTAR"), 3);  // the pause "pau" before the first sound
    EXPECT_EQ(var(seen[3], "FL_ARTAR"), 3);  // the closing pause after the last
}

TEST(PhonNet, NetworkChoiceRateAndLimits) {
    Models m;
    std::unique_ptr<PhonNet> net = m.load();
    // problem() explains why the models would be unusable.
    ASSERT_TRUE(net->usable(1)) << net->problem();
    {
        // Method 2: "a" and "a:" have their own networks, "aI" takes the general one; "n" gives 12 ms, raised to 15.
        Sentence s{satz("02", 1), syl("#ta", "H", 20), syl("na:", "-", 5), syl("#aIf", "-", 5), satz("02", 8)};
        ASSERT_EQ(net->compute_durations(s.syllables, s.sounds, s.features(), 1.0f, 2), 1);
        // The "f" network outputs 0 ms, which is raised to the 15 ms floor, as is the 12 ms of
        // "n".
        EXPECT_EQ(s.of("f"), 15);
        EXPECT_EQ(s.of("a"), 70);
        EXPECT_EQ(s.of("a:"), 90);
        EXPECT_EQ(s.of("aI"), 50);
        EXPECT_EQ(s.of("n"), 15);
        EXPECT_EQ(s.of("t"), 30);
        // Method 1: every vowel from the general network.
        ASSERT_EQ(net->compute_durations(s.syllables, s.sounds, s.features(), 1.0f, 1), 1);
        EXPECT_EQ(s.of("a"), 50);
        EXPECT_EQ(s.of("a:"), 50);
        // With method 1, "n" also comes from the general KONS network.
        EXPECT_EQ(s.of("n"), 30);
    }
    // "{Duration:" moves the local rate within 0.3..5, for the rest of the sentence only.
    const struct {
        const char* command;
        int ms;
    } rates[] = {{"{Duration:10", 253}, {"{Duration:-1", 15}, {"{Duration:0.5", 76}};
    for (const auto& r : rates) {
        Sentence s{satz("02", 1), syl("#aI", "H", 20), com(r.command), syl("#aI", "-", 5), satz("02", 8)};
        ASSERT_EQ(net->compute_durations(s.syllables, s.sounds, s.features(), 1.0f, 1), 1);
        // The first "aI", before the command, keeps 50 ms.
        EXPECT_EQ(s.sounds.get(2)->duration, 50) << r.command;
        EXPECT_EQ(s.sounds.get(3)->duration, r.ms) << r.command;
    }
}

TEST(PhonNet, RegressionTreeAndDecisionTreeMethods) {
    Models m;
    // A one-node tree: the constant 0.404 plus 0 times every input.
    std::string tsr = "1\n30\nheader\nNodes:\n1 0 0\n\nRegression:\n0 CONST 0.404\n";
    for (int j = 1; j <= 30; ++j) tsr += std::to_string(j) + " X 0\n";
    tsr += "--\n";
    m.dir.write("vokale.tsr", tsr);
    std::unique_ptr<PhonNet> net = m.load();
    Sentence s{satz("02", 1), syl("#ta", "H", 20), satz("02", 8)};
    LogCapture log;
    ASSERT_EQ(net->compute_durations(s.syllables, s.sounds, s.features(), 1.0f, 3), 1);
    EXPECT_EQ(s.of("a"), 40);
    // No consonant tree: the network's value stays, with a log line.
    EXPECT_EQ(s.of("t"), 30);
    EXPECT_NE(log.text().find("no consonant regression tree"), std::string::npos);
    // Method 4: the decision tree, scaled by the rate.
    ASSERT_EQ(net->compute_durations(s.syllables, s.sounds, s.features(), 2.0f, 4), 1);
    const int tree_ms = s.of("a");
    // The bounds are loose, because the decision tree comes from the data directory.
    EXPECT_GE(tree_ms, 28);
    EXPECT_LE(tree_ms, 352);
}

TEST(PhonNet, FaultyDataGiveStatisticsDurations) {
    const struct {
        const char* what;
        void (*spoil)(Models&);
    } cases[] = {
        {"unknown variable", [](Models& m) { m.consonant_list = list_line(false, "NOPE (0,1)"); }},
        {"more than 40 inputs",
         [](Models& m) {
             std::string many;
             // Eleven more items bring the vowel list from 30 to 41 inputs.
             for (int i = 0; i < 11; ++i) many += "TYP (0,1) ";
             m.vowel_list = list_line(true, many) + "Ausgabeparameter: LAUTDUR (0,100)\n";
         }},
        {"more than 5 outputs",
         [](Models& m) {
             m.vowel_list = list_line(true) + "Ausgabeparameter: LAUTDUR (0,1) LAUTDUR (0,1) LAUTDUR (0,1) LAUTDUR "
                                              "(0,1) LAUTDUR (0,1) LAUTDUR (0,1)\n";
         }},
        {"over-long line", [](Models& m) { m.consonant_list += std::string(3000, 'x') + "\n"; }},
        {"item without range", [](Models& m) { m.consonant_list = "Eingabeparameter: TYP ACAT\n"; }},
        {"too few vowel inputs", [](Models& m) { m.vowel_list = "Eingabeparameter: TYP (0,1)\nAusgabeparameter: LAUTDUR (0,100)\n"; }},
        {"network of wrong size", [](Models& m) { m.nets += constant_network("f", 27, 50, 20, 0.0); }},
        {"short network row", [](Models& m) { m.nets = m.nets.substr(0, m.nets.size() - 4) + "\n"; }},
        {"no consonant network",
         [](Models& m) { m.nets = constant_network("VOKAL", 30, 50, 20, bias_for(50)); }},
        {"missing network file", [](Models& m) { m.nets.clear(); }},
    };
    // A small statistics model for the three sounds "t", "a", "n" and the closure "_t", written as
    // "v.dur".
    const std::string stats = "1\n0\n1\n0.3\n1.4\n30\n1.2\n0\n0\n0\n"
                              "t      3.5  0.3\na      4.4  0.4\nn      4.0  0.3\n_t     3.9  0.3\n\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Models m;
        c.spoil(m);
        std::unique_ptr<PhonNet> net;
        // Only the lists are written, so there is no "phonnet.net"; load would write an empty one
        // instead.
        if (std::string(c.what) == "missing network file") {
            m.dir.write("vokal.par", m.vowel_list);
            m.dir.write("kons.par", m.consonant_list);
            net = std::make_unique<PhonNet>("vokal.par", "kons.par", m.dir.path().c_str());
        } else {
            net = m.load();
        }
        EXPECT_FALSE(net->usable(1));
        m.dir.write("v.dur", stats);
        Duration_Model model("v", m.dir.path().c_str(), 0);
        Sentence with_net{satz("02", 1), syl("#tan", "H", 20), satz("02", 8)};
        Sentence statistics{satz("02", 1), syl("#tan", "H", 20), satz("02", 8)};
        // An unusable PhonNet returns -1 and leaves the durations alone.
        EXPECT_EQ(net->compute_durations(with_net.syllables, with_net.sounds, with_net.features(), 1.0f, 1), -1);
        model.compute(with_net.syllables, with_net.sounds, nullptr, 1, net.get(), &with_net.features());
        model.compute(statistics.syllables, statistics.sounds, nullptr, 0, nullptr, &statistics.features());
        // Given the unusable network, Duration_Model must give exactly the durations it gives with
        // no network at all.
        EXPECT_EQ(with_net.durations(), statistics.durations());
    }
}

TEST(PhonNet, MissingListsChangeNothing) {
    TempDir empty;
    PhonNet net("vokal.par", "kons.par", empty.path().c_str());
    Sentence s{satz("02", 1), syl("#tan", "H", 20), satz("02", 8)};
    const auto before = s.durations();
    // Without the list files every method returns -1 and no duration changes.
    EXPECT_EQ(net.compute_durations(s.syllables, s.sounds, s.features(), 1.0f, 4), -1);
    EXPECT_EQ(s.durations(), before);
}

TEST(PhonNet, ShippedModelsRunEveryMethod) {
    PhonNet net("vokal.par", "kons.par", KELVARA_DATA_DIR);
    // Method 3 also needs the regression trees, which are checked as not empty below.
    ASSERT_TRUE(net.usable(3)) << net.problem();
    EXPECT_EQ(net.vowel_input_count(), 30);
    EXPECT_EQ(net.consonant_input_count(), 27);
    EXPECT_FALSE(net.vowel_tree().empty());
    EXPECT_FALSE(net.consonant_tree().empty());
    // "Die Kinder kamen gestern, weil sie Kuchen wollten."
    for (int method = 1; method <= 4; ++method) {
        SCOPED_TRACE(method);
        Sentence s{satz("02", 1), com("{WordClass:ART"), syl("#di:", "-", 8), com("{WordClass:NOM"),
                   syl("#kIn", "HL", 22), syl("d6", "-", 3), com("{WordClass:VRB"), syl("#ka:", "H", 20),
                   syl("m@n", "-", 3), com("{WordClass:TME"), syl("#gEs", "HE", 20), syl("t6n", "-", 3),
                   gruppe(3), com("{WordClass:SBJ"), syl("#vaIl", "-", 8), com("{WordClass:PPR"),
                   syl("#zi:", "-", 8), com("{WordClass:NOM"), syl("#ku:", "HM", 24), syl("x@n", "-", 3),
                   com("{WordClass:VRB"), syl("#vOl", "HE", 20), syl("t@n", "-", 3), satz("02", 8)};
        ASSERT_EQ(net.compute_durations(s.syllables, s.sounds, s.features(), 1.0f, method), 1);
        int total = 0;
        for (const auto& d : s.durations()) {
            if (d.first == "pau") continue;
            // Pauses are left out; every other sound must lie within 15..300 ms.
            EXPECT_GE(d.second, 15) << d.first;
            EXPECT_LE(d.second, 300) << d.first;
            total += d.second;
        }
        // 14 syllables at 4 to 7 a second.
        EXPECT_GE(total, 2000);
        EXPECT_LE(total, 3500);
        // The stressed long vowel outlasts the schwa.
        EXPECT_GT(s.of("u:"), s.of("@"));
    }
}

}  // namespace
