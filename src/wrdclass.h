// TWordClass: the word classes of the lexicon, the inflection rules and the
// lexeme lines, written as three-letter tags joined by ':'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum TWordClass : int32_t {
    NOM = 0, NAM, QPV, QAN, QPN, QAV, VRB, VEM, VEH, VES,
    VEW, ART, PRO, PPR, ADD, SBJ, KNJ, VKN, KKN, TME,
    NEG, NUM, RFW, MOD, INJ, KMP,
    WCL_COUNT = 26,  // number of real classes
    WCL_ANY = 27,    // matches every class; the class of a new lexeme
    WCL_ERROR = 28,  // an unknown tag read from a file
};

// The tag of one class; 26 to 28 give their bracketed names.
std::string wcl2str(TWordClass wcl);
// The tags of count classes joined by ':'; count must not be 0.
std::string wcl2str(int16_t count, const TWordClass* classes);
// The same, added to the end of out (a line is made for every token).
void append_wcl2str(std::string& out, int16_t count, const TWordClass* classes);
// The class of a tag: the 26 tags, "<NULL>" gives 27, every other text
// ("<Unbekannt>" and "<Fehler>" included) 28.
TWordClass str2wcl(std::string_view tag);

// The numbering of the word classes the prosody models (duration networks,
// prominence tree) were trained with; the reflexive counts as a verb.
// The number of a class the models do not know (that of proper names).
constexpr int kProsodyUnknownClass = 5;
int word_class_code(TWordClass wcl);
// The same for an exact three-letter tag of "{WordClass:".
int word_class_code(const char* tag);
