#include "lexicon.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "compound.h"
#include "diag.h"
#include "letters.h"
#include "lexem.h"
#include "ptrax.h"
#include "tfile.h"

const char* const letter_names[29] = {
    "?a:", "be:", "tse:", "de:", "?e:", "?Ef", "ge:", "ha:", "?i:", "jOt", "ka:", "?El", "?Em", "?En", "?o:",
    "pe:", "ku:", "?Er", "?Es", "te:", "?u:", "faU", "ve:", "?Iks", "?YpsilOn", "tsEt", "?E:", "?2:", "?y:",
};

namespace {

// The name of one letter; 'ß' and the letters without a name of their own
// are spelled through the letters they stand for.
std::string letter_name(unsigned char c, bool last) {
    const std::string mark = last ? "'" : "";
    switch (c) {
        case 0xDF: return std::string("?Es") + mark + letter_names[25];
        case 0xC4: case 0xE4: return mark + letter_names[26];
        case 0xD6: case 0xF6: return mark + letter_names[27];
        case 0xDC: case 0xFC: return mark + letter_names[28];
        case 0xD1: case 0xF1: return mark + letter_names['N' - 'A'];  // 'ñ' is spelled as N
        default: break;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return mark + letter_names[c - 'A'];
    return std::string();
}

}  // namespace

TLexicon::TLexicon(const char* data_path)
    : main_lexicon(data_path, "morvent"), second_lexicon(data_path, "morvalen") {
    const std::string dir = data_path;
    // Without its main lexicon the engine cannot speak as it should; the
    // second lexicon may be missing.
    if (!main_lexicon.Loaded())
        report_unusable_file(dir + "morvent.sce",
                             main_lexicon.Damage().empty() ? "missing or unreadable" : main_lexicon.Damage(), true);
    if (!second_lexicon.Damage().empty())
        report_unusable_file(dir + "morvalen.sce", second_lexicon.Damage(), false);
    else if (!second_lexicon.Loaded())
        note_missing_optional_file(dir + "morvalen.sce", "no strategy searches it");
    // Without inflection rules every inflected form the lexicon lacks would
    // go to the letter-to-sound rules: the engine cannot speak as it should.
    if (TFile(dir + "morvent.flx").Exists() || TFile(dir + "morvent.scf").Exists()) {
        flexion = std::make_unique<TFlexion>(dir, "morvent");
    } else {
        log_printf("No inflection rules in %s\n", data_path);
        report_unusable_file(dir + "morvent.flx", "missing, and so is its compiled form morvent.scf", true);
        flexion = std::make_unique<TFlexion>();
    }
    ptra = std::make_unique<PTRA>(data_path, "morvent");
    load_lexical_list(dir, loan_stress);
    load_lexical_list(dir, compound_lists);
    load_lexical_list(dir, homographs);
    access.compound_lists = &compound_lists;
    access.literally = [this](TLexem& l, TWordClass c) { return transcribe_literally(l, c); };
    access.as_prefix = [this](TLexem& l) { return transcribe_as_prefix(l); };
    access.email = [this] { return email; };
    access.lookup_flag = [this] { return lookup_flag; };
    access.may_know = [this](const std::string& w, size_t keep, const std::string& ending) {
        return main_lexicon.MayHold(w, keep, ending);
    };
    KELVARA_TRACE << "Lexicon initialized\n";
}

TLexicon::~TLexicon() {
    ptra.reset();
    flexion.reset();
}

bool TLexicon::transcribe_literally(TLexem& lexem, TWordClass wcl) {
    KELVARA_TRACE << "literally (TLexem &lexem = \"" << lexem.Chars() << "\", TWordClass wcl = " << wcl2str(wcl)
                 << ")\n";
    lookup_flag = 1;
    if (!(lexem.Chars().size() <= 1 && wcl == WCL_ANY) && !lexem.HasPronounceableOnset()) {
        KELVARA_TRACE << "Invalid Word\n";
        return false;
    }
    const int i = main_lexicon.Find(lexem.Chars());
    if (i < 0) {
        KELVARA_TRACE << "Result in literally 0\n";
        return false;
    }
    const Newtable::TRecord& r = main_lexicon[i];
    KELVARA_TRACE << "Lemma fetched\n";
    const bool any = wcl == WCL_ANY || wcl == KMP;
    if (!any && !r.HasWordClass(wcl)) {
        KELVARA_TRACE << "Result in literally 0\n";
        return false;
    }
    lexem.SetTranscription(r.transcription.find('\'') != std::string::npos ? r.transcription
                                                                           : "'" + r.transcription);
    lexem.SetLemma(r.word);
    if (any && !r.word_classes.empty())
        lexem.SetWordClasses(r.WordClassCount(), r.word_classes.data());
    else
        lexem.SetWordClass(wcl);
    KELVARA_TRACE << "Result in literally 1 WCL " << static_cast<int>(lexem.WordClasses()[0]) << "\n";
    return true;
}

bool TLexicon::transcribe_as_abbreviation(TLexem& lexem) {
    KELVARA_TRACE << "abbreviation (TLexem &lexem = \"" << lexem.Chars() << "\")\n";
    const std::string& w = lexem.Chars();
    std::string t;
    for (size_t k = 0; k < w.size(); ++k) t += letter_name(static_cast<unsigned char>(w[k]), k + 1 == w.size());
    lexem.SetTranscription(t);
    lexem.SetLemma("AbkNrzung");
    lexem.SetWordClass(NAM);
    return true;
}

bool TLexicon::transcribe_as_prefix(TLexem& lexem) {
    // Every short part tried in a decomposition comes here: most heads asked
    // for are longer than every prefix. A prefix is written in lower case,
    // and matches with its first letter in either case.
    const std::string& w = lexem.Chars();
    if (w.size() > compound_lists.longest_prefix || w.empty()) return false;
    for (const CompoundLists::Prefix& p : compound_lists.prefixes)
        if (w.size() == p.spelling.size() && w.compare(1, std::string::npos, p.spelling, 1, std::string::npos) == 0 &&
            (w[0] == p.spelling[0] || static_cast<unsigned char>(w[0]) == to_upper_char(static_cast<unsigned char>(p.spelling[0])))) {
            lexem.SetTranscription(p.transcription);
            lexem.SetLemma("Praefix");
            lexem.SetWordClass(ART);
            return true;
        }
    return false;
}

bool TLexicon::transcribe_with_PTRA(TLexem& lexem) {
    KELVARA_TRACE << "with_PTRA (TLexem &lexem = \"" << lexem.Chars() << "\")\n";
    auto result = ptra->transcribe(lexem.Chars());
    if (!result) return false;
    lexem.SetLemma("PTRA-Transkription");
    lexem.SetTranscription(*result);
    lexem.SetWordClass(NAM);
    return true;
}

bool TLexicon::transcribe_compound(TLexem& lexem) {
    TLexemNode root(TLexem(), lexem);
    if (!transcribe_as_compound(root, *flexion, access) || root.Unwanted(compound_lists)) return false;
    int score = 0, penalty = 0;
    lexem.Copy(root.BestDecomposition(score, penalty, compound_lists));
    return true;
}

// A letter joined by a hyphen to a word (U-Bahn, x-mal, E-Mails where the
// lexicon lacks the form): the letter's name carries the stress, the word
// reads as it does alone. The result is syllabified already.
bool TLexicon::transcribe_letter_compound(TLexem& lexem, int email_flag) {
    const std::string& w = lexem.Chars();
    if (w.size() < 3 || w[1] != '-' || w.find('-', 2) != std::string::npos) return false;
    const std::string name = letter_name(static_cast<unsigned char>(w[0]), false);
    if (name.empty()) return false;
    TLexem rest(w.substr(2));
    if (rest.Type() != wordform) return false;
    transcribe_anew(rest, email_flag);
    if (rest.Type() != wordform || rest.Transcription().empty()) return false;
    std::string t = rest.Transcription();
    std::replace(t.begin(), t.end(), '\'', ',');
    const std::string word = w;
    lexem.Copy(rest);
    lexem.SetChars(word);
    lexem.SetTranscription("'" + name + "|" + t);
    return true;
}

// A word the lexicon lacks may still end in a noun it knows (Adoptivbruder,
// Agrarpreis): the rules read the first part, which keeps the stress, and
// the noun keeps its own reading. The longest such noun is taken.
namespace {

// Whether a split between these letters falls inside a syllable onset
// (ein|brechen, not einb|rechen; Her|steller, Be|schuldigung).
bool splits_an_onset(char before, char onset) {
    return (std::strchr("rlRL", onset) && std::strchr("bdgkptfvhcBDGKPTFVHC", before)) ||
           (std::strchr("tpTP", onset) && (before == 's' || before == 'S')) ||
           ((onset == 'h' || onset == 'H') && (before == 'c' || before == 't' || before == 'p')) ||
           ((onset == 'k' || onset == 'K') && before == 'c');
}

}  // namespace

// Whether the word ends in one of the stressed endings of loans (-ation, -ie).
bool TLexicon::has_loan_ending(const std::string& word, size_t shortest) const {
    const std::string lower = lower_case(word);
    // The native words of those endings end in a native word
    // (Bahn|kundin, Kron|prinzessin), as they keep their German stress.
    if (ends_in_one_of(lower, loan_stress.native)) return false;
    for (const LoanStress::Ending& e : loan_stress.stressed)
        if (e.spelling.size() >= shortest && lower.size() >= e.spelling.size() &&
            lower.compare(lower.size() - e.spelling.size(), e.spelling.size(), e.spelling) == 0)
            return true;
    return false;
}

// A part of a compound read by the rules, stressed as a word of its own;
// false when the rules cannot read it or leave it without a vowel.
bool TLexicon::read_part_by_rules(TLexem& part) {
    const std::string& letters = part.Chars();
    auto rules = ptra->transcribe(letters);
    if (!rules) return false;
    std::string sounds = PTRA::accents(PTRA::loan_accents(PTRA::syllabify(*rules, true), letters, loan_stress));
    sounds.erase(std::remove(sounds.begin(), sounds.end(), '|'), sounds.end());
    if (sounds.find_first_of("aeiouyEIOUY29") == std::string::npos) return false;
    part.SetTranscription(sounds);
    part.SetLemma("PTRA-Transkription");
    part.SetWordClass(NAM);
    return true;
}

bool TLexicon::transcribe_known_last_part(TLexem& lexem) {
    const std::string& word = lexem.Chars();
    constexpr size_t kFirst = 4, kLast = 4;
    if (word.size() < kFirst + kLast || !is_letter(static_cast<unsigned char>(word[0]))) return false;
    // Nor is an ending of loans or adjectives a noun (zyanotisch, Indikation).
    if (has_loan_ending(word)) return false;
    for (size_t i = kFirst; i + kLast <= word.size(); ++i) {
        std::string rest = word.substr(i);
        rest[0] = static_cast<char>(to_upper_char(static_cast<unsigned char>(rest[0])));
        // A short noun beginning with a vowel or one stressed further on is
        // as often the end of a loan (Eurasien, Detonation); a long one is
        // a word (Straf|anzeige).
        if (is_vowel_letter(static_cast<unsigned char>(rest[0])) && rest.size() < 7) {
            // Nor is a shorter noun inside it the word's end (Sonderurlaub
            // has no Laub).
            TLexem vowel_part(rest);
            if (access.literally(vowel_part, WCL_ANY)) return false;
            continue;
        }
        if (splits_an_onset(word[i - 1], word[i])) continue;
        TLexem last(rest);
        if (!last.HasPronounceableOnset()) continue;
        if (!access.literally(last, WCL_ANY)) continue;
        // An ending is no noun (Brandung has no Dung, Priester no Ster), nor
        // is a short one after a verb's -ern (knabbern has no Bern).
        if (std::find(compound_lists.endings.begin(), compound_lists.endings.end(), last.Lemma()) !=
                compound_lists.endings.end() ||
            (rest.size() == kLast && ends_in_one_of(word, {"ern"})))
            continue;
        // A long noun stressed further on may follow, but not the linking
        // vowel of a Greek compound, which the last part's stress carries
        // (Physiothera'pie, Phytopatholo'gie).
        const char linking = word[i - 1];
        if (!last.HasWordClass(NOM) || last.Transcription().empty() ||
            (last.Transcription()[0] != '\'' && (rest.size() < 8 || linking == 'o' || linking == 'i' || linking == 'y')))
            continue;
        const std::string first_letters = word.substr(0, i);
        // A word that begins as no German word does is a name of its own
        // (Ljubljana has no Jana).
        if (!TLexem(first_letters).HasPronounceableOnset()) return false;
        TLexem head(first_letters);
        if (!read_part_by_rules(head)) continue;
        TLexem joined = head + last;
        joined.SetChars(word);
        lexem.Copy(joined);
        return true;
    }
    return false;
}

// A word the lexicon lacks may begin with a word it knows whose next part
// it lacks (Atom|bindung, Geruchs|information): the known part keeps the
// stress, the rules read the rest. The longest such head is taken.
bool TLexicon::transcribe_known_first_part(TLexem& lexem) {
    const std::string& word = lexem.Chars();
    constexpr size_t kFirst = 4, kLast = 5;
    if (word.size() < kFirst + kLast || !is_letter(static_cast<unsigned char>(word[0]))) return false;
    // A stressed ending, even a short one (Homolog|ie, Tierqu\xE4ler|ei), is
    // the whole word's.
    if (has_loan_ending(word, 2) || ends_in_one_of(word, loan_stress.native_stressed)) return false;
    for (size_t i = word.size() - kLast; i >= kFirst; --i) {
        const std::string rest_letters = word.substr(i);
        const char before = word[i - 1], onset = word[i];
        // A rest beginning with a vowel is as often a loan's ending
        // (Perfekt|ionismus, Konsol|idierung, Fisch|erdorf); no part begins
        // with a doubled consonant, with ch, inside tz, or with the linking s
        // of its head (Staat|sanwalt).
        if (is_vowel_letter(static_cast<unsigned char>(onset)) || onset == word[i + 1] ||
            (onset == 'c' && word[i + 1] == 'h') || (before == 't' && onset == 'z') ||
            (onset == 's' && is_vowel_letter(static_cast<unsigned char>(word[i + 1]))))
            continue;
        // Nor is it an ending alone (herr|schen, j\xFCng|stens, Beschul|digung).
        const size_t vowel = rest_letters.find_first_of("aeiouy\xE4\xF6\xFC");
        if (vowel != std::string::npos &&
            std::find(compound_lists.ending_rests.begin(), compound_lists.ending_rests.end(),
                      rest_letters.substr(vowel)) != compound_lists.ending_rests.end())
            continue;
        TLexem last(rest_letters);
        // Only a rest that reads as a word form can be joined (not gesTllschaft).
        if (last.Type() != wordform || !last.HasPronounceableOnset()) continue;
        TLexem head(word.substr(0, i));
        if (!head.HasPronounceableOnset()) continue;
        if (!access.literally(head, WCL_ANY)) {
            if (!transcribe_as_inflected(*flexion, access, head, KMP)) continue;
            // A linking -er is rare before a rest the rules read; more often
            // the er begins the rest (Macht|ergreifung, Land|erziehung).
            if (ends_in_one_of(head.Chars(), {"er"}) && !ends_in_one_of(head.Lemma(), {"er"})) continue;
        }
        // A linking s may stand before an onset st, sp (Wirtschafts|politik),
        // and after an ending that takes it the s is its (Wirtschaft|spolitik).
        const bool linking_s = before == 's' && head.Chars().size() > head.Lemma().size() &&
                               ends_in_one_of(head.Chars().substr(0, i - 1), compound_lists.linking_s);
        if (splits_an_onset(before, onset) && !linking_s) continue;
        if (onset == 's' && ends_in_one_of(head.Chars(), compound_lists.linking_s)) continue;
        switch (head.WordClasses()[0]) {
        case NOM: case QPV: case VRB: case KMP: case NUM: break;
        default: continue;
        }
        if (!read_part_by_rules(last)) continue;
        TLexem joined = head + last;
        joined.SetChars(word);
        lexem.Copy(joined);
        return true;
    }
    return false;
}

namespace {

// Word forms per generation of the reuse store (about 250 bytes each).
constexpr size_t kWordsPerGeneration = 2048;
// Twice the words, so that a probe meets few others; the entry's index + 1
// fits the low bits of a slot, a tag of the hash the rest.
constexpr size_t kReuseSlots = 2 * kWordsPerGeneration;
constexpr unsigned kIndexBits = 12;
static_assert(kWordsPerGeneration < (1u << kIndexBits) && (kReuseSlots & (kReuseSlots - 1)) == 0);

uint32_t slot_tag(size_t hash) { return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> (64 - (32 - kIndexBits))); }

}  // namespace

TLexicon::Generation::Generation() : slots(kReuseSlots, 0) { entries.reserve(kWordsPerGeneration); }

size_t TLexicon::Generation::slot_of(const std::string& key, size_t hash, bool& found) const {
    const uint32_t tag = slot_tag(hash);
    for (size_t i = hash & (kReuseSlots - 1);; i = (i + 1) & (kReuseSlots - 1)) {
        const uint32_t slot = slots[i];
        if (slot == 0) {
            found = false;
            return i;
        }
        if (slot >> kIndexBits != tag) continue;
        const Entry& e = entries[(slot & ((1u << kIndexBits) - 1)) - 1];
        if (!e.taken && e.key == key) {
            found = true;
            return i;
        }
    }
}

int TLexicon::Generation::find(const std::string& key, size_t hash) const {
    bool found;
    const size_t i = slot_of(key, hash, found);
    return found ? static_cast<int>(slots[i] & ((1u << kIndexBits) - 1)) - 1 : -1;
}

void TLexicon::Generation::put(std::string key, size_t hash, Finished value) {
    bool found;
    const size_t i = slot_of(key, hash, found);
    if (found) {
        entries[(slots[i] & ((1u << kIndexBits) - 1)) - 1].value = std::move(value);
        return;
    }
    if (entries.size() >= kWordsPerGeneration) return;
    entries.push_back(Entry{std::move(key), std::move(value), false});
    slots[i] = slot_tag(hash) << kIndexBits | static_cast<uint32_t>(entries.size());
}

void TLexicon::Generation::take(int at, std::string& key, Finished& value) {
    Entry& e = entries[static_cast<size_t>(at)];
    key = std::move(e.key);
    value = std::move(e.value);
    e.taken = true;  // its slot stays, so that the probes behind it go on
}

void TLexicon::Generation::clear() {
    entries.clear();
    std::fill(slots.begin(), slots.end(), 0);
}

void TLexicon::Generation::swap(Generation& other) noexcept {
    entries.swap(other.entries);
    slots.swap(other.slots);
}

void TLexicon::forget_words() {
    recent_words.clear();
    older_words.clear();
}

void TLexicon::transcribe(TLexem& lexem, int email_flag) {
    transcribe_reused(lexem, email_flag);
    read_in_context(lexem);
}

bool TLexicon::decided_by_next(const TLexem& lexem) const {
    return lexem.Type() == wordform && !homographs.before.empty() && homographs.DecidedByNext(lexem.Chars());
}

void TLexicon::read_before(TLexem& lexem, const TLexem& next) const {
    if (lexem.Type() != wordform || next.Type() != wordform) return;
    const std::string cue = lower_case(next.Chars());
    if (const std::string* reading = homographs.ReadingBefore(lexem.Chars(), cue)) {
        const std::string& t = *reading;
        lexem.SetTranscription(PTRA::accents(PTRA::syllabify(t.find('\'') != std::string::npos ? t : "'" + t, false)));
    }
}

void TLexicon::read_in_context(TLexem& lexem) {
    if (lexem.Type() != wordform) {
        if (lexem.Type() != command) previous_word.clear();
        return;
    }
    if (!homographs.after.empty() && !previous_word.empty())
        if (const std::string* reading = homographs.ReadingAfter(lexem.Chars(), previous_word)) {
            const std::string& t = *reading;
            lexem.SetTranscription(
                PTRA::accents(PTRA::syllabify(t.find('\'') != std::string::npos ? t : "'" + t, false)));
        }
    assign_lower_case(previous_word, lexem.Chars());
}

void TLexicon::transcribe_reused(TLexem& lexem, int email_flag) {
    const TLexemType type = lexem.Type();
    // The trace follows every strategy: a reused word would leave it out.
    if ((type != wordform && type != marker) || trace_is_open()) {
        transcribe_anew(lexem, email_flag);
        return;
    }
    auto reuse = [&](const Finished& f) {
        if (f.type_before != type || f.email != email_flag) return false;
        email = email_flag;
        if (type == wordform) lookup_flag = 1;
        lexem.Copy(f.result);
        lexem.SetType(f.type_after);
        return true;
    };
    // One hash for both generations and the store.
    const size_t hash = std::hash<std::string>()(lexem.Chars());
    const int hit = recent_words.find(lexem.Chars(), hash);
    if (hit >= 0 && reuse(recent_words.value(hit))) return;
    const int old = older_words.find(lexem.Chars(), hash);
    if (old >= 0 && reuse(older_words.value(old))) {
        // The entry moves over whole, its key with it.
        std::string key;
        Finished entry{};
        older_words.take(old, key, entry);
        if (recent_words.size() >= kWordsPerGeneration) {
            older_words.swap(recent_words);
            recent_words.clear();
        }
        recent_words.put(std::move(key), hash, std::move(entry));
        return;
    }
    std::string key = lexem.Chars();
    transcribe_anew(lexem, email_flag);
    if (recent_words.size() >= kWordsPerGeneration) {
        older_words.swap(recent_words);
        recent_words.clear();
    }
    recent_words.put(std::move(key), hash, Finished{lexem, lexem.Type(), type, email_flag});
}

void TLexicon::transcribe_anew(TLexem& lexem, int email_flag) {
    KELVARA_TRACE << "transcribe (TLexem &lexem = \"" << lexem.Chars() << "\")\n";
    email = email_flag;
    KELVARA_TRACE << "email in transcribe " << email << "\n";
    bool from_rules = false;
    if (lexem.Type() == marker) {
        from_rules = transcribe_with_PTRA(lexem);
    } else if (lexem.Type() == wordform) {
        bool done = transcribe_literally(lexem, WCL_ANY);
        if (!done) done = transcribe_as_inflected(*flexion, access, lexem, WCL_ANY);
        if (!done && transcribe_letter_compound(lexem, email_flag)) return;
        if (!done) done = transcribe_compound(lexem);
        if (!done) done = transcribe_known_last_part(lexem);
        if (!done) done = transcribe_known_first_part(lexem);
        if (!done && (lexem.ConsistsOf(upper_letters) || lexem.ConsistsOf(consonant_letters)))
            done = transcribe_as_abbreviation(lexem);
        if (!done) {
            if (!transcribe_with_PTRA(lexem)) {
                lexem.SetType(empty);
                return;
            }
            from_rules = true;
        }
        KELVARA_TRACE << "Akzente und Silbengrenzen!\n";
    } else {
        return;
    }
    std::string syllabified = PTRA::syllabify(lexem.Transcription(), from_rules);
    if (from_rules && lexem.Type() == wordform) syllabified = PTRA::loan_accents(syllabified, lexem.Chars(), loan_stress);
    lexem.SetTranscription(PTRA::accents(syllabified));
    if (lexem.Type() == wordform) {
        KELVARA_TRACE << "Transkription erfolgreich!\n";
    }
}
