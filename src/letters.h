// German (ISO-8859-1) letter helpers and letter sets.
#pragma once

#include <string>

unsigned char to_upper_char(unsigned char c);
unsigned char to_upper_plain(unsigned char c);
unsigned char to_upper_accented(unsigned char c);
unsigned char strip_accent(unsigned char c);
// The word with A-Z and the accented capitals (not the sign x) in lower case.
std::string lower_case(std::string word);
// lower_case of the word, written into `out` (whose buffer is kept).
void assign_lower_case(std::string& out, const std::string& word);

char* reverse_in_place(char* text);
char* dup_string(const char* text);   // new[]; the caller deletes it
char* dup_string2(const char* text);  // the same, for the prosody modules

extern const char* const lower_letters;
extern const char* const upper_letters;
extern const char* const consonant_letters;
extern const char* const vowel_letters;

// Table lookups of the same sets, so hot loops need no strchr.
bool is_lower_letter(unsigned char c);
bool is_upper_letter(unsigned char c);
bool is_consonant_letter(unsigned char c);
bool is_vowel_letter(unsigned char c);
inline bool is_letter(unsigned char c) { return is_lower_letter(c) || is_upper_letter(c); }
