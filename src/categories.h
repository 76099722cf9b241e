// Category expansion: a token wrapped by the preprocessing rules, such as
// "time(12:30)", written out in German words with the preprocessor's own
// number words (separate words joined by blanks).
#pragma once

#include <string>

// "name(content)rest" becomes the expansion followed by rest; a token without
// '(' and a later ')', or with an unknown name, comes back unchanged.
std::string expand_category(const std::string& token);

// The readers behind the categories.
std::string spell_digits(const std::string& text);      // "Eins Zwei " for "12"
std::string number_to_words(const std::string& text);   // cardinal words
std::string year_to_words(const std::string& text);     // "neunzehnhundert..."
std::string ordinal_to_words(const std::string& text);  // "erste", "achte"
std::string spell_characters(const std::string& text);  // address parts letter by letter
std::string domain_to_words(const std::string& part);   // "de", "com" read out
std::string expand_email(const std::string& text);
std::string expand_http_address(const std::string& text);

// Text helpers of the expanders.
size_t find_first_of_set(const std::string& text, const char* set);
size_t find_last_of_set(const std::string& text, const char* set);
size_t find_first_digit(const std::string& text, size_t from = 0);
size_t find_first_nondigit(const std::string& text, size_t from = 0);
