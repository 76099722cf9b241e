// Number readers of the normaliser: cardinal, ordinal and decimal readings.
#include "vv.h"

#include "diag.h"
#include "digit_value.h"

namespace {

constexpr long long kMillion = 1000000LL;
constexpr long long kBillion = 1000000000LL;
// Values from here on have no German word of ours; they are spelled.
constexpr long long kWordLimit = 1000LL * kBillion;
// A cap on the length in characters of an ordinal reading, not on its digits; ordinal() refuses
// any longer result.
constexpr size_t kOrdinalLimit = 999;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Absolute value of the leading integer (blanks and a sign allowed), as a
// string-to-long conversion reads it.
long long magnitude(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Skipping the sign makes "-5" and "5" alike to every caller; the bound handed to
    // leading_value lies a thousandfold above kWordLimit.
    return leading_value(text, kWordLimit * 1000, i);
}

// Digits grouped by '.' into threes ("25.000", "1.234.567"), first group
// without a leading zero: a quantity with German thousands separators.
bool is_grouped(const std::string& text, size_t begin, size_t end) {
    size_t i = begin;
    while (i < end && is_digit(text[i])) ++i;
    // The first group holds one to three digits and no leading zero: "1234" and "0.500" fail here.
    if (i == begin || i - begin > 3 || text[begin] == '0') return false;
    size_t groups = 1;
    while (i < end) {
        // Each further group needs a dot and exactly three digits before end; the test against 4
        // stops a fifth group, so at most twelve digits pass, and "1.2345" fails at its fifth
        // character.
        if (text[i] != '.' || i + 4 > end || groups == 4) return false;
        for (size_t k = i + 1; k <= i + 3; ++k)
            if (!is_digit(text[k])) return false;
        i += 4;
        ++groups;
    }
    // A lone group such as "25" is no grouped number.
    return groups >= 2;
}

std::string without_dots(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '.') out += c;
    return out;
}

}  // namespace

// 1..999 as the part of a compound ("ein", "zweihundertvierunddreißig").
std::string VV::below_thousand(long value) const {
    std::string out;
    if (value >= 100) {
        // Hundreds recurse on a single digit: 234 gives below_thousand(2) plus "hundert" and
        // leaves 34.
        out += below_thousand(value / 100) + "hundert";
        value %= 100;
    }
    // Units come before tens with "und": 34 gives number_word(4) plus "und", then 30, so
    // number_word is asked only for 1 to 20 and whole tens, and a rest of 0 adds nothing.
    if (value > 20 && value % 10 != 0) {
        out += number_word(value % 10) + "und";
        value -= value % 10;
    }
    if (value > 0) out += number_word(value);
    return out;
}

// The value must stay below a million, since its thousands go through below_thousand: 25000 gives
// below_thousand(25) plus "tausend".
std::string VV::below_million(long value) const {
    std::string out;
    if (value >= 1000) {
        out += below_thousand(value / 1000) + "tausend";
        value %= 1000;
    }
    return out + below_thousand(value);
}

// "eine Million", "zwei Millionen", "einundzwanzig Millionen".
std::string VV::count_phrase(long count, const char* one, const char* many) const {
    if (count == 1) return number_word(1) + "e " + one;
    std::string out = below_thousand(count);
    // Counts ending in 01 take the "e" as well: 101 gets it, 21 does not, as 21 % 100 is 21.
    if (count % 100 == 1) out += "e";
    return out + " " + many;
}

// Values below a thousand billions; millions and billions are separate words.
std::string VV::large_number(long long value, bool final_s) const {
    std::string out;
    const auto add = [&out](const std::string& part) {
        if (!out.empty()) out += ' ';
        out += part;
    };
    // 2000000001 splits into 2 billions, 0 millions and a rest of 1; zero parts are left out, and
    // add() puts one blank between the parts written.
    long billions = static_cast<long>(value / kBillion);
    long millions = static_cast<long>(value / kMillion % 1000);
    long rest = static_cast<long>(value % kMillion);
    if (billions > 0) add(count_phrase(billions, "Milliarde", "Milliarden"));
    if (millions > 0) add(count_phrase(millions, "Million", "Millionen"));
    if (rest > 0) add(below_million(rest) + (final_s && rest % 100 == 1 ? "s" : ""));
    return out;
}

std::string VV::spelled(const std::string& digits) const {
    std::string out;
    for (char c : digits) {
        // Mode 2 on one character never returns to spelled, so there is no loop; "0" gives "null",
        // and each word, "1"'s with its "s", ends in a blank.
        out += cardinal(std::string(1, c), 2);
        if (c == '1') out += 's';
        out += ' ';
    }
    return out;
}

std::string VV::cardinal(const std::string& text, int mode) const {
    const long long a = magnitude(text);
    // Mode 0 spells values above 10000, mode 2 any text over two characters, modes 0 and 1 any
    // text with a leading zero ("007"), and every mode values from kWordLimit on.
    const bool spell = (mode == 0 && a > 10000) || (mode == 2 && text.size() > 2) ||
                       (!text.empty() && text[0] == '0' && mode != 2) || a >= kWordLimit;
    if (spell) return spelled(text);
    if (a == 0) return (mode != 1 && text.size() == 1) ? "null" : "";
    // Only mode 0 adds the final "s": 1, 101 and 201 get it, 21 does not.
    const bool final_s = mode == 0 && (a == 1 || (a >= 100 && a % 100 == 1));
    if (a >= kMillion) return large_number(a, final_s);
    return below_million(static_cast<long>(a)) + (final_s ? "s" : "");
}

// Ordinal words by value. 1000 to 1099 read with "tausend" (tausendste,
// tausendunderste would be odd, so "tausenderste"); 1100 to 1999 keep the
// hundreds ("neunzehnhundertneunundneunzigste").
std::string VV::ordinal_words(long long value) const {
    if (value == 0) return "nullte";
    if (value >= kMillion) {
        long long rest = value % kMillion;
        // 2000003 reads as large_number(2000000), "zwei Millionen", plus the ordinal of 3: only
        // the last part is ordinal.
        if (rest != 0) return large_number(value - rest, false) + " " + ordinal_words(rest);
        long billions = static_cast<long>(value / kBillion);
        long millions = static_cast<long>(value / kMillion % 1000);
        // A round count joins the ordinal ending and drops a count of one: 3000000000 gives
        // below_thousand(3) plus "milliardste", 1000000000 only "milliardste".
        if (millions == 0) return (billions == 1 ? std::string() : below_thousand(billions)) + "milliardste";
        std::string out = billions > 0 ? count_phrase(billions, "Milliarde", "Milliarden") + " " : "";
        return out + (millions == 1 ? std::string() : below_thousand(millions)) + "millionste";
    }
    long v = static_cast<long>(value);
    std::string out;
    // Values 1100 to 1999 skip this step, so 1999 reaches the hundreds with 19 and gives
    // "neunzehnhundert".
    if (v >= 2000 || (v >= 1000 && v < 1100)) {
        out += (v >= 2000 ? below_thousand(v / 1000) : std::string()) + "tausend";
        v %= 1000;
    }
    if (v >= 100) {
        out += below_thousand(v / 100) + "hundert";
        v %= 100;
    }
    if (v > 20 && v % 10 != 0) {
        out += number_word(v % 10) + "und";
        v -= v % 10;
    }
    // With no rest below a hundred the last word takes "ste": 100 gives "einhundertste" and 1000
    // "tausendste".
    return out + (v == 0 ? "ste" : ordinal_word(v));
}

std::optional<std::string> VV::ordinal(const std::string& text) const {
    if (!ordlst.loaded) return std::nullopt;
    std::string body = text;
    // One trailing dot, the ordinal's mark, is dropped before is_grouped turns "1.000" into
    // "1000".
    if (!body.empty() && body.back() == '.') body.pop_back();
    if (is_grouped(body, 0, body.size())) body = without_dots(body);
    size_t digits = 0;
    while (digits < body.size() && is_digit(body[digits])) ++digits;
    const long long value = magnitude(body);
    // From kWordLimit on only the leading digits are spelled.
    std::string out = value < kWordLimit ? ordinal_words(value) : spelled(body.substr(0, digits));
    // The check is on the reading's length; the count logged is of digits.
    if (out.size() > kOrdinalLimit) {
        log_printf("Ordinal number too long (%zu digits)\n", digits);
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> VV::decimal(const std::string& text) const {
    if (!numlst.loaded) return std::nullopt;
    std::string out;
    size_t pos = 0;
    size_t comma = text.find(',');
    // Each separator joins the reading before it to the reading of the rest
    // of the text, so no digits are lost ("12:30,5", "3,5").
    for (;;) {
        // The comma is searched again once pos has passed it, so each piece sees its own next
        // comma.
        if (comma != std::string::npos && comma < pos) comma = text.find(',', pos);
        const size_t head_end = comma == std::string::npos ? text.size() : comma;
        if (is_grouped(text, pos, head_end)) {
            // A grouped quantity reads as one number with the final "s": "25.000" gives
            // large_number(25000).
            out += large_number(magnitude(without_dots(text.substr(pos, head_end - pos))), true);
            if (comma == std::string::npos) return out;
            out += " Komma ";
            pos = comma + 1;
            continue;
        }
        size_t cut = comma;
        const char* joint = " Komma ";
        // The first dot before the comma cuts earlier, and a colon before that cut earlier still:
        // "12:30,5" reads "12" with "Doppelpunkt", "30" with "Komma", then "5".
        for (size_t k = pos; k < head_end; ++k)
            if (text[k] == '.') {
                cut = k, joint = " Punkt ";
                break;
            }
        const size_t colon_end = cut == std::string::npos ? text.size() : cut;
        for (size_t k = pos; k < colon_end; ++k)
            if (text[k] == ':') {
                cut = k, joint = " Doppelpunkt ";
                break;
            }
        // Each piece goes through cardinal in mode 0, so "3,05" reads its "05" digit by digit, and
        // a piece above 10000 is spelled.
        if (cut == std::string::npos) return out + cardinal(text.substr(pos), 0);
        out += cardinal(text.substr(pos, cut - pos), 0) + joint;
        pos = cut + 1;
    }
}
