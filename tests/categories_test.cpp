/*
 * Checks the German wording that the text front end gives numbers, dates, times, money, phone
 * numbers, addresses and signs. Tokens of the form name(argument)rest go through expand_category,
 * while number_to_words, ordinal_to_words, year_to_words and the spelling helpers are called
 * directly. Expected strings are compared whole, so doubled and trailing blanks are part of what
 * is checked.
 */
#include "categories.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of a table: the token and its exact expansion.
struct Case {
    const char* token;
    const char* expected;
};

void expect_expansions(const Case* begin, const Case* end) {
    // Each failure names the token that produced it.
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(expand_category(c->token), c->expected) << c->token;
}

#define EXPECT_TABLE(table) expect_expansions(std::begin(table), std::end(table))

TEST(NumberWords, CardinalsYearsAndOrdinals) {
    struct {
        const char* digits;
        const char* cardinal;
        const char* ordinal;
    } cases[] = {
        {"1", "eins", "erste"},
        {"3", "drei", "dritte"},
        {"7", "sieben", "siebte"},
        {"8", "acht", "achte"},
        {"13", "dreizehn", "dreizehnte"},
        {"20", "zwanzig", "zwanzigste"},
        {"21", "einundzwanzig", "einundzwanzigste"},
        {"28", "achtundzwanzig", "achtundzwanzigste"},
        {"100", "einhundert ", "einhundertste"},
        {"101", "einhundert eins", "einhundert erste"},
        {"108", "einhundert acht", "einhundert achte"},
        {"1000", "eintausend ", "eintausendste"},
        {"1234", "eintausend zweihundert vierunddrei\xDF" "ig", "eintausend zweihundert vierunddrei\xDF" "igste"},
        {"101000", "einhundert eintausend ", "einhundert eintausendste"},
        {"007", "sieben", "siebte"},
        {"0", "Null ", "Nullte"},
        {"1000000", "Eins Null Null Null Null Null Null ", "Eins Null Null Null Null Null Nullte"},
    };
    // 101000 still reads as words, while 1000000, one digit longer, is spelled digit by digit;
    // leading zeros, as in 007, are dropped.
    for (const auto& c : cases) {
        EXPECT_EQ(number_to_words(c.digits), c.cardinal) << c.digits;
        EXPECT_EQ(ordinal_to_words(c.digits), c.ordinal) << c.digits;
    }
    struct {
        const char* digits;
        const char* year;
    } years[] = {
        {"1999", "neunzehnhundertneunundneunzig"}, {"1905", "neunzehnhundertf\xFCnf"},
        {"1900", "neunzehnhundert"},               {"19", "neunzehnhundert"},
        {"2005", "zweitausend f\xFCnf"},           {"1066", "eintausend sechsundsechzig"},
        {"00", "zweitausend"},                     {"99", "neunundneunzig"},
        {"123", "einhundert dreiundzwanzig"},      {"1", "eins"},
    };
    // Years of the 1900s join into one word, while 2005 and 1066 read as cardinals with blanks;
    // the two digits 19 and 00 become a century, but 99 stays a plain number.
    for (const auto& y : years) EXPECT_EQ(year_to_words(y.digits), y.year) << y.digits;
}

TEST(NumberWords, HugeAndOddDigitStringsStayDefined) {
    // A run far past any number word must still come back, spelled digit by digit at 5 bytes per
    // digit.
    std::string digits(10000, '9');
    std::string spelled = number_to_words(digits);
    EXPECT_EQ(spelled.size(), 10000u * 5);  // "Neun " each
    EXPECT_EQ(number_to_words(""), "");
    EXPECT_EQ(number_to_words("-5"), "minus f\xFCnf");
    EXPECT_EQ(year_to_words(digits).substr(0, 5), "Neun ");
    // The slash is dropped, so six digits give six spelled digits.
    EXPECT_EQ(spell_digits("0711/12"), "Null Sieben Eins Eins Eins Zwei ");
}

TEST(CategoryExpansion, Numbers) {
    // numeral reads as words yet falls back to digits for 1000000, and an ordinal's own point, as
    // in 8., is dropped; an empty version part and the blank after Null give doubled blanks.
    const Case cases[] = {
        {"single_numbers(42)", "Vier Zwei "},
        {"numeral(1000000)", "Eins Null Null Null Null Null Null "},
        {"numeral(21)", "einundzwanzig"},
        {"countnumber(1)", "erstens"},
        {"ordinal_fem(8)", "achte"},
        {"ordinal_fem(8.)", "achte"},
        {"ordinal_neutr(3)", "drittes"},
        {"ordinal_dativ(3)", "dritten"},
        {"version(2.0.1)", "zwei Punkt Null  Punkt eins"},
        {"version(2..1)", "zwei Punkt  Punkt eins"},
        {"real_number(3,14)", "drei Komma Eins Vier "},
        {"real_number_with_point(3.5)", "drei Punkt F\xFCnf "},
        {"colon_numbers(3:1)", "drei Doppelpunkt eins"},
        {"numeral_before_point(12.)", "zw\xF6lf . "},
        {"real_number_before_point(3,5!)", "drei Komma F\xFCnf  ! "},
        {"colon_numbers_before_point(2:0,)", "zwei Doppelpunkt Null  , "},
        {"number_mixture(A4)", "A vier "},
        {"number_mixture(B27x)", "B siebenundzwanzig x "},
    };
    EXPECT_TABLE(cases);
}

TEST(CategoryExpansion, Dates) {
    // full_date gives ordinals and the flex variants their -n forms; the year 00 reads as
    // zweitausend, and the before_point names put the closing sign last, set off by blanks.
    const Case cases[] = {
        {"full_date(24.12.1999)", "vierundzwanzigste zw\xF6lfte neunzehnhundertneunundneunzig"},
        {"full_date(1.1.00)", "erste erste zweitausend"},
        {"full_date_flex(24.12.1999)", "vierundzwanzigsten zw\xF6lften neunzehnhundertneunundneunzig"},
        {"short_date(8.3.)", "achte dritte"},
        {"short_date_flex(1.5.)", "ersten f\xFCnften"},
        {"full_date_before_point(1.8.2005.)", "erste achte zweitausend f\xFCnf . "},
        {"full_date_flex_before_point(3.10.1990?)", "dritten zehnten neunzehnhundertneunzig ? "},
        {"short_date_before_point(7.7..)", "siebte siebte . "},
        {"short_date_flex_before_point(7.7.!)", "siebten siebten ! "},
    };
    EXPECT_TABLE(cases);
}

TEST(CategoryExpansion, Times) {
    // A full hour ends after Uhr with a blank and no minutes, the hour 1 reads as ein, and the
    // minutes 05 read as a plain number.
    const Case cases[] = {
        {"time(12:00)", "zw\xF6lf Uhr "},
        {"time(12:05)", "zw\xF6lf Uhr f\xFCnf"},
        {"time(12:30)", "zw\xF6lf Uhr drei\xDF" "ig"},
        {"time(1:30)", "ein Uhr drei\xDF" "ig"},
        {"time(1:00)", "ein Uhr "},
        {"time(21:01)", "einundzwanzig Uhr eins"},
        {"time_before_Uhr(9.15)", "neun Uhr f\xFCnfzehn"},
        {"time(12:30.)", "zw\xF6lf Uhr drei\xDF" "ig . "},
    };
    EXPECT_TABLE(cases);
}

TEST(CategoryExpansion, Money) {
    // money_post reads the cents as a number and a single digit as tens, so 3,5 gives 50 cents,
    // and 00 leaves nothing after Euro; money_pre reads 50 as a number but 05 digit by digit.
    const Case cases[] = {
        {"money_post(3,50)", "drei Euro f\xFCnfzig"},
        {"money_post(3,05)", "drei Euro f\xFCnf"},
        {"money_post(1,00)", "ein Euro "},
        {"money_post(3,5)", "drei Euro f\xFCnfzig"},
        {"money_pre(3,05)", "drei Komma Null F\xFCnf "},
        {"money_pre(3,50)", "drei Komma f\xFCnfzig"},
        {"money_no_change(3,-)", "drei"},
    };
    EXPECT_TABLE(cases);
}

TEST(CategoryExpansion, Phone) {
    // The slash in a number becomes a comma pause, and a leading + reads as two zeros after
    // Landesvorwahl.
    const Case cases[] = {
        {"phone_number(0711/1234)", "Null Sieben Eins Eins  , Eins Zwei Drei Vier "},
        {"phone_number_prefix(089)", "Null Acht Neun "},
        {"international_phone_prefix(+49)", "Landesvorwahl : Null Null Vier Neun "},
    };
    EXPECT_TABLE(cases);
}

TEST(CategoryExpansion, EmailAndWeb) {
    // Every @ becomes a word and each dot a comma-framed Punkt, de is spelled as letters and com
    // written as it sounds; in an http address the scheme is spelled letter by letter and the path
    // after the host stays as written.
    const Case cases[] = {
        {"email(a.b@beispiel.de)", "a , Punkt , b \xC4tt beispiel , Punkt , D E "},
        {"email(info@x.com.)", "info \xC4tt x , Punkt , komm . "},
        {"email(a@b@c.de)", "a \xC4tt b \xC4tt c , Punkt , D E "},
        {"computer_address(x.com)", "x , Punkt , komm"},
        {"http_address(www.x.de/)", "www , Punkt , x , Punkt , D E "},
        {"http_address(http://www.x.de/pfad)", "h t t p   ,  /www , Punkt , x , Punkt , D E /pfad"},
        // Without "//" after the scheme nothing of the address is lost.
        {"http_address(mailto:ab@x.de)", "m a i l t o   ,  ab \xC4tt x , Punkt , D E "},
    };
    EXPECT_TABLE(cases);
    // Capitals get a marker word before the letter and symbols get their names; domain_to_words
    // spells a DE that ends at a slash, while dex stays a word.
    EXPECT_EQ(spell_characters("A-b/_~@1"),
              "gro\xDF A Bindestrich , b Schr\xE4gstrich , Unterstrich , Tilde,  \xC4tt , Eins  ");
    EXPECT_EQ(domain_to_words("DE/x"), "D E /x");
    EXPECT_EQ(domain_to_words("dex"), "dex");
}

TEST(CategoryExpansion, Streets) {
    // The abbreviation str. is written out and a house number follows after one blank; a street
    // name without it is unchanged.
    const Case cases[] = {
        {"street(Hauptstr.5)", "Hauptstra\xDF" "e 5"},
        {"street(Hauptstr.)", "Hauptstra\xDF" "e"},
        {"street(Hauptstr.7a,)", "Hauptstra\xDF" "e 7a,"},
        {"street(Hauptweg)", "Hauptweg"},
    };
    EXPECT_TABLE(cases);
}

TEST(CategoryExpansion, ArithmeticAndSigns) {
    // Digits and operators become words and other letters vanish, so 0+x= leaves empty words;
    // single signs map to fixed words, # and junk to nothing, and a unit stays as written.
    const Case cases[] = {
        {"arithmetic(3+4=7)", "drei plus vier ist gleich sieben"},
        {"arithmetic(9-1=8)", "neun minus eins ist gleich acht"},
        {"arithmetic(6*7=42.)", "sechs mal sieben ist gleich zweiundvierzig . "},
        {"arithmetic(8/2=4)", "acht geteilt durch zwei ist gleich vier"},
        {"arithmetic(0+x=)", "Null  plus  ist gleich "},
        {"bracket(()", "Klammer auf ,"},
        {"bracket())", "Klammer zu ,"},
        {"at(@)", "Klammeraffe"},
        {"dollar($)", "Dollar"},
        {"ando(&)", "und"},
        {"percent(%)", "Prozent"},
        {"sign(#)", ""},
        {"plus(+)", "plus"},
        {"minus(-)", "strich"},
        {"divide(/)", "Schr\xE4gstrich"},
        {"equals(=)", "ist gleich"},
        {"junk(xyz)", ""},
        {"unit(km)", "km"},
        {"word_before_point(Haus.)", "Haus . "},
    };
    EXPECT_TABLE(cases);
}

TEST(CategoryExpansion, SplitRestAndUnknownNames) {
    // Text after the closing parenthesis is joined straight on, while an unknown or wrongly cased
    // name or a token without both parentheses in order comes back unchanged.
    const Case cases[] = {
        {"numeral(12)rest", "zw\xF6lfrest"},
        {"foo(12)", "foo(12)"},
        {"numeral12)", "numeral12)"},
        {"numeral(12", "numeral(12"},
        {")numeral(", ")numeral("},
        {"Numeral(12)", "Numeral(12)"},
        // Names written with trailing blanks or a CR still count.
        {"numeral \r(12)", "zw\xF6lf"},
        {"", ""},
    };
    EXPECT_TABLE(cases);
}

}  // namespace
