/*
 * Loads a lexicon file into memory and looks words up in it by a folded search key. The
 * constructor reads the whole file and refuses it when it holds a NUL or when more than half its
 * records are damaged, dropping the damaged ones otherwise. It then records where each line
 * starts, builds every record's key in one buffer, checks that the keys are sorted, and builds a
 * hash index and a one-bit-per-key filter over them. Lexsearch and Find fold the asked word with
 * the same table, try the filter and index (or a binary search when there is no index), then
 * prefer the record matching as written or in upper case. operator[] parses a record's fields on
 * demand into a small cache of reused records.
 */
#include "newtable.h"

#include "byte_table.h"
#include "diag.h"
#include "invariant.h"
#include "letters.h"
#include "phonemes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <limits>
#include <string>
#include <string_view>

namespace {

// Each byte accepted here folds to two key characters: its base letter followed by 'E' under
// by_key, or 'e' under expand alone.
bool is_umlaut(unsigned char c) {
    return c == 0xC4 || c == 0xD6 || c == 0xDC || c == 0xE4 || c == 0xF6 || c == 0xFC;
}

// The one or two key characters of c in a CompareLine mode; returns how many.
inline int fold(unsigned char c, int mode, unsigned char out[2]) {
    switch (mode) {
    case Newtable::by_key:
        out[0] = to_upper_accented(strip_accent(c));
        if (is_umlaut(c)) {
            out[1] = 'E';
            return 2;
        }
        if (c == 0xDF) {
            out[1] = 'S';
            return 2;
        }
        return 1;
    case Newtable::by_upper: out[0] = to_upper_accented(c); return 1;
    default: out[0] = c; return 1;
    }
}

// fold() for every byte and the two comparing modes, built once, so the
// binary search folds a stored word by table look-up.
struct FoldTable {
    // Indexed [mode][byte][key character], with count holding 1 or 2; the loop from by_key to
    // by_upper and the first dimension of 2 require these two modes to be 0 and 1.
    unsigned char chars[2][256][2];
    unsigned char count[2][256];
    FoldTable() {
        for (int mode = Newtable::by_key; mode <= Newtable::by_upper; ++mode)
            for (int c = 0; c < 256; ++c)
                count[mode][c] = static_cast<unsigned char>(fold(static_cast<unsigned char>(c), mode, chars[mode][c]));
    }
};

// Built on first use and shared by make_search_key, the constructor's key building, CompareLine,
// and the key_chars and key_count members that point into it.
const FoldTable& fold_table() {
    static const FoldTable table;
    return table;
}

// Only the upper-casing modes go through the fold table; -1 sends make_search_key to its own loop,
// which keeps lower case for expand alone and copies the bytes when neither flag is set.
int mode_of(bool upper, bool expand) {
    if (upper && expand) return Newtable::by_key;
    if (upper) return Newtable::by_upper;
    return -1;  // expand alone: lower-case spelled-out form
}

// NUL, TAB, LF, CR and blank, one flag per byte.
struct Separators {
    bool is[256];
    // Constexpr, so the flags are fixed at compile time; every byte not listed stays false.
    constexpr Separators() : is() {
        for (const unsigned char c : {'\0', '\t', '\n', '\r', ' '}) is[c] = true;
    }
};
constexpr Separators kSeparators;

inline bool is_separator(char c) { return kSeparators.is[static_cast<unsigned char>(c)]; }

}  // namespace

// Writes into destination, reusing its storage. Example: with upper and expand, a three-byte word
// holding one is_umlaut byte gets a four-byte key; the first resize leaves room for the worst case
// of two per byte and the second trims to the characters written.
void make_search_key(const std::string& source, std::string& destination, bool upper, bool expand) {
    const int mode = mode_of(upper, expand);
    if (mode >= 0) {
        // At most two key characters per letter: room once, then the table.
        const FoldTable& table = fold_table();
        destination.resize(2 * source.size());
        const unsigned char* in = reinterpret_cast<const unsigned char*>(source.data());
        const unsigned char* const end = in + source.size();
        unsigned char* const start = reinterpret_cast<unsigned char*>(&destination[0]);
        unsigned char* out = start;
        for (; in != end; ++in) {
            const unsigned char* k = table.chars[mode][*in];
            *out++ = k[0];
            if (table.count[mode][*in] == 2) *out++ = k[1];
        }
        destination.resize(static_cast<size_t>(out - start));
        return;
    }
    // Lower-case path: with expand, accents are stripped and the two-character bytes get 'e' or
    // 's'; without it, the bytes are copied unchanged.
    destination.clear();
    destination.reserve(source.size() + 4);
    for (unsigned char c : source) {
        if (expand) {
            destination += static_cast<char>(strip_accent(c));
            if (is_umlaut(c)) destination += 'e';
            else if (c == 0xDF) destination += 's';
        } else {
            destination += static_cast<char>(c);
        }
    }
}

std::string make_search_key(const std::string& source, bool upper, bool expand) {
    std::string key;
    make_search_key(source, key, upper, expand);
    return key;
}

// WCL_ANY matches on either side: a query for any class accepts every record, and a record whose
// only class is WCL_ANY accepts every query; otherwise one of the record's classes must equal wcl.
bool Newtable::TRecord::HasWordClass(TWordClass wcl) const {
    if (wcl == WCL_ANY) return true;
    if (word_classes.size() == 1 && word_classes[0] == WCL_ANY) return true;
    for (TWordClass c : word_classes)
        if (c == wcl) return true;
    return false;
}

// The key is built by_key (upper and expand), the same folding the loaded keys use, so it compares
// equal to the stored key of the same word.
void Newtable::TRecord::FromLine(const char* line, size_t length) {
    FieldsFromLine(line, length);
    make_search_key(word, key, true, true);
}

// Fields are split by runs of any separator, with leading ones skipped; a missing field comes out
// empty, and anything after the third field is ignored.
void Newtable::TRecord::FieldsFromLine(const char* line, size_t length) {
    size_t p = 0;
    auto skip = [&] {
        while (p < length && is_separator(line[p])) ++p;
    };
    // The fields are assigned in place: the record is reused for every fetch.
    auto field = [&] {
        size_t start = p;
        while (p < length && !is_separator(line[p])) ++p;
        return std::string_view(line + start, p - start);
    };
    skip();
    word.assign(field());
    skip();
    const std::string_view classes = field();
    skip();
    transcription.assign(field());
    word_classes.clear();
    // Splits the class field at each ':': "A:B" gives two classes, and an empty field still gives
    // one entry. At the last piece colon is npos, so substr takes the rest.
    for (size_t start = 0;;) {
        const size_t colon = classes.find(':', start);
        word_classes.push_back(str2wcl(classes.substr(start, colon - start)));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
}

Newtable::Newtable(const std::string& directory, const std::string& name)
    : key_chars(fold_table().chars[by_key]), key_count(fold_table().count[by_key]) {
    const std::string path = directory + name + ".sce";
    auto missing = [&] {
        // A missing "morvalen" lexicon is not logged as an error; every other failure of this
        // constructor is.
        if (name != "morvalen") log_printf("ERROR: Cannot open lexikon %s\n", path.c_str());
        log_flush();
    };
    if (path.size() > kLexiconPathLimit) {
        missing();
        return;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        missing();
        return;
    }
    long length = file_length(f);
    // Refuses lengths that would not fit the int32_t size once the line feed that may be appended
    // is added.
    if (length < 0 || length > std::numeric_limits<int32_t>::max() - 2) {
        std::fclose(f);
        missing();
        return;
    }
    text.resize(static_cast<size_t>(length));
    size_t got = length > 0 ? std::fread(&text[0], 1, text.size(), f) : 0;
    std::fclose(f);
    if (got != text.size()) {
        text.clear();
        missing();
        return;
    }
    // Runs before any check, so the record checks, line starts and keys all see the substituted
    // text.
    lexicon_substitute(text);
    size = static_cast<int32_t>(length);
    // A last line without its line feed is still a record.
    if (!text.empty() && text.back() != '\n') text += '\n';
    // Leaves an empty table: size -1 makes Lexsearch and Find return -1, and with the key arrays
    // cleared and the constructor returning, no index is built.
    auto refuse = [&](const std::string& why) {
        damage = why;
        // The lexicon front end says it on standard error, as for a missing file.
        log_printf("ERROR: lexicon %s refused: %s\n", path.c_str(), why.c_str());
        text.clear();
        keys.clear();
        line_start.clear();
        key_start.clear();
        size = -1;
        wordcount = -1;
    };
    // No search can pass a NUL: the file is no text.
    if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
        const char* at = static_cast<const char*>(nul);
        // The reported line is 1-based: one plus the count of line feeds before the NUL.
        refuse("line " + std::to_string(1 + std::count(static_cast<const char*>(text.data()), at, '\n')) + " holds a NUL byte");
        return;
    }
    // This may rewrite text, so it must run before line starts and keys are taken from it.
    if (!drop_damaged_records(path)) {
        refuse("most records damaged");
        return;
    }

    // line_start holds each line's first offset plus one entry at text.size() after the final line
    // feed, so wordcount is the number of records plus one. Example: "a\tX\tb\nc\tY\td\n" gives
    // {0, 6, 12} and a wordcount of 3 for two records.
    line_start.reserve(text.size() / 24 + 2);
    line_start.push_back(0);
    for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p)));) {
        ++p;
        line_start.push_back(static_cast<int32_t>(p - text.data()));
    }
    wordcount = static_cast<int32_t>(line_start.size());

    const FoldTable& table = fold_table();
    keys.reserve(text.size() / 2);
    key_start.reserve(line_start.size() + 1);
    // key_start[i] is where record i's key begins in keys, and the entry pushed after the loop
    // closes the last one, so key i is keys[key_start[i], key_start[i+1]). The line start at the
    // text's end reads the c_str terminator and gets an empty key.
    for (int32_t start : line_start) {
        key_start.push_back(static_cast<int32_t>(keys.size()));
        for (const unsigned char* w = reinterpret_cast<const unsigned char*>(text.c_str()) + start;
             *w != '\t' && *w != '\n' && *w != '\0'; ++w)
            for (int j = 0; j < table.count[by_key][*w]; ++j) keys.push_back(static_cast<char>(table.chars[by_key][*w][j]));
    }
    key_start.push_back(static_cast<int32_t>(keys.size()));
    // Must pass before build_key_index, which relies on equal keys standing together.
    const std::string order = check_order();
    if (!order.empty()) {
        refuse(order);
        return;
    }
    build_key_index();
    log_printf("LEXICON loaded, %ld bytes, %ld words\n", static_cast<long>(size), static_cast<long>(wordcount));
    log_flush();
}

namespace {

// The characters of the phoneme symbols, stress and syllable marks, one
// flag per byte.
const bool* transcription_chars() {
    // Built once, from phoneme_symbols plus the stress and syllable marks in the string below;
    // record_fault checks each transcription byte against it.
    static const struct Set {
        bool member[256] = {};
        Set() {
            for (const Phoneme& ph : phoneme_symbols)
                for (const char* p = ph.symbol; *p; ++p) member[static_cast<unsigned char>(*p)] = true;
            for (const char* p = "',|-~^"; *p; ++p) member[static_cast<unsigned char>(*p)] = true;
        }
    } set;
    return set.member;
}

// The length of word's by_key key without building it: each byte adds its fold count, 1 or 2.
size_t key_length(std::string_view word) {
    const unsigned char* count = fold_table().count[Newtable::by_key];
    size_t n = 0;
    for (unsigned char c : word) n += count[c];
    return n;
}

}  // namespace

namespace {

// What is wrong with one record, or null: a word followed by a TAB, its
// classes, separators and a transcription of phoneme symbols (anything
// after that is a comment). Unknown class tags are no fault: they read as
// class 28.
const char* record_fault(std::string_view line) {
    // The checks follow the field order, and the first fault found is returned.
    if (line.size() > kLexiconLineLimit) return "longer than 1022 characters";
    size_t p = 0;
    while (p < line.size() && !is_separator(line[p])) ++p;
    // The word must be non-empty, must not fill the line, and must end in a TAB rather than
    // another separator.
    if (p == 0 || p == line.size() || line[p] != '\t') return "not a word and a TAB";
    // A key has at most two characters per letter: only a long word can
    // have a key over the limit.
    if (p > kLexiconWordLimit || (2 * p > kLexiconWordLimit && key_length(line.substr(0, p)) > kLexiconWordLimit))
        return "word longer than 255 characters";
    const size_t classes = ++p;
    while (p < line.size() && !is_separator(line[p])) ++p;
    // The class field must be non-empty; the transcription may follow any run of separators.
    if (p == classes) return "no word classes";
    while (p < line.size() && is_separator(line[p])) ++p;
    const size_t transcription = p;
    const bool* phoneme_char = transcription_chars();
    // Only the transcription's first separator-free run is checked, so text after it is not
    // examined.
    for (; p < line.size() && !is_separator(line[p]); ++p)
        if (!phoneme_char[static_cast<unsigned char>(line[p])]) return "transcription with a character of no phoneme";
    if (p == transcription) return "no transcription";
    return nullptr;
}

}  // namespace

// text is copied only once a fault appears: kept gathers the good stretches between damaged lines
// and then the tail. On false, when more than half the records are damaged, text is left as it
// was; 6 of 10 refuses, 5 of 10 keeps. skipped holds the damaged count either way.
bool Newtable::drop_damaged_records(const std::string& path) {
    constexpr int kShown = 5;  // on standard error; the log gets every one
    std::string kept;
    size_t records = 0, damaged = 0, kept_from = 0, start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        ++records;
        const char* fault = record_fault(std::string_view(text).substr(start, end - start));
        if (!fault) continue;
        ++damaged;
        // records is the 1-based line number in the text as read.
        log_printf("Lexicon %s line %zu: %s, skipped\n", path.c_str(), records, fault);
        if (damaged <= kShown) user_message("Lexicon %s line %zu: %s, skipped\n", path.c_str(), records, fault);
        kept.append(text, kept_from, start - kept_from);
        kept_from = end + 1;
    }
    skipped = static_cast<int>(damaged);
    if (damaged == 0) return true;
    if (damaged > kShown) user_message("Lexicon %s: %zu damaged lines skipped\n", path.c_str(), damaged);
    if (2 * damaged > records) return false;
    kept.append(text, kept_from, std::string::npos);
    text.swap(kept);
    return true;
}

// The binary search needs the records in the order of their search keys.
std::string Newtable::check_order() const {
    // Equal neighbours pass; only an earlier key strictly greater refuses. The number reported is
    // the 1-based position after damaged lines were dropped, so it can differ from the file's
    // line. The view comparison is bytewise unsigned, the same order CompareLine uses.
    for (int i = 1; i < Words(); ++i) {
        const size_t a = static_cast<size_t>(key_start[static_cast<size_t>(i) - 1]);
        const size_t b = static_cast<size_t>(key_start[static_cast<size_t>(i)]);
        const size_t c = static_cast<size_t>(key_start[static_cast<size_t>(i) + 1]);
        if (std::string_view(keys).substr(a, b - a) > std::string_view(keys).substr(b, c - b))
            return "record " + std::to_string(i + 1) + ": out of order";
    }
    return "";
}

// Returns -1 when key sorts before record i's word folded by mode, 1 after it, 0 when equal.
// by_key reads the prebuilt keys; other modes fold the stored word byte by byte up to its TAB. A
// key that ends first is smaller: "AB" against "ABC" gives -1.
int Newtable::CompareLine(const std::string& key, int i, int mode) const {
    if (mode == by_key) {
        const size_t start = static_cast<size_t>(key_start[static_cast<size_t>(i)]);
        const size_t length = static_cast<size_t>(key_start[static_cast<size_t>(i) + 1]) - start;
        const int cmp = key.compare(0, key.size(), keys, start, length);
        return cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
    }
    const unsigned char* w = reinterpret_cast<const unsigned char*>(text.c_str()) + line_start[static_cast<size_t>(i)];
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key.c_str());
    const unsigned char* k_end = k + key.size();
    const FoldTable& table = fold_table();
    const bool by_table = mode == by_key || mode == by_upper;
    for (; *w != '\t' && *w != '\n' && *w != '\0'; ++w) {
        unsigned char own[2] = {*w, 0};
        const unsigned char* folded = by_table ? table.chars[mode][*w] : own;
        const int n = by_table ? table.count[mode][*w] : 1;
        for (int j = 0; j < n; ++j, ++k) {
            // The key ran out while the stored word continues.
            if (k == k_end) return -1;
            if (*k != folded[j]) return *k < folded[j] ? -1 : 1;
        }
    }
    // The stored word has ended, so the result is equal only if the key has ended too.
    return k == k_end ? 0 : 1;
}

namespace {

// key_hash, MayHold and fold_key share this seed and step, so a hash built while folding
// characters equals key_hash of the finished key.
constexpr uint32_t kHashStart = 2166136261u;
inline uint32_t hash_step(uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }

uint32_t key_hash(const char* p, size_t n) {
    uint32_t h = kHashStart;
    for (size_t i = 0; i < n; ++i) h = hash_step(h, static_cast<unsigned char>(p[i]));
    return h;
}

// The key filter has at least eight bits per word (about one bit in nine
// set): 64 KB for a lexicon of 60,000 words.
unsigned filter_bits_for(size_t words) {
    // Gives the smallest power of two with at least eight bits per word, between 64 and 2^31 bits.
    // Example: 60,000 words need 480,000 bits, so bits becomes 19, giving 524,288 bits in 8,192
    // 64-bit words.
    unsigned bits = 6;  // one 64-bit word
    while (bits < 31 && (size_t{1} << bits) < 8 * words) ++bits;
    return bits;
}

}  // namespace

void Newtable::build_key_index() {
    const int n = Words();
    if (n <= 0) return;
    auto key_of = [this](int i) {
        const size_t start = static_cast<size_t>(key_start[static_cast<size_t>(i)]);
        return std::pair<const char*, size_t>(keys.data() + start,
                                              static_cast<size_t>(key_start[static_cast<size_t>(i) + 1]) - start);
    };
    // The keys are in order (check_order() refuses a lexicon that is not), so
    // equal keys stand together and the first of them is what the binary
    // search finds.
    auto same = [](std::pair<const char*, size_t> a, std::pair<const char*, size_t> b) {
        return a.second == b.second && std::memcmp(a.first, b.first, a.second) == 0;
    };
    // slots is a power of two at least 2n, keeping the table at most half full (n = 5 gives 16).
    // index_bits is the smallest count with 2^index_bits > n, so i+1 (1 to n) fits below the tag
    // and 0 can mark an empty slot (n = 5 gives 3).
    size_t slots = 1;
    while (slots < 2 * static_cast<size_t>(n)) slots <<= 1;
    index_bits = 1;
    while (index_bits < 32 && (uint64_t{1} << index_bits) <= static_cast<uint64_t>(n)) ++index_bits;
    key_index.assign(slots, 0);
    filter_bits = filter_bits_for(static_cast<size_t>(n));
    key_filter.assign((size_t{1} << filter_bits) / 64, 0);
    const size_t mask = slots - 1;
    // An entry keeps the hash bits above index_bits as a tag, so find_key can pass over most wrong
    // slots without comparing keys; at 32 index bits no tag is kept.
    const uint32_t tag_mask = index_bits >= 32 ? 0 : ~uint32_t{0} << index_bits;
    for (int i = 0; i < n; ++i) {
        const auto k = key_of(i);
        // Only the first of a run of equal keys is entered, matching what first_with_key must
        // return.
        if (i > 0 && same(key_of(i - 1), k)) continue;
        const uint32_t h = key_hash(k.first, k.second);
        // The filter bit comes from the hash's top filter_bits bits, and the slot from its low
        // bits.
        const uint32_t bit = h >> (32 - filter_bits);
        key_filter[bit / 64] |= uint64_t{1} << (bit % 64);
        size_t slot = h & mask;
        while (key_index[slot] != 0) slot = (slot + 1) & mask;
        key_index[slot] = (h & tag_mask) | static_cast<uint32_t>(i + 1);
    }
}

// false means the key is surely absent; true can still be a miss.
bool Newtable::may_hold(uint32_t h) const {
    const uint32_t bit = h >> (32 - filter_bits);
    return key_filter[bit / 64] >> (bit % 64) & 1;
}

// Walks the probe chain from h's slot until an empty slot; a tag match still needs the full key to
// be equal. Returns -1 when none is.
int Newtable::find_key(std::string_view key, uint32_t h) const {
    const size_t mask = key_index.size() - 1;
    const uint32_t tag_mask = index_bits >= 32 ? 0 : ~uint32_t{0} << index_bits;
    for (size_t slot = h & mask; key_index[slot] != 0; slot = (slot + 1) & mask) {
        const uint32_t entry = key_index[slot];
        if (((entry ^ h) & tag_mask) != 0) continue;
        const int i = static_cast<int>(entry & ~tag_mask) - 1;
        if (stored_key(i) == key) return i;
    }
    return -1;
}

// Tests, without building a key, whether the key of word's first keep bytes followed by ending may
// be in the table. Hashes of all prefixes of the last probed word are cached, so trying many
// splits of one word only hashes each ending. A keep beyond the word is clamped to the whole word,
// and true may still miss.
bool Newtable::MayHold(const std::string& word, size_t keep, const std::string& ending) const {
    if (key_filter.empty()) return false;  // no table: nothing is found
    auto step = [this](uint32_t h, unsigned char c) {
        h = hash_step(h, key_chars[c][0]);
        return key_count[c] == 2 ? hash_step(h, key_chars[c][1]) : h;
    };
    // A different whole word with no ending is hashed on its own, so the cache stays for the word
    // being split.
    if (keep >= word.size() && ending.empty() && word != probed_word) {
        // A whole other word: hashed without disturbing the kept beginnings.
        uint32_t h = kHashStart;
        for (unsigned char c : word) h = step(h, c);
        return may_hold(h);
    }
    if (word != probed_word || probed_hash.empty()) {
        probed_word = word;
        probed_hash.resize(word.size() + 1);
        uint32_t h = kHashStart;
        probed_hash[0] = h;
        for (size_t k = 0; k < word.size(); ++k) probed_hash[k + 1] = h = step(h, static_cast<unsigned char>(word[k]));
    }
    uint32_t h = probed_hash[std::min(keep, word.size())];
    for (unsigned char c : ending) h = step(h, c);
    return may_hold(h);
}

// The view points into search_key and is valid until the next call; hash equals key_hash of the
// view and is built in the same pass.
std::string_view Newtable::fold_key(const std::string& word, uint32_t& hash) const {
    // At most two key characters per letter; the buffer only grows.
    if (search_key.size() < 2 * word.size()) search_key.resize(2 * word.size());
    const unsigned char* in = reinterpret_cast<const unsigned char*>(word.data());
    const unsigned char* const end = in + word.size();
    unsigned char* const start = reinterpret_cast<unsigned char*>(&search_key[0]);
    unsigned char* out = start;
    uint32_t h = kHashStart;
    for (; in != end; ++in) {
        const unsigned char* k = key_chars[*in];
        *out++ = k[0];
        h = hash_step(h, k[0]);
        if (key_count[*in] == 2) {
            *out++ = k[1];
            h = hash_step(h, k[1]);
        }
    }
    hash = h;
    return std::string_view(search_key.data(), static_cast<size_t>(out - start));
}

// Inclusive bounds. It returns any record with an equal key, not necessarily the first, so
// first_with_key walks back.
int Newtable::BinarySearch(const std::string& key, int low, int high) const {
    while (low <= high) {
        int mid = low + (high - low) / 2;
        int cmp = CompareLine(key, mid, by_key);
        if (cmp == 0) return mid;
        if (cmp < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return -1;
}

// Key i as a view into keys, valid while keys is unchanged.
std::string_view Newtable::stored_key(int i) const {
    const size_t start = static_cast<size_t>(key_start[static_cast<size_t>(i)]);
    return std::string_view(keys).substr(start, static_cast<size_t>(key_start[static_cast<size_t>(i) + 1]) - start);
}

// Returns the first record with word's key, or -1. With the index, that is the first of the equal
// keys build_key_index entered; without it, a binary search hit is walked back over equal
// neighbours, and the key is copied because its view refers to search_key.
int Newtable::first_with_key(const std::string& word) const {
    uint32_t h = 0;
    const std::string_view key = fold_key(word, h);
    // Most words asked for are not there (the parts tried in a
    // decomposition): the small filter refuses them before anything else.
    if (key_index.empty()) {
        int result = BinarySearch(std::string(key), 0, Words() - 1);
        while (result > 0 && stored_key(result - 1) == key) --result;
        return result;
    }
    return may_hold(h) ? find_key(key, h) : -1;
}

// Among the words from a on that share the key: the word as written, else
// in its upper-case form.
int Newtable::as_written(const std::string& word, int a) const {
    // a is the first record with the key; this shortcut answers the common case without scanning
    // the run.
    if (CompareLine(word, a, as_stored) == 0) return a;
    const int n = Words();
    const std::string_view key = stored_key(a);
    // Equal keys stand together, so a to end holds every record sharing the key.
    int end = a + 1;
    while (end < n && stored_key(end) == key) ++end;
    for (int i = a; i < end; ++i)
        if (CompareLine(word, i, as_stored) == 0) return i;
    // Second try: the word upper-cased without expansion, compared with each record's word folded
    // by_upper.
    const std::string up = make_search_key(word, true, false);
    for (int i = a; i < end; ++i)
        if (CompareLine(up, i, by_upper) == 0) return i;
    return -1;
}

// Returns -1 for a refused table or no key match. With exact, a key match counts only if
// as_written finds the word as written or in upper case; otherwise the first key match is
// returned.
int Newtable::Lexsearch(const std::string& word, bool exact) const {
    if (size < 0) return -1;
    int result = first_with_key(word);
    KELVARA_TRACE << "LOOKING for " << make_search_key(word, true, true) << " converted from " << word << '\n';
    if (result >= 0 && exact) result = as_written(word, result);
    KELVARA_TRACE << "Result in Lexsearch " << result << '\n';
    return result;
}

// Like Lexsearch with exact, but keeps the first key match when no written form matches.
int Newtable::Find(const std::string& word) const {
    if (size < 0) return -1;
    int result = first_with_key(word);
    KELVARA_TRACE << "LOOKING for " << make_search_key(word, true, true) << " converted from " << word << '\n';
    if (result >= 0) {
        const int exact = as_written(word, result);
        if (exact >= 0) result = exact;
    }
    KELVARA_TRACE << "Result in Find " << result << '\n';
    return result;
}

// Parses record i on demand into slot i % kRecordSlots of a cache; the reference stays valid only
// until another index mapping to the same slot is read. Valid i run from 0 to wordcount-2, since
// wordcount counts the end line start.
const Newtable::TRecord& Newtable::operator[](int i) {
    KELVARA_ASSERT(i >= 0 && i < wordcount-1);
    if (records.empty()) {
        records.resize(kRecordSlots);
        record_of.assign(kRecordSlots, -1);
    }
    const size_t slot = static_cast<size_t>(i) % kRecordSlots;
    TRecord& record = records[slot];
    if (record_of[slot] != i) {
        const size_t start = static_cast<size_t>(line_start[static_cast<size_t>(i)]);
        // One before the next line start, which drops the line feed.
        const size_t end = static_cast<size_t>(line_start[static_cast<size_t>(i) + 1]) - 1;
        // A record's word runs up to its TAB (the load drops any other), so
        // the key kept for the search is its key.
        record.FieldsFromLine(text.data() + start, end - start);
        record.key.assign(stored_key(i));
        record_of[slot] = i;
    }
    log_flush();
    return record;
}
