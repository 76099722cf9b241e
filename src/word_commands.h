// The per-word pronunciation commands "{Accent:", "{WordRhythm:" and
// "{Transcription:", applied by the driver to the following word form.
#pragma once

#include <string>

class TLexem;

// 1 after applying "Rheinisch" or "Kanzler" to the lexeme's transcription;
// 0 and nothing changed for any other name.
int apply_accent(TLexem& lexem, const std::string& accent);
// The same on the word's letters and its transcription.
int apply_accent(const std::string& word, std::string& transcription, const std::string& accent);

// Sets the stress syllable by syllable: '-' unstresses, the syllable's own
// first character keeps it, anything else gives primary stress. Returns 1.
int apply_word_rhythm(std::string& transcription, const std::string& pattern);

// Replaces the transcription by the user's text, keeping '|', ',' and "'"
// and the plain form of every known phoneme symbol. A text without any '|'
// becomes one syllable. Returns 1.
int apply_user_transcription(std::string& transcription, const std::string& given);

void erase_char_at(std::string& text, size_t position);
void insert_char_at(std::string& text, size_t position, char c);
