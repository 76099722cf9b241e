#include "lexicon.h"

TLexicon::TLexicon(const char*) {}
TLexicon::~TLexicon() = default;
