#include "compound.h"

#include "diag.h"
#include "invariant.h"
#include "letters.h"
#include "lexical_lists.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

using namespace std::string_view_literals;  // a compared word is measured first, not its literal

namespace {

bool is_unwanted_lemma(const std::string& lemma, const CompoundLists& lists) {
    return std::find(lists.unwanted.begin(), lists.unwanted.end(), lemma) != lists.unwanted.end();
}

long square(size_t n) { return static_cast<long>(n) * static_cast<long>(n); }

// The work done on one word's tree, so that a long token stays cheap.
struct Budget {
    const DecompositionLimits& limits;
    long attempts = 0;
    long nodes = 1;  // the root
    bool exhausted = false;

    bool Spend() {
        if (!exhausted && ++attempts > limits.max_attempts) exhausted = true;
        return !exhausted;
    }
    bool AddNode() {
        if (!exhausted && ++nodes > limits.max_nodes) exhausted = true;
        return !exhausted;
    }
};

// Whether the word is spelled as a loan (Peseta, Bongo, Trophäe,
// Philister): such a word is seldom a compound of short native words.
bool looks_like_loan(const std::string& word, const CompoundLists& lists) {
    const std::string w = lower_case(word);
    for (const std::string& l : lists.loan_letters)
        if (w.find(l) != std::string::npos) return true;
    return ends_in_one_of(w, lists.loan_endings);
}

class Decomposer {
public:
    Decomposer(const TFlexion& flexion, const LexiconAccess& lexicon, Budget& budget, const std::string& word)
        : flexion(flexion), lexicon(lexicon), lists(lexicon.Compounds()), budget(budget),
          loan(looks_like_loan(word, lists)),
          noun(!word.empty() && is_upper_letter(static_cast<unsigned char>(word[0]))) {}

    bool Build(TLexemNode& node);

private:
    bool RestIsOnePart(TLexemNode& node);
    bool FindHead(TLexem& head);
    void TryDoubledConsonant(TLexemNode& node, const std::string& letters, size_t i);
    bool IsLoanPiece(const TLexem& part, bool word_start = false) const;
    void PreferNoun(TLexem& part);
    bool IsLinkingSBeforeWord(const TLexem& head, const std::string& rest);
    void PreferWordInN(TLexem& head);

    const TFlexion& flexion;
    const LexiconAccess& lexicon;
    const CompoundLists& lists;
    Budget& budget;
    const bool loan;  // the word is spelled as a loan
    const bool noun;  // the word is written as a noun
};

// A loan is not cut into native pieces: no part of it is shorter than three
// letters (Bongo is no Bon + Go), nor a part of three another word's form
// (Peseta no Pes- of pesen + Eta). A prefix may begin it, as it begins a
// native word before a loan part (Be|triebssystem, un|hygienisch).
bool Decomposer::IsLoanPiece(const TLexem& part, bool word_start) const {
    constexpr size_t kShortest = 3;
    if (word_start && part.Lemma() == "Praefix"sv) return false;
    const size_t n = part.Chars().size();
    return loan && (n < kShortest || (n == kShortest && part.Lemma().size() != n));
}

// A name or noun does not end in a short function word, adverb or
// auxiliary: "Maxim" is no Max + im, "Norman" no Norm + an, "Thoreau" no
// Thor + au, "Gardist" no Garde + ist. After an adverb
// or preposition the same word is a part ("hierin", "voran", "irgendeinem").
bool is_function_word_tail(const TLexem& head, const TLexem& rest) {
    if (rest.Chars().size() > 5) return false;
    switch (rest.WordClasses()[0]) {
    case ADD: case ART: case PRO: case PPR: case KNJ: case VKN: case SBJ: case INJ: case QAV: case VES:
    case VEH: case VEM: case VEW:
        break;
    default: return false;
    }
    switch (head.WordClasses()[0]) {
    case NOM: case NAM: case VRB: case VEH: case VEM: case VES: case VEW: case QPV: case QAN: case QPN:
    case KMP: case INJ:
        return true;
    default: return false;
    }
}

// A fixed prefix stands before a stem, never before a function word: Bein is
// no be + in, Genie no ge + nie, Geist no ge + ist (the short ones: gesamt is ge + Samt).
bool is_function_word_after_prefix(const TLexem& prefix, const TLexem& part) {
    if (prefix.Lemma() != "Praefix"sv || part.Chars().size() > 3 || part.HasWordClass(NOM) ||
        part.HasWordClass(VRB) || part.HasWordClass(QPV))
        return false;
    switch (part.WordClasses()[0]) {
    case ADD: case ART: case PRO: case PPR: case KNJ: case VKN: case SBJ: case INJ: case NEG: case VES:
    case VEH: case VEM: case VEW:
        return true;
    default: return false;
    }
}

// A part written with \xDF is no word spelled with ss: Goethestra\xDFe is
// Goethe + Stra\xDFe, not Goethes + Trasse; Stra\xDFenecke no Strass + Ecke.
bool is_sz_read_as_ss(const TLexem& part) {
    return part.Chars().find('\xDF') != std::string::npos && part.Lemma().find('\xDF') == std::string::npos &&
           part.Lemma().find("ss") != std::string::npos;
}

// Some prefixes make nouns and adjectives only, so no infinitive follows
// them: unterminieren is no un + terminieren, urgieren no ur + gieren (but
// unverändert, ungezogen are un + participle).
bool is_verb_after_nominal_prefix(const TLexem& prefix, const TLexem& part, const CompoundLists& lists) {
    if (prefix.Lemma() != "Praefix"sv || part.WordClasses()[0] != VRB) return false;
    const std::string w = lower_case(part.Chars());
    if (w.size() < 3 || w.back() != 'n' || w != lower_case(part.Lemma()) || w.compare(0, 2, "ge") == 0) return false;
    const std::string p = lower_case(prefix.Chars());
    return std::find(lists.no_verb_after.begin(), lists.no_verb_after.end(), p) != lists.no_verb_after.end();
}

// A noun is followed by a noun, an adjective or an infinitive, not by a
// verb form in -t, -st, -n of its own: Fallobst is no Fall + lobst of loben,
// Gest\xFCt no Ges + tut, Tiergarten no Tier + garten of garen (but a
// participle: hausgemacht, kriegsversehrt, klimakompensiert). A form in -e
// is as often a noun the lexicon lacks (Lobrede).
bool is_finite_verb_after_noun(const TLexem& head, const TLexem& part, const CompoundLists& lists) {
    switch (head.WordClasses()[0]) {
    case NOM: case NAM: case KMP: break;
    default: return false;
    }
    if (part.WordClasses()[0] != VRB || part.HasWordClass(NOM) || part.HasWordClass(QPV)) return false;
    const std::string w = lower_case(part.Chars());
    if (w == lower_case(part.Lemma()) || ends_in(w, "iert")) return false;
    // One in -e of a verb with the unstressed er-, ent- is the linking -er,
    // -en of the head (Ostermesse, Kletterweiche; but Baumwoll|ernte).
    if (w.back() == 'e')
        return (w.compare(0, 2, "er") == 0 || w.compare(0, 3, "ent") == 0) && !part.Transcription().empty() &&
               part.Transcription()[0] != '\'';
    for (const CompoundLists::Prefix& p : lists.prefixes)
        if (w.compare(0, p.spelling.size(), p.spelling) == 0) return false;
    return true;
}

// Endings taken for words: "-isch" is no noun Isch (v\xF6lkisch), and "-end"
// after anything but a noun (a verb stem, an adjective, a particle, a head
// without its final e) is a present participle, not Ende or enden
// (wellende, vereinsamenden, Machthabenden); after a noun it is the noun
// (Programmende, Zeilenende).
bool is_suffix_taken_for_word(const TLexem& head, const TLexem& rest, const CompoundLists& lists) {
    const std::string& lemma = rest.Lemma();
    for (const std::string& e : lists.endings)
        if (lemma == e) return true;
    // An adjective in -isch that begins with a vowel is the ending of the whole
    // word: dynamisch is no Dyn + amisch, katarisch no Kate + arisch.
    if (lemma.size() > 4 && lemma.compare(lemma.size() - 4, 4, "isch") == 0 && std::strchr("aeiou", lemma[0]))
        return true;
    // Nor is an -isch the inflection rules make of a noun a last part: it is
    // the whole word's (probabilistisch is no proben + Abi + listisch of List).
    if (ends_in(rest.Chars(), "isch") && !ends_in(lemma, "isch")) return true;
    if (lemma != "Ende"sv && lemma != "enden"sv) return false;
    if (head.Lemma() == "Praefix"sv) return false;  // beenden, verenden
    switch (head.WordClasses()[0]) {
    case NOM: case NAM: return false;
    case KMP: {
        // The head as written is the lemma without its e (Well- of Welle); case aside.
        const std::string& l = head.Lemma();
        const std::string& c = head.Chars();
        return l.size() == c.size() + 1 && l.back() == 'e' && !c.empty() &&
               l.compare(1, c.size() - 1, c, 1, c.size() - 1) == 0;
    }
    default: return true;
    }
}

// Some words begin no part (a definite article: desertieren, Vordermann),
// some no compound (Immigration is no im + Migration), and some only the
// first part (the prefix er-: Sonderurlaub is no Sonde + er + Urlaub).
bool is_refused_head(const TLexemNode& node, const TLexem& head, const CompoundLists& lists) {
    std::string h = head.Chars();
    if (!h.empty() && h[0] >= 'A' && h[0] <= 'Z') h[0] = static_cast<char>(h[0] - 'A' + 'a');
    auto listed = [&h](const std::vector<std::string>& words) {
        return std::find(words.begin(), words.end(), h) != words.end();
    };
    if (head.Lemma() == "Praefix"sv) return !node.Head().Chars().empty() && listed(lists.no_later);
    // Its head forms neither (Pan- of Pa).
    std::string l = head.Lemma();
    if (!l.empty() && l[0] >= 'A' && l[0] <= 'Z') l[0] = static_cast<char>(l[0] - 'A' + 'a');
    if (listed(lists.no_part) || std::find(lists.no_part.begin(), lists.no_part.end(), l) != lists.no_part.end())
        return true;
    // A stem of three letters is seldom the compound form of a word in -en
    // (Bus- is no Busen, Web- no weben, Kam- no kamen), nor, beginning with
    // a consonant, of one in -e (Kat- is no Kate, Por- no Pore).
    if (h.size() <= 3 && l.size() > h.size() && l.compare(0, h.size(), h) == 0) {
        const std::string ending = l.substr(h.size());
        if (ending == "en"sv || (ending == "e"sv && h.size() == 3 && !is_vowel_letter(static_cast<unsigned char>(h[0]))))
            return true;
    }
    // Nor does a personal pronoun, a form of sein or of a modal, an
    // interjection or nie (Warnlampe is no war + Lampe); hab-, w\xFCrde- can be
    // stems (Habgier, w\xFCrdevoll).
    if (!node.Head().Chars().empty()) return listed(lists.no_later);
    if (listed(lists.no_first)) return true;
    switch (head.WordClasses()[0]) {
    case PPR: case VES: case VEM: case INJ: case NEG: return true;
    default: return false;
    }
}

// After the noun endings that always take the linking s (-heit, -ung,
// -ion ...; jung is no noun) a following s is that linking s: Gewohnheitstier is
// Gewohnheits + Tier, not Gewohnheit + Stier; Rotationsachse no Rotation +
// Sachse.
bool drops_linking_s(const TLexem& head, const std::string& rest, const CompoundLists& lists) {
    if (rest.empty() || (rest[0] != 's' && rest[0] != 'S') || head.WordClasses()[0] != NOM) return false;
    const std::string& h = head.Chars();
    for (const std::string& e : lists.linking_s)
        if (h.size() > e.size() && h.compare(h.size() - e.size(), e.size(), e) == 0) return true;
    return false;
}

// A particle before a further particle is short and unstressed
// (herankommen, hervorziehen, voraus), before a verb long (herkommen).
void shorten_particle(TLexem& head, const std::string& rest, const CompoundLists& lists) {
    for (const CompoundLists::ShortHead& s : lists.short_heads)
        if (head.Lemma() == s.lemma && rest.compare(0, s.particle.size(), s.particle) == 0) {
            head.SetTranscription(s.transcription);
            return;
        }
}

// Whether the letters begin with one of the words in zu- stressed after it
// (zugleich, zugunsten), case aside.
bool is_zu_adverb(const std::string& letters, const CompoundLists& lists) {
    for (const std::string& a : lists.zu_adverbs) {
        if (letters.size() < a.size()) continue;
        bool same = true;
        for (size_t k = 0; k < a.size() && same; ++k) {
            const unsigned char c = static_cast<unsigned char>(letters[k]);
            same = (c >= 'A' && c <= 'Z' ? c + 32 : c) == static_cast<unsigned char>(a[k]) ||
                   (c >= 0xC0 && c <= 0xDE && c + 32 == static_cast<unsigned char>(a[k]));
        }
        if (same) return true;
    }
    return false;
}

// The sound of a particle at the start of a compound: some are unstressed
// and short (proaktiv, soeben), and so is the zu of the words stressed after
// it (zu'gleich, zu'rechtkommen). `letters` are the head's and those after it.
TLexem as_compound_head(const TLexem& head, const std::string& letters, const CompoundLists& lists) {
    TLexem h = head;
    const std::string& l = head.Lemma();
    if (std::find(lists.unstressed_heads.begin(), lists.unstressed_heads.end(), l) != lists.unstressed_heads.end() ||
        (l == "zu"sv && is_zu_adverb(letters, lists))) {
        std::string t = head.Transcription();
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ':' || c == '\'' || c == ','; }),
                t.end());
        h.SetTranscription(t);
    }
    return h;
}

bool Decomposer::RestIsOnePart(TLexemNode& node) {
    if (!budget.Spend()) return false;
    // The rest is looked up once: the lexicon's answer does not change
    // with the questions asked of it.
    TLexem whole(node.Rest());
    const bool in_lexicon = lexicon.literally(whole, WCL_ANY);
    // The last part of a compound is a noun where it can be one: Holzweg has
    // the noun Weg, not the adverb weg.
    if (in_lexicon && !node.Head().Chars().empty()) PreferNoun(whole);
    if (in_lexicon && (is_function_word_tail(node.Head(), whole) || is_function_word_after_prefix(node.Head(), whole)))
        return false;
    const bool found = in_lexicon || transcribe_as_inflected(flexion, lexicon, whole, WCL_ANY);
    if (found && is_suffix_taken_for_word(node.Head(), whole, lists)) return false;
    if (!found || IsLoanPiece(whole) || is_verb_after_nominal_prefix(node.Head(), whole, lists)) return false;
    if (!in_lexicon && IsLinkingSBeforeWord(node.Head(), whole.Chars())) return false;
    if (is_finite_verb_after_noun(node.Head(), whole, lists)) return false;
    // An adjective in -isch, written in lower case, ends in no noun in -isch
    // (alphabetisch is no Alp + habe + Tisch, dialektisch no Dia + Lek + Tisch).
    if (!noun && whole.WordClassCount() == 1 && whole.WordClasses()[0] == NOM && ends_in(whole.Chars(), "isch"))
        return false;
    // A last part in -ieren is the verb ending, not a noun's plural
    // (punktieren is no Punk + Tieren).
    const std::string& rest = whole.Chars();
    if (rest.size() > 5 && rest.compare(rest.size() - 5, 5, "ieren") == 0 && !whole.HasWordClass(VRB)) return false;
    if (is_sz_read_as_ss(whole)) return false;
    node.SetRest(whole);
    return true;
}

// The noun of a last part's letters, where the word is written as one and
// the lexicon holds it beside another word: Abweg ends in the noun Weg, not
// the adverb weg; Unkosten in Kosten, not the verb kosten.
void Decomposer::PreferNoun(TLexem& part) {
    if (part.HasWordClass(NOM)) {
        part.SetWordClass(NOM);
        return;
    }
    const std::string& letters = part.Chars();
    if (!noun || letters.empty() || !is_lower_letter(static_cast<unsigned char>(letters[0]))) return;
    TLexem capital(letters);
    std::string c = letters;
    c[0] = static_cast<char>(to_upper_char(static_cast<unsigned char>(c[0])));
    capital.SetChars(c);
    if (!lexicon.literally(capital, WCL_ANY) || !capital.HasWordClass(NOM)) return;
    capital.SetChars(letters);
    capital.SetWordClass(NOM);
    part = std::move(capital);
}

// An s before a vowel after a noun, where the letters after it are a word
// the lexicon holds, is the linking s rather than the start of a word the
// inflection rules make: heringsähnlich is Herings + ähnlich, not Hering +
// sähnlich of sahnen.
bool Decomposer::IsLinkingSBeforeWord(const TLexem& head, const std::string& rest) {
    if (rest.size() < 4 || rest[0] != 's' || !is_vowel_letter(static_cast<unsigned char>(rest[1])) ||
        !head.HasWordClass(NOM))
        return false;
    TLexem word(rest.substr(1));
    return lexicon.literally(word, WCL_ANY);
}

// A head is a lexicon word, a compound-head form of one (Arbeits-) or a
// fixed prefix. "er" is only taken as the prefix, never as the pronoun.
bool Decomposer::FindHead(TLexem& head) {
    const std::string& h = head.Chars();
    bool found = false;
    if (h != "er"sv && h != "Er"sv) found = lexicon.literally(head, WCL_ANY);
    if (!lexicon.LookupFlag()) {
        KELVARA_TRACE << "No valid prefix " << h << '\n';
        return false;
    }
    if (found) return true;
    if (!transcribe_as_inflected(flexion, lexicon, head, KMP)) return lexicon.as_prefix(head);
    PreferWordInN(head);
    return true;
}

// A head in -er that a word in -ern begins is that word's, not a linking
// -er (Oster- of Ostern, not Ost + er).
void Decomposer::PreferWordInN(TLexem& head) {
    const std::string& h = head.Chars();
    if (h.size() < 4 || h.compare(h.size() - 2, 2, "er") != 0 || head.Lemma().size() + 2 != h.size()) return;
    TLexem word(h + "n");
    if (!lexicon.literally(word, WCL_ANY)) return;
    const std::string& t = word.Transcription();
    if (t.size() < 3 || t.compare(t.size() - 3, 3, "=6n") != 0) return;
    head.SetTranscription(t.substr(0, t.size() - 1));
    head.SetLemma(word.Lemma());
}

// Old spelling drops the third of three equal consonants before a vowel
// (Schiffahrt = Schiff + fahrt): the head gets the dropped letter back. The
// part after it is a word of four letters or more (Bettuch, Fallinie), not
// a short one (Kaffee is no Kaff + Fee).
void Decomposer::TryDoubledConsonant(TLexemNode& node, const std::string& R, size_t i) {
    constexpr size_t kShortest = 4;
    const size_t n = R.size();
    const unsigned char c = static_cast<unsigned char>(R[i]);
    if (n - i < 4 || !is_consonant_letter(c) || R[i + 1] != R[i] ||
        !is_vowel_letter(static_cast<unsigned char>(R[i + 2])))
        return;
    TLexem head(R.substr(0, i + 1) + R[i]);
    if (!lexicon.literally(head, WCL_ANY)) return;
    bool long_part = false;
    for (size_t k = kShortest; !long_part && i + 1 + k <= n; ++k) {
        TLexem part(R.substr(i + 1, k));
        long_part = budget.Spend() && lexicon.literally(part, WCL_ANY);
    }
    if (!long_part || !budget.AddNode()) return;
    node.AddChild(std::make_unique<TLexemNode>(std::move(head), TLexem(R.substr(i + 1))));
}

// Where a head and the same head with -er, as written in the lexicon, both
// begin a decomposition, the er belongs to the head: weiterreichen is
// weiter + reichen, not weit + erreichen; Oberl\xE4nge no ob + erlangen.
void drop_er_splits_of_er_heads(TLexemNode::ChildList& children) {
    auto is_er_head_of = [](const TLexem& longer, const std::string& head) {
        const std::string& h = longer.Chars();
        return h.size() == longer.Lemma().size() && h.size() == head.size() + 2 &&
               h.compare(0, head.size(), head) == 0 && h.compare(head.size(), 2, "er") == 0;
    };
    auto has_er_head = [&](const std::string& head) {
        return std::any_of(children.begin(), children.end(),
                           [&](const std::unique_ptr<TLexemNode>& c) { return is_er_head_of(c->Head(), head); });
    };
    auto rest_after_er_head = [&](const std::unique_ptr<TLexemNode>& c) {
        const std::string& r = c->Rest().Chars();
        return r.size() > 2 && (r[0] == 'e' || r[0] == 'E') && r[1] == 'r' && has_er_head(c->Head().Chars());
    };
    children.erase(std::remove_if(children.begin(), children.end(), rest_after_er_head), children.end());
}

bool Decomposer::Build(TLexemNode& node) {
    const std::string R = node.Rest().Chars();
    const size_t n = R.size();
    KELVARA_TRACE << "compound (TLexemNode *root = {\"" << node.Head().Chars() << "\", \"" << R << "\"})\n";
    KELVARA_ASSERT(n != 0);
    if (n == 1 || !node.Rest().HasPronounceableOnset()) return false;
    if (!node.Head().Chars().empty() && RestIsOnePart(node)) return true;

    // A head that is not found is left as it was (every strategy changes the
    // lexeme only on success), so one lexeme takes the letters of split after
    // split; a found one is moved into its node or refused, and made anew.
    TLexem head;
    for (size_t i = 1; i + 2 <= n; ++i) {
        if (!budget.Spend()) return false;
        head.SetChars(R.substr(0, i + 1));
        const bool found = FindHead(head);
        if (found && !IsLoanPiece(head, node.Head().Chars().empty()) && !is_refused_head(node, head, lists) &&
            !is_sz_read_as_ss(head) && !is_function_word_after_prefix(node.Head(), head) &&
            !drops_linking_s(head, R.substr(i + 1), lists)) {
            if (!budget.AddNode()) return false;
            // A middle part of a word written as a noun is a noun where it can
            // be one, as its last part is (Einwegflasche has the noun Weg).
            if (!node.Head().Chars().empty() && !head.HasWordClass(NOM) && head.Chars() == head.Lemma())
                PreferNoun(head);
            shorten_particle(head, R.substr(i + 1), lists);
            node.AddChild(std::make_unique<TLexemNode>(std::move(head), TLexem(R.substr(i + 1))));
        } else if (lexicon.LookupFlag()) {
            TryDoubledConsonant(node, R, i);
        }
        if (found || !lexicon.LookupFlag()) head = TLexem();
        if (budget.exhausted) return false;
    }

    auto& children = node.Children();
    for (auto it = children.begin(); it != children.end();) {
        if (Build(**it)) {
            ++it;
        } else {
            it = children.erase(it);
        }
        if (budget.exhausted) return false;
    }
    drop_er_splits_of_er_heads(children);
    return !children.empty();
}

}  // namespace

bool has_triple_letter(const std::string& s) {
    const size_t n = s.size();
    if (n < 3) return false;
    if (s[0] == s[1] && s[1] == s[2]) {
        KELVARA_TRACE << "Dreiortho Start " << s << '\n';
        return true;
    }
    if (s[n - 1] == s[n - 2] && s[n - 2] == s[n - 3]) {
        KELVARA_TRACE << "Dreiortho End " << s << '\n';
        return true;
    }
    return false;
}

bool transcribe_as_compound(TLexemNode& node, const TFlexion& flexion, const LexiconAccess& lexicon,
                            const DecompositionLimits& limits) {
    if (node.Rest().Chars().size() > limits.max_letters) return false;
    Budget budget{limits};
    Decomposer decomposer(flexion, lexicon, budget, node.Rest().Chars());
    bool found = decomposer.Build(node);
    if (budget.exhausted) {
        // A tree cut short would favour whatever was found first.
        node.Children().clear();
        return false;
    }
    return found;
}

// ---------------------------------------------------------------- TLexemNode

TLexemNode::TLexemNode() : penalty(2) { KELVARA_TRACE << "TLexemNode::TLexemNode ()\n"; }

TLexemNode::TLexemNode(const TLexem& head_, const TLexem& rest_) : head(head_), rest(rest_) { Init(); }

TLexemNode::TLexemNode(TLexem&& head_, TLexem&& rest_) : head(std::move(head_)), rest(std::move(rest_)) { Init(); }

void TLexemNode::Init() {
    if (head.Lemma() == "Praefix"sv) penalty = 1;
    // A head form costs more than a word as it stands, also where it is as
    // long as its lemma (Sachs- of Sache).
    else if (lower_case(head.Chars()) != lower_case(head.Lemma())) penalty = 3;
    else penalty = 2;
    KELVARA_TRACE << "TLexemNode (const TLexem &head = " << head.Chars() << " - const TLexem &lemma = "
                 << head.Lemma() << " - const TLexem &rest = " << rest.Chars() << ")\n";
    KELVARA_TRACE << "TRANSCRIPTION HEAD " << head.Transcription() << '\n';
}

TLexemNode::~TLexemNode() {
    KELVARA_TRACE << "DELETING" << head.Chars() << '\n';
    for (auto& child : children) {
        if (!child) {
            KELVARA_TRACE << "DELETING NULL - ABANDONED\n";
            continue;
        }
        KELVARA_TRACE << "TRYING TO DELETE " << child->head.Chars() << '\n';
        child.reset();
    }
}

TLexemNode& TLexemNode::AddChild(std::unique_ptr<TLexemNode> child) {
    children.push_back(std::move(child));
    return *children.back();
}

std::unique_ptr<TLexemNode> TLexemNode::RemoveChild(const TLexemNode* child) {
    auto it = std::find_if(children.begin(), children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children.end()) return nullptr;
    std::unique_ptr<TLexemNode> taken = std::move(*it);
    children.erase(it);
    return taken;
}

bool TLexemNode::Unwanted(const CompoundLists& lists) {
    KELVARA_TRACE << "IN UNWANTED WITH " << head.Lemma() << ' ' << rest.Lemma() << '\n';
    if (is_unwanted_lemma(head.Lemma(), lists)) {
        KELVARA_TRACE << "UNWANTED HEAD\n";
        return true;
    }
    if (head.Chars() == "be"sv && !IsLeaf()) {
        // "be" before a further prefix is no German word start.
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [](const std::unique_ptr<TLexemNode>& c) {
                                          if (c->head.Lemma() != "Praefix"sv) return false;
                                          KELVARA_TRACE << "UNWANTED DECOMPOSITION 1 be+Praefix\n";
                                          return true;
                                      }),
                       children.end());
        return children.empty();
    }
    if (IsLeaf()) {
        if (is_unwanted_lemma(rest.Lemma(), lists)) {
            KELVARA_TRACE << "UNWANTED LEAF\n";
            return true;
        }
        KELVARA_TRACE << "LEAF OK\n";
        return false;
    }
    for (auto it = children.begin(); it != children.end();) {
        if ((*it)->Unwanted(lists)) {
            KELVARA_TRACE << "UNWANTED DECOMPOSITION 2\n";
            it = children.erase(it);
        } else {
            ++it;
        }
    }
    return children.empty();
}

TLexem TLexemNode::BestDecomposition(int& score, int& out_penalty, const CompoundLists& lists) {
    TLexem joined;
    if (IsLeaf()) {
        penalty += 2;
        score = static_cast<int>(square(head.Chars().size()) + square(rest.Chars().size()));
        if (has_triple_letter(head.Chars()) || has_triple_letter(rest.Chars())) penalty += 5;
        out_penalty = penalty;
        KELVARA_TRACE << "Zerlegung Blatt " << head.Chars() << ' ' << rest.Chars() << ' ' << score << " PENALTY "
                     << penalty << '\n';
        KELVARA_TRACE << "Transkription " << head.Transcription() << " + " << rest.Transcription() << '\n';
        joined = as_compound_head(head, head.Chars() + rest.Chars(), lists) + rest;
    } else {
        KELVARA_TRACE << "KEIN BLATT " << head.Chars() << '\n';
        int best = -32000;
        int best_penalty = 0;
        TLexem best_lexem;
        bool have_best = false;
        for (auto& child : children) {
            KELVARA_TRACE << "IN LOOP WITH " << child->head.Chars() << '\n';
            int s = 0, p = 0;
            TLexem lexem = child->BestDecomposition(s, p, lists);
            int value = s - 100 * p;
            KELVARA_TRACE << "SCORE OBTAINED " << value << " CURRENT BEST " << best << '\n';
            // The first child counts even below the starting value, so a deep
            // tree with high penalties still yields a decomposition.
            if (value > best || !have_best) {
                KELVARA_TRACE << "NEW BEST SCORE\n";
                best = value;
                best_lexem = lexem;
                best_penalty = p;
                have_best = true;
            }
        }
        score = best + 100 * best_penalty + static_cast<int>(square(head.Lemma().size()));
        penalty += best_penalty;
        out_penalty = penalty;
        KELVARA_TRACE << "Zerlegung " << head.Chars() << ' ' << best_lexem.Chars() << ' ' << score << " PENALTY "
                     << penalty << '\n';
        joined = as_compound_head(head, head.Chars() + best_lexem.Chars(), lists) + best_lexem;
    }
    // The parts may spell the word differently (Schiff + fahrt for
    // Schiffahrt); the word keeps its own letters.
    if (head.Chars().empty()) joined.SetChars(rest.Chars());
    return joined;
}
