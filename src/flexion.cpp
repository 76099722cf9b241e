/*
 * Loads flexion rules, each a reversed word ending with its base endings, umlaut flag, word class
 * and promoted class, and indexes them for lookup by a word's last two letters. The constructor
 * compares modification times and uses the compiled .scf file unless the .flx text is newer,
 * missing or damaged files aside. Compile parses FLEXION ... ENDE blocks, sorts the rules and
 * builds a binary image: 16-bit counts per last-letter group, then the records group by group.
 * WriteCompiled stores that image. LoadImage checks it and builds the per-group and second-letter
 * indices that Entries, Group, Candidates and operator() read.
 */
#include "flexion.h"

#include "diag.h"
#include "invariant.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one byte outside a to z that heads a group: group 0, ahead of the letters' groups 1 to 26.
constexpr unsigned char kSzLig = 0xDF;

// Reports go to standard error, never to standard output (it carries the
// phoneme output) and never wait for input; the trace gets them too.
void report(bool warning, int number, const std::string& text) {
    const char* kind = warning ? "Warnung" : "Fehler";
    KELVARA_TRACE << "\n\a" << kind << " in 'src/flexion' (" << number << "): " << text << "!\n";
    user_message("%s in 'src/flexion' (%d): %s!\n", kind, number, text.c_str());
}

// fflush(nullptr) flushes every open output stream, so pending output and the report are written
// before the exit with status 1.
[[noreturn]] void fatal(int number, const std::string& text) {
    report(false, number, text);
    std::fflush(nullptr);
    fatal_exit(1);
}

// Prefix for reports: ("x.flx", 12) gives "(x.flx, 12): ".
std::string at_line(const std::string& path, int line) { return "(" + path + ", " + std::to_string(line) + "): "; }

// The rule file's fields are parted by any C white space, vertical tab and
// form feed too.
bool is_white_space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A lone "*" in a rule field stands for the empty text; any other field is kept as written.
std::string field_text(const std::string& field) { return field == "*" ? std::string() : field; }

// Modification time with its full precision; false when the file is missing.
bool mod_time(const std::string& path, struct timespec& t) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    // st_mtim keeps nanoseconds, so a text saved in the same second as its compiled form still
    // counts as newer.
    t = st.st_mtim;
    return true;
}

// Strictly earlier: a compiled file with exactly the text's time is not stale.
bool earlier(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Low byte first, only the low 16 bits kept: 300 (0x12C) writes 0x2C, then 0x01.
void put_int16(std::string& image, int value) {
    image += static_cast<char>(value & 0xFF);
    image += static_cast<char>((value >> 8) & 0xFF);
}

// Reads two bytes low first and sign-extends them through int16_t: 2C 01 gives 300, FF FF gives
// -1. It returns false with pos unmoved when fewer than two bytes remain.
bool get_int16(const char*& pos, const char* end, int& value) {
    if (end - pos < 2) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pos);
    value = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    pos += 2;
    return true;
}

// Takes the text up to the next NUL and moves pos past that NUL. It returns false with pos unmoved
// when no NUL lies before end.
bool get_text(const char*& pos, const char* end, std::string& text) {
    const void* nul = std::memchr(pos, '\0', static_cast<size_t>(end - pos));
    if (!nul) return false;
    const char* stop = static_cast<const char*>(nul);
    text.assign(pos, stop);
    pos = stop + 1;
    return true;
}

// Word classes are the indices 0 to WCL_COUNT-1. Anything else, from str2wcl or from an image, is
// refused.
bool is_real_class(int wcl) { return wcl >= 0 && wcl < WCL_COUNT; }

}  // namespace

// Rules keep their ending reversed, so ending[0] is a word's last letter and ending[1] the letter
// before it.
std::string reverse_string(const std::string& text) { return std::string(text.rbegin(), text.rend()); }

// 'e' gives 5, kSzLig gives 0, and any other byte, uppercase letters included, gives -1.
int flexion_group(unsigned char ch) {
    if (ch == kSzLig) return 0;
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 1;
    return -1;
}

// ---------------------------------------------------------------- rules

TFlexion::TRule::TRule(const std::string& ending_, const std::string& base_ending_,
                       const std::string& base_phon_ending_, const std::string& phon_ending_, bool may_umlaut_,
                       int wcl_, int promote_to_)
    : ending(reverse_string(field_text(ending_))),
      base_ending(field_text(base_ending_)),
      base_phon_ending(field_text(base_phon_ending_)),
      phon_ending(field_text(phon_ending_)),
      may_umlaut(may_umlaut_),
      wcl(wcl_),
      promote_to(promote_to_) {}

// Parses a record as Write lays it out into a local rule. Both rule and pos change only when every
// field reads and checks out, so a failed read leaves them as they were. The umlaut value must be
// exactly 0 or 1.
bool TFlexion::TRule::Read(const char*& pos, const char* end, TRule& rule) {
    const char* p = pos;
    TRule r;
    int umlaut = 0;
    if (!get_text(p, end, r.ending) || !get_text(p, end, r.base_ending) || !get_text(p, end, r.base_phon_ending) ||
        !get_text(p, end, r.phon_ending) || !get_int16(p, end, umlaut) || !get_int16(p, end, r.wcl) ||
        !get_int16(p, end, r.promote_to))
        return false;
    if ((umlaut != 0 && umlaut != 1) || !is_real_class(r.wcl) || !is_real_class(r.promote_to)) return false;
    r.may_umlaut = umlaut != 0;
    rule = std::move(r);
    pos = p;
    return true;
}

// Record layout: the four texts, each ended by NUL (ending stays reversed), then the umlaut flag,
// wcl and promote_to as 16-bit values. A record is therefore at least 10 bytes.
void TFlexion::TRule::Write(std::string& image) const {
    for (const std::string* text : {&ending, &base_ending, &base_phon_ending, &phon_ending}) {
        image += *text;
        image += '\0';
    }
    put_int16(image, may_umlaut ? 1 : 0);
    put_int16(image, wcl);
    put_int16(image, promote_to);
}

// Empty endings sort first, then the last letters compared as signed char. Bytes from 0x80 up,
// such as kSzLig, thus come before a to z, the order in which LoadImage reads the groups.
int compare_rules(const TFlexion::TRule& a, const TFlexion::TRule& b) {
    const std::string& x = a.ending;
    const std::string& y = b.ending;
    if (x.empty() != y.empty()) return x.empty() ? -1 : 1;
    if (!x.empty() && x[0] != y[0]) return static_cast<signed char>(x[0]) < static_cast<signed char>(y[0]) ? -1 : 1;
    if (x != y) {
        // One ending is a suffix of the other: the longer one is tried first.
        if (x.compare(0, y.size(), y) == 0) return -1;
        // The mirror case: with endings "n" and "en", reversed "n" against "ne" returns 1, so "en"
        // goes first.
        if (y.compare(0, x.size(), x) == 0) return 1;
        return x < y ? -1 : 1;  // std::string compares bytes as unsigned
    }
    // For equal endings the rule without umlaut comes first, then the lower wcl, then the lower
    // promote_to. The base and phonetic endings are not compared.
    if (a.may_umlaut != b.may_umlaut) return a.may_umlaut ? 1 : -1;
    if (a.wcl != b.wcl) return a.wcl < b.wcl ? -1 : 1;
    if (a.promote_to != b.promote_to) return a.promote_to < b.promote_to ? -1 : 1;
    return 0;
}

int compare_rule_ptrs(const TFlexion::TRule* a, const TFlexion::TRule* b) { return compare_rules(*a, *b); }

// ---------------------------------------------------------------- text form

int TFlexion::ReadLine(std::FILE* file, const std::string& path, std::vector<std::string>& fields) {
    // Returns the field count of the next line that has any fields, or -1 at the end of the file.
    // fields is cleared first, so it is empty on -1.
    fields.clear();
    std::string line;
    for (;;) {
        line.clear();
        int c;
        while ((c = std::getc(file)) != EOF) {
            line += static_cast<char>(c);
            if (c == '\n') break;
        }
        // Empty only when getc gives EOF at once, at the end of the file or on a read error;
        // Compile tells these apart with ferror.
        if (line.empty()) return -1;
        // Every physical line is counted, skipped ones too, so reports name the file's own line
        // numbers.
        ++line_count;
        // The line end counts: "ab\n" has 3 characters and is kept, "a\n" is skipped.
        if (line.size() < 3) continue;  // too short to hold anything
        // An overlong line only draws warning 257 and is passed over; reading goes on.
        if (line.size() > kFlexionLineLimit) {
            report(true, 257, "(" + path + " | " + std::to_string(line_count) + "): Zeile zu lang");
            continue;
        }
        // Everything from the first // on is dropped, even inside a field.
        size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && is_white_space(static_cast<unsigned char>(line[i]))) ++i;
            size_t start = i;
            while (i < line.size() && !is_white_space(static_cast<unsigned char>(line[i]))) ++i;
            if (i > start) fields.push_back(line.substr(start, i - start));
        }
        // Lines holding only white space or comment are passed over.
        if (!fields.empty()) return static_cast<int>(fields.size());
    }
}

// Expects the 5 or 6 fields that CompileBlocks has checked.
bool TFlexion::ReadRule(const std::vector<std::string>& f, int block_wcl, const std::string& path, TRule& rule) {
    for (const std::string& field : f)
        if (field.size() > kFlexionFieldLimit) {
            report(false, 448, at_line(path, line_count) + "Feld zu lang (mehr als 80 Zeichen)");
            return false;
        }
    // The fifth field must be exactly "+" (umlaut allowed) or "-".
    if (f[4] != "+" && f[4] != "-") {
        report(false, 55, at_line(path, line_count) + "Falsche Angabe fNr <may_umlaut>");
        return false;
    }
    // Without a sixth field, the rule promotes to its own block's class.
    int promote_to = block_wcl;
    if (f.size() == 6) {
        promote_to = str2wcl(f[5]);
        if (!is_real_class(promote_to)) {
            report(false, 61, at_line(path, line_count) + "Falsche Angabe fNr <promote_to>");
            return false;
        }
    }
    rule = TRule(f[0], f[1], f[2], f[3], f[4] == "+", block_wcl, promote_to);
    return true;
}

// Reads blocks of "FLEXION <class>", rule lines and a lone ENDE. Any format error reports and
// returns false. An empty file returns true with no rules.
bool TFlexion::CompileBlocks(std::FILE* file, const std::string& path, std::vector<TRule>& out) {
    std::vector<std::string> f;
    int n;
    while ((n = ReadLine(file, path, f)) != -1) {
        if (f[0] != "FLEXION") {
            report(false, 346, at_line(path, line_count) + "SchlNsselwort 'FLEXION' nicht gefunden");
            return false;
        }
        if (n == 1) {
            report(false, 349, at_line(path, line_count) + "Keine Wortartenangabe nach 'FLEXION'");
            return false;
        }
        if (n > 2) {
            report(false, 352, at_line(path, line_count) + "Zuviele Angaben nach 'FLEXION'");
            return false;
        }
        int block_wcl = str2wcl(f[1]);
        if (!is_real_class(block_wcl)) {
            report(false, 357, at_line(path, line_count) + "Fehlerhafte Wortartenangabe");
            return false;
        }
        // Inside a block every line is a rule or ENDE; reaching the end of the file here is an
        // error.
        for (;;) {
            n = ReadLine(file, path, f);
            if (n == -1) {
                report(false, 440, at_line(path, line_count) + "Unerwartetes Dateiende");
                return false;
            }
            if (n == 1) {
                if (f[0] == "ENDE") break;
                report(false, 453, at_line(path, line_count) + "SchlNsselwort 'ENDE' nicht gefunden");
                return false;
            }
            if (n != 5 && n != 6) {
                report(false, 448, at_line(path, line_count) + "UngNltiges Zeilenformat");
                return false;
            }
            TRule rule;
            if (!ReadRule(f, block_wcl, path, rule)) return false;
            // ending is already reversed, so [0] is the last letter. A rule whose last letter has
            // no group draws warning 503 and is dropped. An empty ending passes here but is
            // neither counted nor written by Compile.
            if (!rule.ending.empty() && flexion_group(static_cast<unsigned char>(rule.ending[0])) < 0) {
                report(true, 503,
                       at_line(path, line_count) + "Regel mit ungNltigem Buchstaben '" + rule.ending + "'");
                continue;
            }
            out.push_back(std::move(rule));
        }
    }
    return true;
}

bool TFlexion::Compile(const std::string& text_path, std::string& image) {
    KELVARA_TRACE << "Compiling Flexion List\n";
    std::FILE* file = std::fopen(text_path.c_str(), "rb");
    if (!file) {
        report(false, 339, "(" + text_path + "): Datei konnte nicht ge\xF6" "ffnet werden");
        return false;
    }
    // Reports from this file count lines from 1.
    line_count = 0;
    std::vector<TRule> read;
    bool ok = CompileBlocks(file, text_path, read);
    // A read error ends ReadLine as if the file had ended, so CompileBlocks alone can return true.
    if (std::ferror(file)) {
        report(false, 339, "(" + text_path + "): Datei konnte nicht gelesen werden");
        ok = false;
    }
    // A failed close only warns; the rules already read are used.
    if (std::fclose(file) != 0) report(true, 456, "(" + text_path + "): Datei konnte nicht geschlossen werden");
    if (!ok) return false;

    KELVARA_TRACE << "Sorting flexion rules\n";
    // Stable, so rules that compare_rules ranks equal keep their file order within the image.
    std::stable_sort(read.begin(), read.end(),
                     [](const TRule& a, const TRule& b) { return compare_rules(a, b) < 0; });
    int counts[kFlexionGroups] = {};
    for (const TRule& rule : read)
        if (!rule.ending.empty()) ++counts[flexion_group(static_cast<unsigned char>(rule.ending[0]))];
    // A count above INT16_MAX would read back negative: 32768 gives -32768, which LoadImage
    // refuses.
    for (int g = 0; g < kFlexionGroups; ++g)
        if (counts[g] > INT16_MAX) {
            report(false, 448, "(" + text_path + "): zu viele Regeln fuer einen Endbuchstaben");
            return false;
        }
    image.clear();
    for (int g = 0; g < kFlexionGroups; ++g) put_int16(image, counts[g]);
    for (const TRule& rule : read)
        if (!rule.ending.empty()) rule.Write(image);
    KELVARA_TRACE << "Flexion binary built\n";
    return true;
}

// ---------------------------------------------------------------- compiled form

bool TFlexion::WriteCompiled(const std::string& compiled_path, const std::string& image) {
    // A temporary file beside the target, renamed over it: a reader never
    // sees half a file, and two programs compiling at once do no harm.
    std::string temp = compiled_path + ".XXXXXX";
    // mkstemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-ended copy.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    // mkstemp creates the file readable by its owner only; 0644 gives others read rights too.
    bool ok = fchmod(fd, 0644) == 0;
    size_t done = 0;
    // write may write only part, so the loop resumes from done, retries after EINTR and stops on
    // zero or any other failure.
    while (ok && done < image.size()) {
        ssize_t n = write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) {
        report(true, 562, "(" + compiled_path + "): Datei konnte nicht geschlossen werden");
        ok = false;
    }
    if (ok && std::rename(name.data(), compiled_path.c_str()) != 0) ok = false;
    // On any failure the temporary file is removed and the existing compiled file stays as it was.
    if (!ok) unlink(name.data());
    return ok;
}

// Checks the whole image before replacing rules. A short header, a negative count, a bad record, a
// record in the wrong group or bytes left over return false and keep the rules already loaded.
bool TFlexion::LoadImage(const std::string& image) {
    if (image.size() < kFlexionHeaderSize) return false;
    const char* pos = image.data();
    const char* end = image.data() + image.size();
    int counts[kFlexionGroups];
    long total = 0;
    for (int g = 0; g < kFlexionGroups; ++g) {
        get_int16(pos, end, counts[g]);
        // Bytes 00 80 as a count read as -32768.
        if (counts[g] < 0) return false;
        total += counts[g];
    }
    std::vector<TRule> read;
    // No record is shorter than 10 bytes, so image size / 10 bounds the real record count whatever
    // the header claims.
    read.reserve(static_cast<size_t>(std::min<long>(total, static_cast<long>(image.size()) / 10)));
    for (int g = 0; g < kFlexionGroups; ++g)
        for (int i = 0; i < counts[g]; ++i) {
            TRule rule;
            if (!TRule::Read(pos, end, rule)) return false;
            // A record outside its group would be found under the wrong letter.
            if (rule.ending.empty() || flexion_group(static_cast<unsigned char>(rule.ending[0])) != g) return false;
            read.push_back(std::move(rule));
        }
    // Bytes left after the last record mean the counts and the records disagree.
    if (pos != end) return false;
    rules = std::move(read);
    // The rules lie group after group, so first_rule[g] is the index of group g's first rule.
    int first = 0;
    for (int g = 0; g < kFlexionGroups; ++g) {
        first_rule[g] = first;
        cnt_rules[g] = counts[g];
        // Each bucket b of group g lists the group's rules whose second reversed letter falls in
        // b, and every one-letter rule. Each list holds indices into rules in sorted order and
        // splits KMP rules (head_rules) from the rest (word_rules). For example, ending "en" is
        // reversed to "ne" and goes to group 14, bucket 5.
        for (int b = 0; b < kSecondLetters; ++b) {
            head_rules[g][b].clear();
            word_rules[g][b].clear();
            for (int i = first; i < first + counts[g]; ++i) {
                const TRule& rule = rules[static_cast<size_t>(i)];
                if (rule.ending.size() > 1 && second_letter_bucket(static_cast<unsigned char>(rule.ending[1])) != b)
                    continue;
                (rule.wcl == KMP ? head_rules : word_rules)[g][b].push_back(i);
            }
        }
        first += counts[g];
    }
    return true;
}

// Reads the whole file before parsing. A read error, a close error or a bad image returns false
// and keeps the rules already loaded.
bool TFlexion::Load(const std::string& compiled_path) {
    std::FILE* file = std::fopen(compiled_path.c_str(), "rb");
    if (!file) return false;
    std::string image;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) image.append(buffer, n);
    bool ok = !std::ferror(file);
    if (std::fclose(file) != 0) ok = false;
    return ok && LoadImage(image);
}

// ---------------------------------------------------------------- construction

TFlexion::TFlexion() = default;

TFlexion::TFlexion(const std::string& directory, const std::string& base) {
    KELVARA_TRACE << "Load flexion\n";
    const std::string text_path = directory + base + ".flx";
    const std::string compiled_path = directory + base + ".scf";
    struct timespec text_time {}, compiled_time {};
    bool have_text = mod_time(text_path, text_time);
    bool have_compiled = mod_time(compiled_path, compiled_time);
    // Neither file exists: fatal ends the process.
    if (!have_text && !have_compiled)
        fatal(214, "Konnte weder '" + text_path + "' noch '" + compiled_path + "' finden");

    // A compiled file without its text is never stale; with both, only a strictly newer text makes
    // it stale.
    bool stale = !have_compiled || (have_text && earlier(compiled_time, text_time));
    // A compiled file that fails to load is rebuilt from the text when one exists.
    if (!stale && !Load(compiled_path)) {
        if (!have_text) fatal(223, "Konnte '" + compiled_path + "' nicht laden");
        log_printf("Flexion: '%s' is damaged, compiling '%s' again\n", compiled_path.c_str(), text_path.c_str());
        stale = true;
    }
    if (stale) {
        std::string image;
        // compiled marks rules built from the text in this run. A failed write only logs, and the
        // rules in memory are still used.
        if (Compile(text_path, image) && LoadImage(image)) {
            compiled = true;
            if (!WriteCompiled(compiled_path, image))
                log_printf("Flexion: cannot write '%s', the rules stay in memory\n", compiled_path.c_str());
        } else if (have_compiled && Load(compiled_path)) {
            report(true, 223, "(" + text_path + "): die aeltere Fassung '" + compiled_path + "' wird verwendet");
        } else {
            fatal(223, "Konnte '" + compiled_path + "' nicht laden");
        }
    }
    KELVARA_TRACE << "Flexion loaded\n";
}

TFlexion::~TFlexion() = default;

// The number of rules whose ending ends in ch; 0 for a byte without a group.
int TFlexion::Entries(unsigned char ch) const {
    int g = flexion_group(ch);
    return g < 0 ? 0 : cnt_rules[g];
}

// Points at the group's first rule in the sorted array, with its Entries(ch) rules following in a
// row. It is null for a byte without a group or for an empty group.
const TFlexion::TRule* TFlexion::Group(unsigned char ch) const {
    const int g = flexion_group(ch);
    return g < 0 || cnt_rules[g] == 0 ? nullptr : &rules[static_cast<size_t>(first_rule[g])];
}

// Bytes with a group keep its number; every other byte shares the extra bucket kFlexionGroups.
int TFlexion::second_letter_bucket(unsigned char ch) {
    const int g = flexion_group(ch);
    return g < 0 ? kFlexionGroups : g;
}

// For "ten", last is 'n' and before_last 'e': the result is the indices of n-rules whose second
// letter is in e's bucket, plus the one-letter n-rules. Compound heads get only KMP rules, other
// words the rest.
const std::vector<int>& TFlexion::Candidates(unsigned char last, unsigned char before_last, bool compound_head) const {
    // Static, so the reference returned for a last byte without a group stays valid.
    static const std::vector<int> none;
    const int g = flexion_group(last);
    if (g < 0) return none;
    const int b = second_letter_bucket(before_last);
    return compound_head ? head_rules[g][b] : word_rules[g][b];
}

// The i-th rule of ch's group, counted from first_rule; the asserts require 0 <= i < Entries(ch)
// and ch to be a to z or kSzLig.
const TFlexion::TRule& TFlexion::operator()(unsigned char ch, int i) const {
    const unsigned char asc_sz_lig = kSzLig;
    KELVARA_ASSERT(i >= 0);
    KELVARA_ASSERT(i < Entries(ch) && ((ch >= 'a' && ch <= 'z') || ch == asc_sz_lig));
    return rules[static_cast<size_t>(first_rule[flexion_group(ch)] + i)];
}
