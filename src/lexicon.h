// TLexicon: the lexicon front end, which transcribes every lexeme.
#pragma once

class TLexicon {
public:
    explicit TLexicon(const char* data_path);
    ~TLexicon();
    TLexicon(const TLexicon&) = delete;
    TLexicon& operator=(const TLexicon&) = delete;
};
