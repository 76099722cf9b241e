// TLexem: one token of the normalised text with its orthography, phoneme
// transcription, lemma, word classes and token type; and its text forms.
#pragma once

#include "wrdclass.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

enum TLexemType : int32_t {
    comma = 0,
    fullstop,
    colon,
    semicolon,
    exclamation,
    question,
    hyphen,
    wordform,
    command,
    marker,  // the spoken name of a punctuation mark, such as "Komma##"
    empty,   // also a word form that could not be transcribed
};

// Vowel phoneme symbols; a joined right part that begins with one of them
// gets a glottal stop.
extern const char* const vowel_phonemes;

// A lexeme's word classes: a few held in place, so that making or copying a
// lexeme (thousands per decomposed word) allocates nothing for them; more
// than that go to the heap.
class WordClassList {
public:
    WordClassList() = default;
    WordClassList(size_t count, TWordClass c) { assign(count, c); }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const TWordClass* data() const { return count <= kInline ? inline_classes : more.data(); }
    const TWordClass* begin() const { return data(); }
    const TWordClass* end() const { return data() + count; }
    TWordClass operator[](size_t i) const { return data()[i]; }

    void assign(size_t n, TWordClass c) {
        TWordClass* out = room(n);
        for (size_t i = 0; i < n; ++i) out[i] = c;
    }
    void assign(const TWordClass* first, const TWordClass* last) {
        const size_t n = static_cast<size_t>(last - first);
        TWordClass* out = room(n);
        for (size_t i = 0; i < n; ++i) out[i] = first[i];
    }

private:
    static constexpr size_t kInline = 6;
    TWordClass* room(size_t n) {
        count = n;
        if (n <= kInline) {
            more.clear();
            return inline_classes;
        }
        more.resize(n);
        return more.data();
    }
    TWordClass inline_classes[kInline] = {};
    size_t count = 0;
    std::vector<TWordClass> more;
};

// Longest token fread_lexem takes; a longer one is skipped with a log line.
constexpr size_t kMaxTokenLength = 1023;

class TLexem {
public:
    TLexem();
    explicit TLexem(const std::string& text);
    TLexem(const TLexem& other);
    // A moved lexeme is classified afresh, as a copied one is; the one moved
    // from is only to be assigned or destroyed.
    TLexem(TLexem&& other) noexcept;
    virtual ~TLexem();

    void Copy(const TLexem& other);
    TLexem& operator=(const TLexem& other);
    TLexem& operator=(TLexem&& other) noexcept;
    // Joins a compound's right part (a word form) onto this lexeme.
    TLexem& operator+=(const TLexem& right);

    TLexemType Type() const { return type; }
    int16_t WordClassCount() const { return static_cast<int16_t>(word_classes.size()); }
    const TWordClass* WordClasses() const { return word_classes.data(); }

    const std::string& Chars() const { return chars; }
    const std::string& Transcription() const { return transcription; }
    const std::string& Lemma() const { return lemma; }
    const std::string& Annotation() const { return annotation; }

    // The character at pos; 0 at (and beyond) the end.
    char CharAt(size_t pos) const { return pos < chars.size() ? chars[pos] : '\0'; }
    char TranscriptionAt(size_t pos) const { return pos < transcription.size() ? transcription[pos] : '\0'; }
    char LemmaAt(size_t pos) const { return pos < lemma.size() ? lemma[pos] : '\0'; }
    std::string SubChars(size_t pos, size_t len) const;
    std::string SubTranscription(size_t pos, size_t len) const;
    std::string SubLemma(size_t pos, size_t len) const;

    void SetChars(const std::string& text);
    void SetChars(size_t n, const std::string& text);  // replaces chars from n to its end
    void SetChars(size_t n, char c);
    void SetTranscription(const std::string& text);
    void SetTranscription(size_t n, const std::string& text);
    void SetLemma(const std::string& text) { lemma = text; }
    void SetWordClass(TWordClass wcl);
    void SetWordClasses(int16_t count, const TWordClass* classes);
    // Only the lexicon front end overrides the classification (a word form
    // that no strategy transcribes becomes empty).
    void SetType(TLexemType t) { type = t; }

    void Classify();
    bool HasWordClass(TWordClass wcl) const;
    bool BeginsWithOneOf(const std::string& set) const;
    bool ConsistsOf(const std::string& set) const;
    bool HasPronounceableOnset() const;
    // The ending is given backwards, as the inflection rules keep it.
    bool EndsWith(const std::string& reversed_ending) const {
        if (reversed_ending.size() >= chars.size()) return false;
        const char* last = chars.data() + chars.size() - 1;
        for (size_t i = 0; i < reversed_ending.size(); ++i)
            if (last[-static_cast<std::ptrdiff_t>(i)] != reversed_ending[i]) return false;
        return true;
    }
    bool EmailToUmlaut();
    int SetUmlaut(int email);
    void SetUmlautPhon();

private:
    std::string chars;
    std::string transcription;
    std::string lemma;
    WordClassList word_classes;
    TLexemType type = empty;
    std::string annotation;
};

// The letter changes of TLexem::EmailToUmlaut ("ae", "oe", "ue" to umlauts;
// true when one changed) and of the second step of TLexem::SetUmlaut (the
// last umlaut before the final letter loses its dots; 1 when there was one).
bool respell_umlauts(std::string& letters);
int drop_last_umlaut(std::string& letters);

// The umlauts and, at the same place, the vowels they are made from.
inline constexpr char kUmlauts[] = "\xE4\xF6\xFC\xC4\xD6\xDC";
inline constexpr char kUmlautBases[] = "aouAOU";

// Where c stands in kUmlauts, or -1.
inline int umlaut_index(char c) {
    for (int i = 0; i < 6; ++i)
        if (kUmlauts[i] == c) return i;
    return -1;
}

// Where c stands in kUmlautBases, or -1: the vowel of a spelled-out umlaut
// ("ae", "oe", "ue").
inline int umlaut_base_index(char c) {
    for (int i = 0; i < 6; ++i)
        if (kUmlautBases[i] == c) return i;
    return -1;
}

TLexem operator+(const TLexem& left, const TLexem& right);
bool operator==(const TLexem& a, const TLexem& b);

// Reads the next whitespace-delimited token; at the end of the stream the
// lexeme becomes empty.
void fread_lexem(FILE* stream, TLexem& lexem);
// The lexeme line "%s %s X LEX%s (%s) [%s]\n" for word forms and markers,
// the orthography alone for the rest; flushes. No stream: nothing happens.
void fwrite_lexem(FILE* stream, const TLexem& lexem);
// The line a lexeme hands to the word module.
std::string word_module_line(const TLexem& lexem);
// Stores the word-module line of the lexeme in entry n-1 (n from 1).
void put_lexem(std::vector<std::string>& lines, int n, const TLexem& lexem);

std::istream& operator>>(std::istream& in, TLexem& lexem);
std::ostream& operator<<(std::ostream& out, const TLexem& lexem);
