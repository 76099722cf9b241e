/*
 * Turns a tagged token such as "time(12:30)" into spoken German. expand_category looks the tag up
 * in a fixed table of names and expanders, hands the bracketed content to that expander, and
 * appends whatever follows the closing bracket. The expanders are built from a few shared readers:
 * cardinal numbers below a million, digit-by-digit spelling, ordinals, years and address spelling.
 * Many expanders first cut a final punctuation mark off the content and put it back set off by
 * blanks, so the mark stays a separate word of the output. Words are joined by blanks and often
 * end with one.
 */
#include "categories.h"

#include "digit_value.h"
#include "text_lines.h"

#include <cstring>

namespace {

// Words are written as the lexicon spells them, with sharp s: "ss" would
// also shorten the long vowel of the street and upper-case words.
const char* const kSpelledDigits[10] = {"Null ", "Eins ", "Zwei ", "Drei ", "Vier ",
                                        "F\xFCnf ", "Sechs ", "Sieben ", "Acht ", "Neun "};
// Index 1 is "ein", the form used before "und" and before multipliers; cardinal turns a lone 1
// into "eins", and multiplier strips the s again.
const char* const kUnits[20] = {"",       "ein",      "zwei",     "drei",        "vier",
                                "f\xFCnf", "sechs",    "sieben",   "acht",        "neun",
                                "zehn",   "elf",      "zw\xF6lf", "dreizehn",    "vierzehn",
                                "f\xFCnfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
// Indexed by the tens digit; entries 0 and 1 are never read, because cardinal uses this table only
// for values of 20 and more.
const char* const kTens[10] = {"", "", "zwanzig", ("drei\xDF" "ig"), "vierzig", "f\xFCnfzig",
                               "sechzig", "siebzig", "achtzig", "neunzig"};

const char* const kFinalMarks = ".,;:?!";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool ends_with(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Past every value these readers say as words (they spell from a million).
constexpr long long kValueCeiling = 10000000;

// "eins" before "tausend" and "hundert" loses its s.
std::string multiplier(long value);

// Builds the words for 1 to 999999 from the top: thousands, then hundreds, then the last two
// digits, and each multiplier group is followed by a blank. For 1021, multiplier(1) gives "ein",
// so the first group is "eintausend "; the remaining 21 gives "ein" + "und" + "zwanzig", and the
// result is "eintausend einundzwanzig". Zero yields an empty string.
std::string cardinal(long a) {
    std::string out;
    if (a >= 1000) {
        out += multiplier(a / 1000) + "tausend ";
        a %= 1000;
    }
    if (a >= 100) {
        out += multiplier(a / 100) + "hundert ";
        a %= 100;
    }
    if (a >= 20) {
        std::string unit = kUnits[a % 10];
        // Round tens such as 30 have an empty unit, so no "und" is written.
        if (!unit.empty()) out += unit + "und";
        out += kTens[a / 10];
    } else if (a > 0) {
        std::string unit = kUnits[a];
        // A lone unit of 1 is said "eins", while 21 takes the "ein" of the table.
        out += unit == "ein" ? "eins" : unit;
    }
    return out;
}

// Without this step 1000 would read "einstausend". For 101000, cardinal(101) is "einhundert eins",
// which becomes "einhundert ein" before "tausend ".
std::string multiplier(long value) {
    std::string words = cardinal(value);
    if (ends_with(words, "eins")) words.pop_back();
    return words;
}

// The hour of a time and the euros of an amount: "ein Uhr", "ein Euro".
std::string count_word(const std::string& digits) {
    std::string words = number_to_words(digits);
    return words == "eins" ? "ein" : words;
}

// A decimal part read so that its leading zeros are heard ("null fünf").
std::string fraction_words(const std::string& digits) {
    // "05" is spelled "Null Fünf ", while "5", "50" and a lone "0" go through number_to_words.
    if (digits.size() > 1 && digits[0] == '0' && is_digit(digits[1])) return spell_digits(digits);
    return number_to_words(digits);
}

// Content whose last character is a final mark: the mark is cut off into
// " %c ", so a sentence end after an address or a time is not lost.
std::string cut_final_mark(const std::string& content, std::string& mark) {
    mark.clear();
    // Only the last character is tested: "12:30." gives the text "12:30" and the mark " . ", and
    // empty content gives an empty mark.
    if (!content.empty() && std::strchr(kFinalMarks, content.back())) {
        mark = std::string(" ") + content.back() + " ";
        return content.substr(0, content.size() - 1);
    }
    return content;
}

// The parts of text between separator characters, each read by reader and
// joined by the words of its separator.
template <typename Reader, typename Joiner>
std::string join_parts(const std::string& text, const char* separators, Reader reader, Joiner joiner) {
    std::string out;
    size_t from = 0;
    for (;;) {
        // Each piece is read even when it is empty, so a leading, doubled or trailing separator
        // hands an empty string to reader. With the version joiner, "1.2" yields reader("1") + "
        // Punkt " + reader("2").
        size_t at = text.find_first_of(separators, from);
        out += reader(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        out += joiner(text[at]);
        from = at + 1;
    }
}

// With no separator found, the whole text is the part before and nothing lies after; the separator
// character itself belongs to neither part.
std::string split_before(const std::string& text, size_t at) { return at == std::string::npos ? text : text.substr(0, at); }
std::string split_after(const std::string& text, size_t at) { return at == std::string::npos ? "" : text.substr(at + 1); }

// ---- expansions ----

std::string time_words(const std::string& content) {
    std::string mark;
    std::string text = cut_final_mark(content, mark);
    // A colon is preferred; "12.30" is split at the dot, and a lone hour such as "7" leaves the
    // minutes empty.
    size_t at = text.find(':');
    if (at == std::string::npos) at = text.find('.');
    std::string minutes = split_after(text, at);
    std::string out = count_word(split_before(text, at)) + " Uhr ";
    // Minutes whose leading value is 0 add no words, so only the hour and "Uhr" are said.
    if (leading_value(minutes, kValueCeiling) != 0) out += number_to_words(minutes);
    return out + mark;
}

std::string money_after_amount(const std::string& content) {
    size_t at = content.find(',');
    std::string cents = split_after(content, at);
    // For "1,99", count_word("1") gives "ein", and the result is "ein Euro neunundneunzig".
    std::string out = count_word(split_before(content, at)) + " Euro ";
    // One digit after the comma counts tenths: "3,5" is three euros fifty.
    if (cents.size() == 1 && is_digit(cents[0])) cents += '0';
    if (leading_value(cents, kValueCeiling) != 0) out += number_to_words(cents);
    return out;
}

std::string money_before_amount(const std::string& content) {
    size_t at = content.find(',');
    // The part after the comma goes through fraction_words, so "3,05" keeps its zero: "drei Komma
    // Null Fünf ".
    return number_to_words(split_before(content, at)) + " Komma " + fraction_words(split_after(content, at));
}

std::string phone_number(const std::string& content) {
    size_t at = content.find('/');
    // Only the digits of each part are spoken; without a '/' the part after the pause is empty.
    return spell_digits(split_before(content, at)) + " , " + spell_digits(split_after(content, at));
}

std::string short_date(const std::string& content, const char* ending) {
    // Day and month: "24.12" gives "vierundzwanzigste zwölfte", or with ending "n" it gives
    // "vierundzwanzigsten zwölften".
    size_t at = content.find('.');
    return ordinal_to_words(split_before(content, at)) + ending + " " +
           ordinal_to_words(split_after(content, at)) + ending;
}

std::string full_date(const std::string& content, const char* ending) {
    // The last dot separates the year, so "24.12.1999" splits into "24.12" for short_date and
    // "1999" for year_to_words.
    size_t at = content.rfind('.');
    return short_date(split_before(content, at), ending) + " " + year_to_words(split_after(content, at));
}

std::string decimal_number(const std::string& content, char separator, const char* word) {
    size_t at = content.rfind(separator);
    // The last separator splits the integer from the decimals, and the decimals are spelled digit
    // by digit: "3,14" gives "drei Komma Eins Vier ". Without a separator the whole content is the
    // integer, and the word is still appended.
    return number_to_words(split_before(content, at)) + word + spell_digits(split_after(content, at));
}

std::string colon_numbers(const std::string& content) {
    return join_parts(content, ":", number_to_words, [](char) { return std::string(" Doppelpunkt "); });
}

std::string arithmetic(const std::string& content) {
    std::string mark;
    // The mark is cut before splitting, so a trailing '.' or '?' is not passed to number_to_words
    // with the last operand. "2+3=5" reads "zwei plus drei ist gleich fünf".
    std::string text = cut_final_mark(content, mark);
    return join_parts(text, "+-*/=", number_to_words, [](char op) {
               switch (op) {
                   case '+': return std::string(" plus ");
                   case '-': return std::string(" minus ");
                   case '*': return std::string(" mal ");
                   case '/': return std::string(" geteilt durch ");
                   // '=' is the only other character in the separator set, so the default case is
                   // the equals sign.
                   default: return std::string(" ist gleich ");
               }
           }) + mark;
}

std::string street(const std::string& content) {
    // Only the first "str." is expanded, and text after it follows "straße" after one blank:
    // "Hauptstr.5" becomes "Hauptstraße 5". Content without "str." comes back unchanged.
    size_t at = content.find("str.");
    if (at == std::string::npos) return content;
    std::string rest = content.substr(at + 4);
    return content.substr(0, at) + "stra\xDF" "e" + (rest.empty() ? "" : " " + rest);
}

std::string number_mixture(const std::string& content) {
    std::string out;
    size_t from = 0;
    // Splits the content into alternating runs of digits and non-digits. Digit runs are read as
    // numbers and other runs are kept as written, each followed by a blank: "A4b" gives "A vier b
    // ".
    while (from < content.size()) {
        bool digits = is_digit(content[from]);
        size_t to = digits ? find_first_nondigit(content, from) : find_first_digit(content, from);
        if (to == std::string::npos) to = content.size();
        std::string run = content.substr(from, to - from);
        out += (digits ? number_to_words(run) : run) + " ";
        from = to;
    }
    return out;
}

std::string address(const std::string& content, std::string (*reader)(const std::string&)) {
    std::string mark;
    std::string text = cut_final_mark(content, mark);
    return reader(text) + mark;
}

// The _before_point categories: the base reading of the content before its
// final mark, then the mark set off by blanks.
std::string before_point(const std::string& content, std::string (*base)(const std::string&)) {
    // The last of the marks anywhere in the content is taken. For "24.12." that is the trailing
    // dot, which leaves "24.12" for base.
    size_t at = find_last_of_set(content, kFinalMarks);
    if (at == std::string::npos) return base(content);
    return base(content.substr(0, at)) + " " + content[at] + " ";
}

using Expander = std::string (*)(const std::string&);

// A table entry: the tag written before '(' and the function that reads the bracketed content. The
// captureless lambdas of the table convert to this plain function pointer.
struct Category {
    const char* name;
    Expander expand;
};

std::string identity(const std::string& c) { return c; }
std::string ordinal_dativ(const std::string& c) { return ordinal_to_words(c) + "n"; }
std::string short_date_plain(const std::string& c) { return short_date(c, ""); }
std::string short_date_flex(const std::string& c) { return short_date(c, "n"); }
std::string full_date_plain(const std::string& c) { return full_date(c, ""); }
std::string full_date_flex(const std::string& c) { return full_date(c, "n"); }
std::string real_number(const std::string& c) { return decimal_number(c, ',', " Komma "); }

// expand_category searches this table in order with an exact, case-sensitive name match, so the
// first entry with a given name wins.
const Category kCategories[] = {
    {"single_numbers", spell_digits},
    {"numeral", number_to_words},
    {"countnumber", [](const std::string& c) { return ordinal_to_words(c) + "ns"; }},
    {"phone_number_prefix", spell_digits},
    {"international_phone_prefix",
     [](const std::string& c) { return "Landesvorwahl : Null Null " + spell_digits(c); }},
    {"phone_number", phone_number},
    {"money_post", money_after_amount},
    {"money_pre", money_before_amount},
    {"money_no_change", number_to_words},
    {"time", time_words},
    {"time_before_Uhr", time_words},
    {"ordinal_fem", ordinal_to_words},
    {"ordinal_neutr", [](const std::string& c) { return ordinal_to_words(c) + "s"; }},
    {"ordinal_dativ", ordinal_dativ},
    {"short_date", short_date_plain},
    {"short_date_flex", short_date_flex},
    {"full_date", full_date_plain},
    {"full_date_flex", full_date_flex},
    {"version", [](const std::string& c) {
         return join_parts(c, ".", number_to_words, [](char) { return std::string(" Punkt "); });
     }},
    {"real_number", real_number},
    {"real_number_with_point", [](const std::string& c) { return decimal_number(c, '.', " Punkt "); }},
    {"email", [](const std::string& c) { return address(c, expand_email); }},
    {"http_address", [](const std::string& c) { return address(c, expand_http_address); }},
    {"computer_address", [](const std::string& c) { return address(c, expand_email); }},
    {"unit", identity},
    {"street", street},
    {"bracket", [](const std::string& c) {
         // Only an opening '(' is told apart; any other content, empty included, reads as a
         // closing bracket.
         return std::string(!c.empty() && c[0] == '(' ? "Klammer auf ," : "Klammer zu ,");
     }},
    {"at", [](const std::string&) { return std::string("Klammeraffe"); }},
    {"dollar", [](const std::string&) { return std::string("Dollar"); }},
    {"ando", [](const std::string&) { return std::string("und"); }},
    {"percent", [](const std::string&) { return std::string("Prozent"); }},
    {"sign", [](const std::string&) { return std::string(); }},
    {"plus", [](const std::string&) { return std::string("plus"); }},
    {"minus", [](const std::string&) { return std::string("strich"); }},
    {"divide", [](const std::string&) { return std::string("Schr\xE4gstrich"); }},
    {"equals", [](const std::string&) { return std::string("ist gleich"); }},
    {"arithmetic", arithmetic},
    {"junk", [](const std::string&) { return std::string(); }},
    {"colon_numbers", colon_numbers},
    {"short_date_before_point", [](const std::string& c) { return before_point(c, short_date_plain); }},
    {"short_date_flex_before_point", [](const std::string& c) { return before_point(c, short_date_flex); }},
    {"full_date_before_point", [](const std::string& c) { return before_point(c, full_date_plain); }},
    {"full_date_flex_before_point", [](const std::string& c) { return before_point(c, full_date_flex); }},
    {"word_before_point", [](const std::string& c) { return before_point(c, identity); }},
    {"numeral_before_point", [](const std::string& c) { return before_point(c, number_to_words); }},
    {"colon_numbers_before_point", [](const std::string& c) { return before_point(c, colon_numbers); }},
    {"real_number_before_point", [](const std::string& c) { return before_point(c, real_number); }},
    {"number_mixture", number_mixture},
};

}  // namespace

// ---- text helpers ----

size_t find_first_of_set(const std::string& text, const char* set) { return text.find_first_of(set); }
size_t find_last_of_set(const std::string& text, const char* set) { return text.find_last_of(set); }

// Both scans start at from and return the first index holding a digit, or a non-digit,
// respectively, or npos when there is none; a from past the end also gives npos.
size_t find_first_digit(const std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (is_digit(text[i])) return i;
    return std::string::npos;
}

size_t find_first_nondigit(const std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (!is_digit(text[i])) return i;
    return std::string::npos;
}

// ---- number readers ----

std::string spell_digits(const std::string& text) {
    // Every character that is not an ASCII digit is skipped, so "089/12" and "0 89 12" read alike.
    // Each digit word carries its own trailing blank.
    std::string out;
    for (char c : text)
        if (is_digit(c)) out += kSpelledDigits[c - '0'];
    return out;
}

std::string number_to_words(const std::string& text) {
    // A negative value: "minus" and the amount.
    if (text.size() > 1 && text[0] == '-' && is_digit(text[1])) return "minus " + number_to_words(text.substr(1));
    // Zero and values past 999999 are spelled digit by digit, because cardinal covers only 1 to
    // 999999: "0" reads "Null " and "1234567" is spelled out.
    long a = leading_value(text, kValueCeiling);
    if (a == 0 || a > 999999) return spell_digits(text);
    return cardinal(a);
}

std::string year_to_words(const std::string& text) {
    long value = leading_value(text, kValueCeiling);
    if (value > 999999) return spell_digits(text);
    // A year written with a leading "00" reads as "zweitausend".
    if (starts_with(text, "00")) return "zweitausend";
    size_t digits = find_first_nondigit(text);
    if (digits == std::string::npos) digits = text.size();
    // Centuries are read only for two- and four-digit years: "1999",
    // "19"; a year like 123 is a plain number.
    if (text.size() > 1 && text[0] == '1' && text[1] != '0' && (digits == 2 || digits == 4)) {
        // For "1999" this gives "neunzehn" + "hundert", then the rest "99" as "neunundneunzig",
        // which makes "neunzehnhundertneunundneunzig". A second digit 0, as in "1066", fails the
        // test and falls through to the plain number.
        std::string out = number_to_words(text.substr(0, 2)) + "hundert";
        std::string rest = text.substr(2, 2);
        if (leading_value(rest, kValueCeiling) != 0) out += number_to_words(rest);
        return out;
    }
    return number_to_words(text);
}

std::string ordinal_to_words(const std::string& text) {
    std::string words = number_to_words(text);
    // cardinal leaves a blank after "hundert " and "tausend ", which would hide the ending from
    // the tests below; "100" becomes "einhundert" and then "einhundertste".
    if (!words.empty() && words.back() == ' ') words.pop_back();
    // Tens, hundreds and thousands take "ste". The numbers 1, 3, 7 and 8 change their stem, giving
    // "erste", "dritte", "siebte" and "achte"; the others simply add "te", as in "zwölfte".
    if (ends_with(words, "ig") || ends_with(words, "dert") || ends_with(words, "send")) {
        words += "s";
    } else if (ends_with(words, "eins")) {
        words.replace(words.size() - 4, 4, "ers");
    } else if (ends_with(words, "drei")) {
        words.replace(words.size() - 4, 4, "drit");
    } else if (ends_with(words, "sieben")) {
        words.replace(words.size() - 6, 6, "sieb");
    } else if (ends_with(words, "acht")) {
        words.pop_back();  // "achte", not "achtte"
    }
    return words + "te";
}

// ---- address readers ----

std::string spell_characters(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Capitals are announced by "groß" before the letter, lowercase letters and unlisted
        // characters pass as they are, and every item ends with a blank.
        if (c >= 'A' && c <= 'Z') {
            out += "gro\xDF ";
            out += c;
        } else if (c == '-') {
            out += "Bindestrich ,";
        } else if (c == '/') {
            out += "Schr\xE4gstrich ,";
        } else if (c == '@') {
            out += "\xC4tt ,";
        } else if (c == '_') {
            out += "Unterstrich ,";
        } else if (c == '~') {
            out += "Tilde, ";
        } else if (is_digit(c)) {
            out += kSpelledDigits[c - '0'];
        } else {
            out += c;
        }
        out += ' ';
    }
    return out;
}

std::string domain_to_words(const std::string& part) {
    // Only the whole part, or one followed by '/', is rewritten, and whatever follows is kept:
    // "de/x" gives "D E /x" and "com/x" gives "komm/x".
    if (part == "de" || part == "DE" || starts_with(part, "de/") || starts_with(part, "DE/"))
        return "D E " + part.substr(2);
    if (part == "com" || part == "COM" || starts_with(part, "com/") || starts_with(part, "COM/"))
        return "komm" + part.substr(3);
    return part;
}

std::string expand_email(const std::string& text) {
    std::string out;
    size_t from = 0;
    size_t at_sign = text.find('@');
    for (size_t dot; (dot = text.find('.', from)) != std::string::npos && dot < at_sign; from = dot + 1)
        out += domain_to_words(text.substr(from, dot - from)) + " , Punkt , ";
    for (size_t at; (at = text.find('@', from)) != std::string::npos; from = at + 1)
        out += domain_to_words(text.substr(from, at - from)) + " \xC4tt ";
    for (size_t dot; (dot = text.find('.', from)) != std::string::npos; from = dot + 1)
        out += domain_to_words(text.substr(from, dot - from)) + " , Punkt , ";
    return out + domain_to_words(text.substr(from));
}

std::string expand_http_address(const std::string& address) {
    std::string text = address;
    // The trailing '/' is dropped, so an address ending in "de/" reads like one ending in "de".
    if (!text.empty() && text.back() == '/') text.pop_back();
    size_t colon = text.rfind(':');
    // No colon means no scheme, so the whole address is read like an e-mail address.
    if (colon == std::string::npos) return expand_email(text);
    // After "scheme:" the address proper follows "//" when there is one;
    // without it nothing of the address may be skipped.
    size_t start = text.compare(colon + 1, 2, "//") == 0 ? colon + 2 : colon + 1;
    // The scheme is spelled letter by letter and followed by a comma pause; the rest of the
    // address goes to the e-mail reader.
    return spell_characters(text.substr(0, colon) + " ,") + " " + expand_email(text.substr(start));
}

// ---- the category table ----

std::string expand_category(const std::string& token) {
    // The first '(' and the last ')' delimit the content, so nested brackets stay inside it.
    // "time(12:30)." passes "12:30" to time_words and appends ".", giving "zwölf Uhr dreißig.".
    size_t open = token.find('(');
    if (open == std::string::npos) return token;
    size_t close = token.rfind(')');
    if (close == std::string::npos || close < open) return token;
    std::string name = token.substr(0, open);
    // Blanks, tabs and carriage returns before '(' are trimmed, so "time (12:30)" still finds its
    // entry; a name made only of whitespace becomes empty and matches nothing.
    size_t last = name.find_last_not_of(" \t\r");
    name.erase(last == std::string::npos ? 0 : last + 1);
    for (const Category& category : kCategories)
        if (name == category.name)
            return category.expand(token.substr(open + 1, close - open - 1)) + token.substr(close + 1);
    return token;
}
