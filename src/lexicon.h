// TLexicon: the lexicon front end. Gives every word form its transcription,
// lemma and word classes from the first strategy that succeeds: whole-word
// lookup, inflection, compound decomposition, spelling, letter-to-sound rules.
#pragma once

#include <cstdint>
#include <memory>

class TLexem;
class PTRA;

class TLexicon {
public:
    explicit TLexicon(const char* data_path);
    virtual ~TLexicon();
    TLexicon(const TLexicon&) = delete;
    TLexicon& operator=(const TLexicon&) = delete;

    // Transcribes the lexeme in place (word forms and markers; other types
    // pass unchanged). The driver passes email = 1.
    void transcribe(TLexem& lexem, int email);

    const PTRA* Rules() const { return ptra.get(); }

    int32_t lookup_flag = 0;
    int32_t email = 0;

private:
    std::unique_ptr<PTRA> ptra;
};
