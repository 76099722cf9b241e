// Application of the inflection rules: an inflected form is transcribed
// through the lexicon entry of its base form.
#include "flexion.h"

#include "diag.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

bool ends_with(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A compound head that the lexicon knows only as one of these classes is no
// inflected head form.
bool refused_as_head(const TFlexion::TRule& rule, const TLexem& found) {
    if (rule.wcl != KMP) return false;
    switch (found.WordClasses()[0]) {
    case QAV: case ART: case PRO: case PPR: case ADD: case INJ:
    case SBJ: case KNJ: case VKN: case KKN: case NEG: case VES:
        KELVARA_TRACE << "Inflection invalid\n";
        return true;
    default:
        return false;
    }
}

// The base form W was found: W takes the word's letters again and its
// transcription gets the rule's ending in place of the base form's.
bool finish_rule(TLexem& W, const TFlexion::TRule& rule, const std::string& word, bool umlaut) {
    W.SetChars(word);
    const std::string& t = W.Transcription();
    if (!ends_with(t, rule.base_phon_ending)) {
        KELVARA_TRACE << t << ' ' << rule.base_phon_ending << ' '
                     << static_cast<long>(t.size()) - static_cast<long>(rule.base_phon_ending.size()) << '\n';
        return false;
    }
    std::string stem = t.substr(0, t.size() - rule.base_phon_ending.size());
    // No inflection joins a consonant to the same consonant (Ban + n is no
    // Bann, beten gives no Bett, Los + s no L\xF6ss): such a form is another word.
    if (!stem.empty() && !rule.phon_ending.empty() && stem.back() == rule.phon_ending[0] &&
        std::strchr("pbtdkgfvszSZCxjlmnNR", stem.back()) && (stem.size() < 2 || stem[stem.size() - 2] != '=')) {
        KELVARA_TRACE << "Inflection joins " << stem.back() << " to itself\n";
        return false;
    }
    if (!rule.phon_ending.empty() && rule.phon_ending[0] == '\'') {
        // An ending that carries the stress takes it from the base form, onto
        // the syllable that the base form's last consonant begins (Dok'toren);
        // the vowels before it are short (Edi'toren, Mo'toren). In a compound
        // only its last part's do, and the first part keeps the main stress
        // ('Ko,autorin).
        const size_t last_part = stem.rfind(',');
        const size_t from = last_part == std::string::npos ? 0 : last_part;
        stem.erase(std::remove_if(stem.begin() + static_cast<long>(from), stem.end(),
                                  [](char c) { return c == '\'' || c == ',' || c == ':'; }),
                   stem.end());
        size_t at = stem.size();
        if (at > from && std::strchr("pbtdkgfvszSZCxhjlmnNR", stem[at - 1])) --at;
        stem.insert(at, 1, last_part == std::string::npos ? '\'' : ',');
        W.SetTranscription(stem + rule.phon_ending.substr(1));
    } else {
        W.SetTranscription(stem + rule.phon_ending);
    }
    W.SetWordClass(static_cast<TWordClass>(rule.promote_to));
    if (umlaut) W.SetUmlautPhon();
    return true;
}

// What SetUmlaut(0) changes: an umlaut before the last letter.
bool has_umlaut_before_last(const std::string& word) {
    for (size_t i = 0; i + 1 < word.size(); ++i)
        if (umlaut_index(word[i]) >= 0) return true;
    return false;
}

// What EmailToUmlaut changes: "ae", "oe", "ue" in either case of the vowel.
bool has_spelled_umlaut(const std::string& word) {
    for (size_t i = 0; i + 1 < word.size(); ++i)
        if (word[i + 1] == 'e' && umlaut_base_index(word[i]) >= 0) return true;
    return false;
}

// Whether SetUmlaut could change the first keep letters of word followed by
// ending: an umlaut before the last letter, or one spelled out ("ae", "oe",
// "ue") where respellings are on.
bool umlaut_may_go(const std::string& word, size_t keep, const std::string& ending, const LexiconAccess& lexicon) {
    const size_t n = keep + ending.size();
    auto at = [&](size_t i) { return i < keep ? word[i] : ending[i - keep]; };
    bool spelled = false;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (umlaut_index(at(i)) >= 0) return true;
        spelled = spelled || (at(i + 1) == 'e' && umlaut_base_index(at(i)) >= 0);
    }
    return spelled && lexicon.Email();
}

// The lexeme the rules work in, made when the first rule gets as far as a
// look-up. A look-up reads only the letters and sets all else it finds, and a
// rule that succeeds sets the rest: of L, W needs only the annotation.
TLexem& working_lexeme(const TLexem& L, std::optional<TLexem>& made, const std::string& letters) {
    if (!made) made.emplace();
    TLexem& W = *made;
    if (W.Annotation() != L.Annotation()) W.Copy(L);
    W.SetChars(letters);
    return W;
}

// The base form without its umlaut (H\xE4user from Haus), W holding it.
bool try_without_umlaut(const TFlexion::TRule& rule, const LexiconAccess& lexicon, const std::string& word,
                        TLexem& W) {
    if (!lexicon.literally(W, static_cast<TWordClass>(rule.wcl))) return false;
    if (refused_as_head(rule, W)) return false;
    return finish_rule(W, rule, word, true);
}

// The base form is the first keep letters of the word followed by the rule's
// base ending. Most rules tried (on the parts of a decomposition above all)
// name a base form that the lexicon's filter refuses: then only the form
// without an umlaut can be found, and the filter is asked about it before
// any lexeme is made.
bool try_rule(const TFlexion::TRule& rule, const LexiconAccess& lexicon, const TLexem& L,
              std::optional<TLexem>& made) {
    const std::string& word = L.Chars();
    const size_t keep = word.size() - rule.ending.size();
    // A compound-head form without an umlaut mark never has one its base
    // form lacks: K\xF6r- is no head form of Kore.
    const bool umlaut_allowed = rule.wcl != KMP || rule.may_umlaut;
    // The trace shows every look-up.
    if (!trace_open && !lexicon.MayKnow(word, keep, rule.base_ending)) {
        if (!umlaut_allowed || !umlaut_may_go(word, keep, rule.base_ending, lexicon)) return false;
        std::string plain = word.substr(0, keep) + rule.base_ending;
        if (lexicon.Email()) respell_umlauts(plain);
        if (!drop_last_umlaut(plain) || !lexicon.MayKnow(plain, plain.size(), "")) return false;
        return try_without_umlaut(rule, lexicon, word, working_lexeme(L, made, plain));
    }
    TLexem& W = working_lexeme(L, made, word.substr(0, keep) + rule.base_ending);
    bool found = lexicon.literally(W, static_cast<TWordClass>(rule.wcl));
    KELVARA_TRACE << "WCL " << W.WordClasses()[0] << " RULE " << rule.wcl << '\n';
    if (found && !refused_as_head(rule, W)) {
        if (finish_rule(W, rule, word, false)) return true;
        // W holds the word again: the retry looks up the word without its umlaut.
    }
    // Umlaut plurals and comparatives: the base form has the plain vowel.
    if (!umlaut_allowed || !W.SetUmlaut(lexicon.Email())) return false;
    return try_without_umlaut(rule, lexicon, word, W);
}

// A variant spelling of the whole word, looked up as it stands; when found,
// the transcription gets the umlaut that the variant lacks.
bool try_variant(TLexem& variant, const LexiconAccess& lexicon, TLexem& L) {
    bool found = lexicon.literally(variant, WCL_ANY);
    KELVARA_TRACE << found << ' ' << variant.Transcription() << ' ' << variant.Chars() << '\n';
    if (!found) return false;
    variant.SetChars(L.Chars());
    variant.SetUmlautPhon();
    L.Copy(variant);
    return true;
}

// The first rule with exactly this ending (reversed, as rules hold it) and
// class that finds a base form.
bool try_ending(const TFlexion& flexion, const LexiconAccess& lexicon, const TLexem& L, const std::string& ending,
                int wcl, std::optional<TLexem>& W) {
    const unsigned char last = static_cast<unsigned char>(ending[0]);
    const int count = flexion.Entries(last);
    const TFlexion::TRule* group = flexion.Group(last);
    for (int i = 0; i < count; ++i) {
        const TFlexion::TRule& rule = group[i];
        if (rule.wcl == wcl && rule.ending == ending && try_rule(rule, lexicon, L, W)) return true;
    }
    return false;
}

// The lexicon's key reads \xDF as ss, so old spelling finds new (Flu\xDF,
// Fluss); but where both spellings are words, a form written with \xDF belongs
// to the lemma with \xDF: Stra\xDFen is Stra\xDFe + n, not Strass (the gem) + en.
bool sz_read_as_ss(const std::string& word, const TLexem& found) {
    return word.find('\xDF') != std::string::npos && found.Lemma().find('\xDF') == std::string::npos;
}

bool try_rules(const TFlexion& flexion, const LexiconAccess& lexicon, TLexem& L, TWordClass c) {
    const std::string& word = L.Chars();
    const unsigned char last = static_cast<unsigned char>(word.back());
    // The two classes the callers ask for have their rules listed; any other
    // class is picked from the whole group.
    const bool listed = c == WCL_ANY || c == KMP;
    const std::vector<int>& candidates =
        flexion.Candidates(last, static_cast<unsigned char>(word[word.size() - 2]), c == KMP);
    const int count = listed ? static_cast<int>(candidates.size()) : flexion.Entries(last);
    const TFlexion::TRule* group = flexion.Group(last);
    // Made when a rule gets as far as a look-up: most words get none.
    std::optional<TLexem> W;
    std::optional<TLexem> respelled;  // the first base form found with \xDF read as ss
    for (int i = 0; i < count; ++i) {
        const TFlexion::TRule& rule = listed ? flexion.Rule(candidates[static_cast<size_t>(i)]) : group[i];
        if ((!listed && rule.wcl != c) || !L.EndsWith(rule.ending)) continue;
        if (try_rule(rule, lexicon, L, W)) {
            // A past ending in t ("kos|tet" of kosen) yields to the far more
            // frequent present of a verb whose stem ends in t ("kost|et" of
            // kosten, "arbeit|et").
            std::optional<TLexem> present;
            const std::string& e = rule.ending;  // reversed: "tet" is stored "tet", "test" "tset"
            if (rule.wcl == VRB && e.size() >= 3 && e[e.size() - 1] == 't' && e[e.size() - 2] == 'e' &&
                try_ending(flexion, lexicon, L, e.substr(0, e.size() - 1), rule.wcl, present))
                W->Copy(*present);
            if (sz_read_as_ss(word, *W)) {
                if (!respelled) respelled.emplace(*W);
                continue;
            }
            L.Copy(*W);
            return true;
        }
    }
    if (!respelled) return false;
    L.Copy(*respelled);
    return true;
}

}  // namespace

bool transcribe_as_inflected(const TFlexion& flexion, const LexiconAccess& lexicon, TLexem& L, TWordClass c) {
    // L changes only where a strategy succeeds, after which word is not read.
    const std::string& word = L.Chars();
    KELVARA_TRACE << "inflected (TLexem &lexem = \"" << word << "\", TWordClass wcl = " << wcl2str(c) << ")\n";
    const int email = lexicon.Email();
    KELVARA_TRACE << "email " << email << '\n';
    if (word.size() <= 2 || !L.HasPronounceableOnset()) return false;

    bool result = false;
    // The rules come first, then the word with its umlaut removed (M\xFCtter
    // from Mutter): K\xFCchen is K\xFCche + n, not Kuchen. Respellings of "ae",
    // "oe", "ue" come last, so that "neuen" is read as "neu" inflected and not
    // as "neun" respelled.
    result = try_rules(flexion, lexicon, L, c);
    if (!result && has_umlaut_before_last(word)) {
        TLexem plain(L);
        if (plain.SetUmlaut(0) && try_variant(plain, lexicon, L)) result = true;
    }
    if (!result && email && has_spelled_umlaut(word)) {
        TLexem respelled(L);
        if (respelled.EmailToUmlaut()) {
            TLexem respelled_plain(respelled);
            result = try_variant(respelled, lexicon, L) ||
                     (respelled_plain.SetUmlaut(0) && try_variant(respelled_plain, lexicon, L));
        }
    }
    KELVARA_TRACE << "Result in as_inflected " << result << " WCL " << L.WordClasses()[0] << '\n';
    return result;
}
