/*
 * Holds one token of the text stream as a TLexem: its characters, transcription, lemma, word
 * classes and annotation, with a type that Classify derives from the characters alone. Every
 * constructor sets the type, and copies, moves and each SetChars overload rerun Classify, so the
 * type follows the characters; the other setters leave it alone. operator+= joins compound parts
 * and marks the seam in the transcription, and the umlaut helpers respell letters and front
 * vowels. Tokens are read from a FILE by fread_lexem or from a stream by operator>>, and written
 * by fwrite_lexem, operator<< and the word-module line builders, each with its own line format.
 */
#include "lexem.h"

#include "diag.h"
#include "invariant.h"
#include "letters.h"

#include <cstring>
#include <utility>

const char* const vowel_phonemes = "aeiouEIOU29yY@:~<";

namespace {

// The '\0' test is needed because strchr also finds the set's terminator, which would put the null
// byte in every set.
bool in_set(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }
bool in_set(const std::string& set, char c) { return set.find(c) != std::string::npos; }

// The six blanks of isspace in the C locale, fixed here so that no locale can move token
// boundaries.
bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Second letters that may follow each first letter A-Z at a word's start.
const char* const kOnsetSeconds[26] = {
    "ABCDEFGHIKLMNOPQRSTUVWXYZ",  // A: all but J
    "AEIJLORUY",
    "ADEHILORSUY",
    "AEHIJORSUY",
    "ABCDFGHIJKLMNOPQRSTUVWX",    // E: all but E, Y, Z
    "AEIJLORU",
    "AEHILMNORSUWY",
    "AEIORUY",
    "ABCDGHKLMNOPRSTVW",
    "AEINOPTU",
    "AEHILNORUWY",
    "AEIKLNOUY",
    "AEINOUY",
    "AEIOUWY",
    "ABCDEFGHIJKLMNOPRSTUVWXYZ",  // O: all but Q
    "AEFHIJLNORSTUY",
    "U",
    "AEHIOUW",
    "ACEFGHIKLMNOPQRTUVWYZ",
    "AEHIORSUWY",
    "BCDEFGHIKLMNPRSTVWZ",
    "AEILORUY",
    "AEHILORUY",
    "AEY",
    "AELOPSTUV",
    "ADEILOUWY",
};

// allowed[f][s] is true when letter 'A'+s may follow 'A'+f at a word's start; rows of
// kOnsetSeconds may hold only A-Z, since each letter minus 'A' is used as an index.
struct OnsetTable {
    bool allowed[26][26] = {};
    // The upper-case letter of every byte as 0 to 25, -1 for the rest, so
    // the check of every part tried in a decomposition folds by table.
    signed char letter[256];
    OnsetTable() {
        for (int f = 0; f < 26; ++f)
            for (const char* s = kOnsetSeconds[f]; *s; ++s) allowed[f][*s - 'A'] = true;
        for (int c = 0; c < 256; ++c) {
            // Folding through to_upper_char gives 'p' and 'P' the same row, while bytes it maps
            // outside A-Z, such as 0xE4 to 0xC4, get -1.
            const unsigned char u = to_upper_char(static_cast<unsigned char>(c));
            letter[c] = static_cast<signed char>(u >= 'A' && u <= 'Z' ? u - 'A' : -1);
        }
    }
};

const OnsetTable& onset_table() {
    static const OnsetTable table;
    return table;
}

// A start past the end gives an empty string instead of the std::out_of_range that substr would
// throw.
std::string sub(const std::string& s, size_t pos, size_t len) { return pos < s.size() ? s.substr(pos, len) : std::string(); }

}  // namespace

// The empty type is what Classify gives for empty chars; the single WCL_ANY makes HasWordClass
// accept every class.
TLexem::TLexem() : word_classes(1, WCL_ANY), type(empty) {}

TLexem::TLexem(const std::string& text) : chars(text), word_classes(1, WCL_ANY) {
    KELVARA_TRACE << "TLexem::TLexem: Laenge == " << chars.size() << '\n';
    Classify();
    KELVARA_TRACE << "TLexem::TLexem: Laenge == " << chars.size() << '\n';
}

// Delegating first sets the defaults; Copy then takes over the fields and derives the type again.
TLexem::TLexem(const TLexem& other) : TLexem() { Copy(other); }

TLexem::~TLexem() = default;

// The type is not copied but recomputed from chars, so it always agrees with them.
void TLexem::Copy(const TLexem& other) {
    if (&other == this) return;
    annotation = other.annotation;
    chars = other.chars;
    transcription = other.transcription;
    lemma = other.lemma;
    word_classes = other.word_classes;
    Classify();
}

TLexem& TLexem::operator=(const TLexem& other) {
    Copy(other);
    return *this;
}

TLexem::TLexem(TLexem&& other) noexcept
    : chars(std::move(other.chars)),
      transcription(std::move(other.transcription)),
      lemma(std::move(other.lemma)),
      word_classes(std::move(other.word_classes)),
      annotation(std::move(other.annotation)) {
    // Only this object is classified; the moved-from lexeme keeps its old type while its strings
    // are left in a valid but unspecified state.
    Classify();
}

TLexem& TLexem::operator=(TLexem&& other) noexcept {
    if (&other == this) return *this;
    annotation = std::move(other.annotation);
    chars = std::move(other.chars);
    transcription = std::move(other.transcription);
    lemma = std::move(other.lemma);
    word_classes = std::move(other.word_classes);
    Classify();
    return *this;
}

// Joins a compound part on the right; a left side that is no wordform, an empty lexeme say, is
// replaced by a copy of the right.
TLexem& TLexem::operator+=(const TLexem& l) {
    KELVARA_ASSERT(l.Type() == wordform);
    if (type != wordform) {
        Copy(l);
        return *this;
    }
    chars += l.chars;
    const std::string& t = l.transcription;
    // A part starting with a vowel phoneme gets the glottal stop '?' at the seam, behind any
    // leading stress mark. Example: "'ta:k" + "'ap" gives "'ta:k'?ap", which the loop below turns
    // into "'ta:k,?ap".
    if (!t.empty() && in_set(vowel_phonemes, t[0])) {
        transcription += '?';
        transcription += t;
    } else if (t.size() >= 2 && (t[0] == '\'' || t[0] == ',') && in_set(vowel_phonemes, t[1])) {
        transcription += t[0];
        transcription += '?';
        transcription.append(t, 1, std::string::npos);
    } else {
        transcription += t;
    }
    // One primary stress per word: the left part's stays, later ones become secondary.
    size_t first = transcription.find('\'');
    if (first != std::string::npos)
        for (size_t i = first + 1; i < transcription.size(); ++i)
            if (transcription[i] == '\'') transcription[i] = ',';
    // Lemmas are chained with " + ", while annotation and word classes come from the right part
    // alone.
    lemma = lemma + " + " + l.lemma;
    annotation = l.annotation;
    word_classes = l.word_classes;
    return *this;
}

TLexem operator+(const TLexem& left, const TLexem& right) {
    TLexem joined(left);
    joined += right;
    return joined;
}

// Only the characters count; transcription, lemma and classes are ignored.
bool operator==(const TLexem& a, const TLexem& b) { return a.Chars() == b.Chars(); }

std::string TLexem::SubChars(size_t pos, size_t len) const { return sub(chars, pos, len); }
std::string TLexem::SubTranscription(size_t pos, size_t len) const { return sub(transcription, pos, len); }
std::string TLexem::SubLemma(size_t pos, size_t len) const { return sub(lemma, pos, len); }

void TLexem::SetChars(const std::string& text) {
    chars = text;
    Classify();
}

// Keeps the first n characters and puts text after them: "Haus" with n 2 and "ar" gives "Haar".
void TLexem::SetChars(size_t n, const std::string& text) {
    KELVARA_ASSERT(n <= chars.length());
    chars.replace(n, std::string::npos, text);
    Classify();
}

void TLexem::SetChars(size_t n, char c) {
    KELVARA_ASSERT(n <= chars.length());
    chars.replace(n, std::string::npos, 1, c);
    Classify();
}

// No Classify here, since the type depends on the characters alone.
void TLexem::SetTranscription(const std::string& text) { transcription = text; }

void TLexem::SetTranscription(size_t n, const std::string& text) {
    KELVARA_ASSERT(n <= transcription.length());
    transcription.replace(n, std::string::npos, text);
}

void TLexem::SetWordClass(TWordClass wcl) { word_classes.assign(1, wcl); }

void TLexem::SetWordClasses(int16_t count, const TWordClass* classes) {
    KELVARA_ASSERT(count > 0 && classes != nullptr);
    word_classes.assign(classes, classes + count);
}

// The order of tests decides: a braced text is a command even when it ends in "##", a marker needs
// a character before "##" (so "##" alone is a wordform), and only one character can be
// punctuation. Its position in ",.:;!?-" is the TLexemType value, so '!' gives 4 and the enum's
// first seven values must keep this order.
void TLexem::Classify() {
    const size_t n = chars.size();
    if (n == 0)
        type = empty;
    else if (chars[0] == '{' && chars[n - 1] == '}')
        type = command;
    else if (n >= 3 && chars[n - 1] == '#' && chars[n - 2] == '#')
        type = marker;
    else if (n == 1 && in_set(",.:;!?-", chars[0]))
        type = static_cast<TLexemType>(std::strchr(",.:;!?-", chars[0]) - ",.:;!?-");
    else
        type = wordform;
}

// WCL_ANY works both ways: asked for, it matches any lexeme; held as the only class, it matches
// any request.
bool TLexem::HasWordClass(TWordClass wcl) const {
    if (wcl == WCL_ANY) return true;
    if (word_classes.size() == 1 && word_classes[0] == WCL_ANY) return true;
    for (TWordClass c : word_classes)
        if (c == wcl) return true;
    return false;
}

bool TLexem::BeginsWithOneOf(const std::string& set) const { return !chars.empty() && in_set(set, chars[0]); }

// Empty chars consist of any set, so the result is true.
bool TLexem::ConsistsOf(const std::string& set) const {
    for (char c : chars)
        if (!in_set(set, c)) return false;
    return true;
}

// Only the first two letters are checked. Texts of one character or none, and a leading 0xDF, are
// refused; a pair with a byte that folds outside A-Z is not judged and passes. Example: "Pf"
// passes, as 'F' is in row P, while "Pk" fails.
bool TLexem::HasPronounceableOnset() const {
    if (chars.size() <= 1) return false;
    if (static_cast<unsigned char>(chars[0]) == 0xDF) return false;
    const OnsetTable& table = onset_table();
    const int a = table.letter[static_cast<unsigned char>(chars[0])];
    const int b = table.letter[static_cast<unsigned char>(chars[1])];
    if (a < 0 || b < 0) return true;
    return table.allowed[a][b];
}

// Pairs are scanned from the right, so erasing an 'e' never shifts a pair still to be checked; a
// text under two characters is left alone. Each letter with an index k by umlaut_base_index that
// precedes 'e' becomes kUmlauts[k].
bool respell_umlauts(std::string& letters) {
    bool changed = false;
    for (size_t i = letters.size() >= 2 ? letters.size() - 1 : 0; i-- > 0;) {
        if (letters[i + 1] != 'e') continue;
        const int k = umlaut_base_index(letters[i]);
        if (k < 0) continue;
        letters[i] = kUmlauts[k];
        letters.erase(i + 1, 1);
        KELVARA_TRACE << "EMAIL CHANGE " << kUmlautBases[k] << "e " << letters << '\n';
        changed = true;
    }
    return changed;
}

// Looks leftward from the next-to-last character, so the final character is not examined; the
// first byte with an index k by umlaut_index becomes kUmlautBases[k] and 1 is returned, otherwise
// 0.
int drop_last_umlaut(std::string& letters) {
    for (size_t i = letters.size() >= 2 ? letters.size() - 1 : 0; i-- > 0;) {
        // Every umlaut is above 0xC3: plain letters are passed at once.
        if (static_cast<unsigned char>(letters[i]) < 0xC4) continue;
        const int k = umlaut_index(letters[i]);
        if (k < 0) continue;
        letters[i] = kUmlautBases[k];
        return 1;
    }
    return 0;
}

bool TLexem::EmailToUmlaut() { return respell_umlauts(chars); }

// A nonzero email first runs EmailToUmlaut, but the result is drop_last_umlaut's alone, so a
// respelling without a dropped umlaut still returns 0.
int TLexem::SetUmlaut(int email) {
    if (email) EmailToUmlaut();
    KELVARA_TRACE << "In SET UMLAUT " << email << ' ' << chars << '\n';
    const int changed = drop_last_umlaut(chars);
    KELVARA_TRACE << "nach SET UMLAUT " << chars << '\n';
    return changed;
}

void TLexem::SetUmlautPhon() {
    std::string& t = transcription;
    const size_t n = t.size();
    KELVARA_TRACE << "in  SET UMLAUT PHON " << t << '\n';
    for (size_t p = n; p-- > 0;) {
        bool applied = true;
        switch (t[p]) {
        case 'o': t[p] = '2'; break;
        case 'O':
            if (p < n - 1 && t[p + 1] != 'Y') t[p] = '9'; else applied = false;
            break;
        case 'a':
            if (p < n - 1 && t[p + 1] != 'I' && t[p + 1] != 'U') t[p] = 'E'; else applied = false;
            break;
        case 'u': t[p] = 'y'; break;
        case 'U':
            if (p > 0 && t[p - 1] == 'a') {
                t[p - 1] = 'O';
                t[p] = 'Y';
            } else {
                t[p] = 'Y';
            }
            break;
        default: applied = false;
        }
        if (!applied) continue;
        // The ach-sound becomes the ich-sound after a front vowel.
        if (p + 1 < n && t[p + 1] == 'x') t[p + 1] = 'C';
        if (p + 2 < n && t[p + 1] == ':' && t[p + 2] == 'x') t[p + 2] = 'C';
        break;
    }
    KELVARA_TRACE << "nach  SET UMLAUT PHON " << t << '\n';
}

void fread_lexem(FILE* stream, TLexem& lexem) {
    KELVARA_TRACE << "fread_lexem betreten\n";
    // One buffer for every token this thread reads.
    static thread_local std::string token;
    // One reader per token file: the stream's lock is taken once per token,
    // not once per character.
    if (stream) flockfile(stream);
    // Repeats until a token fits; at end of input the token read is empty, which fits, so the loop
    // ends there.
    while (stream) {
        int c;
        do c = getc_unlocked(stream);
        while (c != EOF && is_white(c));
        token.clear();
        for (; c != EOF && !is_white(c); c = getc_unlocked(stream)) token += static_cast<char>(c);
        // The blank that ended the token is pushed back, leaving the stream just after the token.
        if (c != EOF) std::ungetc(c, stream);
        if (token.size() <= kMaxTokenLength) break;
        // No word is this long; an over-long token is dropped whole rather
        // than cut into something that reads as a different token.
        log_printf("fread_lexem: token of %zu characters skipped (at most %zu)\n", token.size(), kMaxTokenLength);
        log_flush();
    }
    if (stream) funlockfile(stream);
    if (token.size() > kMaxTokenLength) token.clear();
    if (lexem.Annotation().empty()) {
        // What TLexem(token) holds, set in place: the lexeme's buffers are
        // reused from token to token. (Only a copy gives an annotation.)
        lexem.SetTranscription(std::string());
        lexem.SetLemma(std::string());
        lexem.SetWordClass(WCL_ANY);
        lexem.SetChars(token);
    } else {
        lexem = TLexem(token);
    }
    KELVARA_TRACE << "in fread_lexem\n";
    KELVARA_TRACE << "fread_lexem: " << lexem.Chars() << '\n';
}

// Wordforms and markers are written as "transcription classes X LEXchars (lemma) [annotation]",
// with no blank after LEX; any other lexeme as its characters alone. Each call flushes the stream.
void fwrite_lexem(FILE* stream, const TLexem& lexem) {
    if (lexem.Type() == wordform || lexem.Type() == marker) {
        std::string classes = wcl2str(lexem.WordClassCount(), lexem.WordClasses());
        KELVARA_TRACE << "Hallo\n" << lexem.Transcription() << ' ' << classes << '\n';
        if (stream)
            std::fprintf(stream, "%s %s X LEX%s (%s) [%s]\n", lexem.Transcription().c_str(), classes.c_str(),
                         lexem.Chars().c_str(), lexem.Lemma().c_str(), lexem.Annotation().c_str());
    } else {
        KELVARA_TRACE << "Keine Wortform\n";
        if (stream) std::fprintf(stream, "%s\n", lexem.Chars().c_str());
    }
    if (stream) std::fflush(stream);
    KELVARA_TRACE << "fwrite_lexem: " << lexem.Chars() << '\n';
}

namespace {

// The tags of the real classes, measured once.
struct ClassTags {
    std::string tag[WCL_COUNT];
    ClassTags() {
        // Indexed by class value, so only values 0 to WCL_COUNT-1 may be looked up.
        for (int i = 0; i < WCL_COUNT; ++i) tag[i] = wcl2str(static_cast<TWordClass>(i));
    }
};

// Gives the same answer as finding "##"; starting at 1 lets each byte be paired with the one
// before.
bool holds_double_hash(const std::string& text) {
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] == '#' && text[i - 1] == '#') return true;
    return false;
}

// The word-module line of the lexeme into `line`, whose buffer is reused.
// A line is made for every token: the usual one is put together in place
// and assigned at once, not appended piece by piece.
void set_word_module_line(std::string& line, const TLexem& lexem) {
    // Commands, punctuation and empty lexemes are written as their characters.
    if (lexem.Type() != wordform && lexem.Type() != marker) {
        line = lexem.Chars();
        return;
    }
    static const ClassTags tags;
    const std::string& transcription = lexem.Transcription();
    const std::string& chars = lexem.Chars();
    const int16_t count = lexem.WordClassCount();
    const TWordClass* classes = lexem.WordClasses();
    // The line is built in this 256-byte buffer; put refuses any piece that would overrun it, and
    // the && chains below stop at the first refusal with fits false.
    char room[256];
    size_t used = 0;
    auto put = [&](const char* text, size_t n) {
        if (used + n > sizeof room) return false;
        std::memcpy(room + used, text, n);
        used += n;
        return true;
    };
    // A lexeme without classes, or with a class outside the tag table, also falls to the general
    // path below.
    bool fits = count > 0 && put(transcription.data(), transcription.size()) && put(" ", 1);
    for (int16_t i = 0; fits && i < count; ++i) {
        const TWordClass c = classes[i];
        fits = c >= 0 && c < WCL_COUNT && (i == 0 || put(":", 1)) &&
               put(tags.tag[c].data(), tags.tag[c].size());
    }
    // Example: the marker "Haus##" ends its line in "LEXHaus## ##". Unlike fwrite_lexem, there is
    // no X, lemma or annotation.
    fits = fits && put(" LEX", 4) && put(chars.data(), chars.size()) && (!holds_double_hash(chars) || put(" ##", 3));
    if (fits) {
        line.assign(room, used);
        return;
    }
    // General path for lines over 256 bytes and the cases refused above, writing the same fields
    // with append_wcl2str.
    line = transcription;
    line += ' ';
    append_wcl2str(line, count, classes);
    line += " LEX";
    line += chars;
    if (chars.find("##") != std::string::npos) line += " ##";
}

}  // namespace

std::string word_module_line(const TLexem& lexem) {
    std::string line;
    set_word_module_line(line, lexem);
    return line;
}

// n counts from 1; missing lines up to n are added empty, and lines[n-1] is overwritten in its own
// buffer.
void put_lexem(std::vector<std::string>& lines, int n, const TLexem& lexem) {
    KELVARA_ASSERT(n >= 1);
    if (lines.size() < static_cast<size_t>(n)) lines.resize(static_cast<size_t>(n));
    set_word_module_line(lines[static_cast<size_t>(n) - 1], lexem);
    log_flush();
    KELVARA_TRACE << "put_lexem: " << lexem.Chars() << '\n';
}

// Reads one blank-separated token, joining the words of a braced command: "{Pause   300}" arrives
// as "{Pause" and "300}" and becomes "{Pause 300}", runs of blanks shrinking to one. An unclosed
// brace takes words to the end of input.
std::istream& operator>>(std::istream& in, TLexem& lexem) {
    auto read_word = [&in](std::string& word) {
        word.clear();
        int c;
        do c = in.get();
        while (c != EOF && is_white(c));
        for (; c != EOF && !is_white(c); c = in.get()) word += static_cast<char>(c);
        if (c != EOF) in.unget();
        return !word.empty();
    };
    std::string token, word;
    // No token: the lexeme is reset to empty and the fail state from reading at end of input
    // stays, which ends a read loop.
    if (!read_word(token)) {
        lexem = TLexem();
        return in;
    }
    // A command with inner blanks arrives as several words.
    if (token[0] == '{' && token.back() != '}') {
        while (read_word(word)) {
            token += ' ';
            token += word;
            if (word.back() == '}') break;
        }
    }
    // A token ending at end of input set failbit when get hit EOF; clearing it makes that last
    // token a successful read, with eofbit kept.
    in.clear(in.rdstate() & ~std::ios::failbit);
    lexem = TLexem(token);
    return in;
}

// Unlike fwrite_lexem, markers come out as their characters only, and a wordform has no blank
// before the lemma's parenthesis and no annotation.
std::ostream& operator<<(std::ostream& out, const TLexem& lexem) {
    if (lexem.Type() == wordform)
        out << lexem.Transcription() << ' ' << wcl2str(lexem.WordClassCount(), lexem.WordClasses()) << " X LEX"
            << lexem.Chars() << '(' << lexem.Lemma() << ')' << '\n';
    else
        out << lexem.Chars() << '\n';
    return out;
}
