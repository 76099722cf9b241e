#include "lexicon.h"

#include "ptrax.h"

TLexicon::TLexicon(const char*) {}
TLexicon::~TLexicon() = default;

void TLexicon::transcribe(TLexem&, int flag) { email = flag; }
