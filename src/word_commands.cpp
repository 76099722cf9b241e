/*
 * Applies the per-word commands to a transcription in which '|' closes each syllable and a leading
 * '\'' or ',' marks its stress. A user transcription replaces the whole text. A rhythm pattern
 * resets the stress marks syllable by syllable. An accent rewrites sounds by fixed substitutions,
 * some of them keyed on the word's letters.
 */
#include "word_commands.h"

#include <cstring>

#include "lexem.h"
#include "phonemes.h"

void erase_char_at(std::string& text, size_t position) {
    // A position out of range leaves the text unchanged; insertion also accepts the end position.
    if (position < text.size()) text.erase(position, 1);
}

void insert_char_at(std::string& text, size_t position, char c) {
    if (position <= text.size()) text.insert(position, 1, c);
}

int apply_user_transcription(std::string& transcription, const std::string& given) {
    transcription.clear();
    const char* p = given.c_str();
    while (*p) {
        if (*p == '|' || *p == ',' || *p == '\'') {
            transcription += *p++;
            continue;
        }
        // A character that starts no known phoneme symbol is dropped, one character at a time.
        int code = scan_phoneme(p);
        if (code < 0)
            ++p;
        else
            transcription += phoneme_plain_forms[code];
    }
    // Without a border the word module would find no syllable to speak.
    if (!transcription.empty() && transcription.find('|') == std::string::npos) transcription += '|';
    return 1;
}

int apply_word_rhythm(std::string& t, const std::string& pattern) {
    size_t i = 0;
    for (char c : pattern) {
        // i is always the start of a syllable. With "'ha|b@|" and "-'", the first syllable loses
        // its mark, giving "ha|b@|"; i then moves to 3 and the second syllable gains one, giving
        // "ha|'b@|". A pattern longer than the syllables stops at the end.
        if (i >= t.size()) break;
        if (c != t[i]) {
            if (c == '-') {
                if (t[i] == '\'' || t[i] == ',') erase_char_at(t, i);
            } else if (t[i] == '\'' || t[i] == ',') {
                t[i] = '\'';
            } else {
                insert_char_at(t, i, '\'');
            }
        }
        size_t bar = t.find('|', i);
        if (bar == std::string::npos) break;
        i = bar + 1;
    }
    return 1;
}

namespace {

void replace_all(std::string& t, const char* from, const char* to) {
    size_t at;
    const size_t n = std::strlen(from);
    while ((at = t.find(from)) != std::string::npos) t.replace(at, n, to);
}

void map_chars(std::string& t, const char* from, const char* to) {
    for (char& c : t) {
        const char* hit = std::strchr(from, c);
        // Testing c skips the null character, which strchr would otherwise find as the terminator
        // of from.
        if (c && hit) c = to[hit - from];
    }
}

// The regional final g: only the sound of the word's final 'g', the last
// sound of the transcription, changes; a 'k' elsewhere in the word stays.
void final_g(const std::string& word, std::string& t) {
    if (word.empty() || word.back() != 'g') return;
    // Steps back over trailing bars and stress marks to reach the last sound.
    size_t k = t.size();
    while (k > 0 && (t[k - 1] == '|' || t[k - 1] == '\'' || t[k - 1] == ',')) --k;
    if (k == 0 || t[k - 1] != 'k') return;
    size_t pos = k - 1;
    char before = word.size() >= 2 ? word[word.size() - 2] : 0;
    if (before == 'a' || before == 'u' || before == 'o') {
        t[pos] = 'x';
        // After a, o or u the 'k' becomes 'x' and a length mark before it is dropped: "Zug" with
        // "'tsu:k|" becomes "'tsUx|", with u: turning into U.
        if (pos > 0 && t[pos - 1] == ':') {
            t.erase(pos - 1, 1);
            if (pos >= 2 && t[pos - 2] == 'u') t[pos - 2] = 'U';
        }
    } else {
        t[pos] = 'S';
    }
}

void rheinisch(const std::string& word, std::string& t) {
    static const char* const fixed[][2] = {
        {"das", "'dat|"}, {"was", "'vat|"}, {"es", "'Et|"},   {"der", "'d@|"},
        {"und", "'Un|"},  {"da", "'dO:|"},  {"nicht", "'nEt|"}, {"ist", "'Is|"},
    };
    // A word in the table replaces the whole transcription; the match is exact, case included.
    for (const auto& f : fixed)
        if (word == f[0]) {
            t = f[1];
            return;
        }
    final_g(word, t);
    // Drops a schwa that ends the last syllable.
    if (t.size() >= 2 && t[t.size() - 1] == '|' && t[t.size() - 2] == '@') t.erase(t.size() - 2, 1);
    replace_all(t, "pf|", "f|");
    map_chars(t, "Cg", "Sj");
}

void kanzler(const std::string& word, std::string& t) {
    // final_g works on the transcription's final 'k' before the devoicing map runs.
    final_g(word, t);
    replace_all(t, "@r|", "O:|");
    map_chars(t, "Cbdvzg", "Sptfsk");
}

}  // namespace

int apply_accent(const std::string& word, std::string& transcription, const std::string& accent) {
    if (accent == "Rheinisch") {
        rheinisch(word, transcription);
        return 1;
    }
    if (accent == "Kanzler") {
        kanzler(word, transcription);
        return 1;
    }
    return 0;
}

int apply_accent(TLexem& lexem, const std::string& accent) {
    std::string t = lexem.Transcription();
    // The lexeme is changed only when the accent name is known.
    if (!apply_accent(lexem.Chars(), t, accent)) return 0;
    lexem.SetTranscription(t);
    return 1;
}
