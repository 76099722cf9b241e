// Writing a finished sentence: MBROLA phoneme lines, comment times, and the
// sound listing with its reader.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "diag.h"
#include "phonemes.h"
#include "pho_writer.h"
#include "sentence_lists.h"
#include "text_lines.h"

namespace {

const char kComment[] = "{Comment:";
const size_t kCommentLength = sizeof kComment - 1;

// The sounds an MBROLA voice needs to bridge a pair of MBROLA names it has no
// diphone for: the bridge after the previous sound, a short pause, the
// bridge before the next one.
void write_bridge(std::string& out, std::string_view previous, std::string_view next) {
    const Phoneme* before = find_mbrola_phoneme(std::string(previous));
    const Phoneme* after = find_mbrola_phoneme(std::string(next));
    if (before && before->bridge_after) (out += before->bridge_after) += " 10\n";
    if (previous.compare(0, 1, kMbrolaPause) != 0 && next.compare(0, 1, kMbrolaPause) != 0)
        (out += kMbrolaPause) += " 5\n";
    if (after && after->bridge_before) (out += after->bridge_before) += " 10\n";
}

// The numbers 0 to 999 in three characters, right-aligned (blanks before)
// and left-aligned (blanks after), each with a blank after it, so that a
// number and its separator are one copy of four: nearly every duration,
// position and pitch written is one of them.
struct SmallNumbers {
    char text[1000][4];
    char left[1000][4];
    unsigned char digits[1000];
    SmallNumbers() {
        for (int v = 0; v < 1000; ++v) {
            text[v][0] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
            text[v][1] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
            text[v][2] = static_cast<char>('0' + v % 10);
            text[v][3] = ' ';
            digits[v] = static_cast<unsigned char>(v >= 100 ? 3 : v >= 10 ? 2 : 1);
            std::memset(left[v], ' ', 4);
            std::memcpy(left[v], text[v] + 3 - digits[v], digits[v]);
        }
    }
};

const SmallNumbers kSmallNumbers;

// One output line put together in a fixed buffer and added to the
// sentence's text in one piece.
class LineText {
public:
    explicit LineText(std::string& out) : out(out) {}
    ~LineText() { out.append(buffer, used); }
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;

    void put(char c) {
        if (used == sizeof buffer) flush();
        buffer[used++] = c;
    }
    void put(const char* text, size_t length) {
        if (length > sizeof buffer - used) {
            flush();
            if (length > sizeof buffer) {
                out.append(text, length);
                return;
            }
        }
        std::memcpy(buffer + used, text, length);
        used += length;
    }

    // v (0 to 999) right-aligned in three characters.
    void put_three(long v) {
        if (sizeof buffer - used < 3) flush();
        std::memcpy(buffer + used, kSmallNumbers.text[v], 3);
        used += 3;
    }

    // v in decimal without padding; inline for the usual 0 to 999.
    void put_decimal(long v) {
        if (v >= 0 && v < 1000) {
            const size_t digits = kSmallNumbers.digits[v];
            if (sizeof buffer - used < 3) flush();
            // All three characters, of which the digits count.
            std::memcpy(buffer + used, kSmallNumbers.left[v], 3);
            used += digits;
        } else {
            put_decimal(v, 0);
        }
    }

    // v in decimal, padded with blanks on the left to `width`.
    void put_decimal(long v, int width) {
        unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        size_t digits = 1;
        for (unsigned long rest = u; rest >= 10; rest /= 10) ++digits;
        const size_t length = digits + (v < 0 ? 1 : 0);
        const size_t padding = width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
        if (sizeof buffer - used < padding + length) flush();
        for (size_t n = 0; n < padding; ++n) buffer[used++] = ' ';
        if (v < 0) buffer[used++] = '-';
        used += digits;
        char* p = buffer + used;
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
    }

    // x as "%3.0f" writes it, through integer formatting where the rounded
    // value fits (nearbyint rounds ties to even as printf does; a negative
    // value rounded to zero keeps its sign). Inline for the usual 0 to 999.
    void put_rounded(double x) {
        const double r = std::nearbyint(x);
        if (!std::signbit(r) && r < 1000)
            put_three(static_cast<long>(r));
        else
            put_rounded_other(x, r);
    }

private:
    void put_rounded_other(double x, double r) {
        if (!(std::fabs(r) < 1e9)) {
            char text[400];
            const int n = std::snprintf(text, sizeof text, "%3.0f", x);
            if (n > 0) put(text, std::min(static_cast<size_t>(n), sizeof text - 1));
        } else if (r == 0 && std::signbit(r)) {
            put(" -0", 3);
        } else {
            put_decimal(static_cast<long>(r), 3);
        }
    }

    void flush() {
        out.append(buffer, used);
        used = 0;
    }

    std::string& out;
    char buffer[256];
    size_t used = 0;
};

// MBROLA refuses ("PANIC") a diphone stretched over too many pitch periods
// (from some 2000 on) and a silence of some 15 s. Longer silences are
// written in pieces; a longer sound is shortened to what its pitch allows
// (1000 periods, at most 5 s), which keeps every diphone well below.
constexpr int kLongestSilence = 5000;
constexpr double kMostPeriods = 1000;
constexpr double kPitchWithoutPoints = 400;
constexpr int kPointsPerLine = 10;

int longest_sound(const Soundinfo& s, int points) {
    double highest = points > 0 ? 0 : kPitchWithoutPoints;
    for (int i = 0; i < points; ++i)
        highest = std::max(highest, static_cast<double>(s.point_f0[static_cast<size_t>(i)]));
    if (!(highest > 1)) highest = kPitchWithoutPoints;
    return std::min(kLongestSilence, static_cast<int>(kMostPeriods * 1000.0 / highest));
}

// Calls put(position, pitch) for the points a line shows, positions in
// percent of base: all points up to kPointsPerLine, beyond that a choice
// spread over all of them, the first and the last included; a point that is
// not finite is left out. Stops, giving false, where put gives false.
template <typename Put>
bool for_each_shown_point(const Soundinfo& s, int points, double base, Put&& put) {
    const int shown = std::min(points, kPointsPerLine);
    for (int j = 0; j < shown; ++j) {
        const int i = points > kPointsPerLine ? j * (points - 1) / (kPointsPerLine - 1) : j;
        const double pos = 100.0 * static_cast<double>(s.point_time[static_cast<size_t>(i)]) / base;
        const double f0 = static_cast<double>(s.point_f0[static_cast<size_t>(i)]);
        if (!std::isfinite(pos) || !std::isfinite(f0)) continue;
        if (!put(pos, f0)) return false;
    }
    return true;
}

// The line as write_sound_line writes it, for the usual sound: a short name
// and every position and pitch rounding to 0..999, put straight into one
// buffer; false, with nothing written, for any other.
bool write_usual_line(std::string& out, std::string_view name, const Soundinfo& s, int written, double base,
                      int points) {
    constexpr size_t kLongestUsualName = 16;
    if (name.size() > kLongestUsualName || written < 0 || written >= 1000000) return false;
    char line[kLongestUsualName + 8 + 8 * kPointsPerLine + 1];
    char* p = line;
    // A name is a few characters: copied in place, not by a call.
    for (const char c : name) *p++ = c;
    *p++ = ' ';
    if (written < 1000) {
        // The digits and the blank after them.
        std::memcpy(p, kSmallNumbers.left[written], 4);
        p += kSmallNumbers.digits[written] + 1;
    } else {
        char digits[8];
        char* d = digits + sizeof digits;
        for (int v = written; ; v /= 10) {
            *--d = static_cast<char>('0' + v % 10);
            if (v < 10) break;
        }
        const size_t length = static_cast<size_t>(digits + sizeof digits - d);
        std::memcpy(p, d, length);
        p += length;
        *p++ = ' ';
    }
    const bool usual = for_each_shown_point(s, points, base, [&](double pos, double f0) {
        // Below 999.5 and of no sign (-0 is written " -0") both round as
        // nearbyint does (to the nearest, ties to even) by the sum with
        // 2^52, without a call.
        if (!(pos < 999.5 && f0 < 999.5) || std::signbit(pos) || std::signbit(f0)) return false;
        const double rounded_pos = (pos + 0x1p52) - 0x1p52, rounded_f0 = (f0 + 0x1p52) - 0x1p52;
        std::memcpy(p, kSmallNumbers.text[static_cast<int>(rounded_pos)], 4);
        std::memcpy(p + 4, kSmallNumbers.text[static_cast<int>(rounded_f0)], 4);
        p += 8;
        return true;
    });
    if (!usual) return false;
    *p++ = '\n';
    out.append(line, static_cast<size_t>(p - line));
    return true;
}

// The line of sound s under its MBROLA name, with its duration.
void write_sound_line(std::string& out, std::string_view name, const Soundinfo& s, int duration) {
    int written = duration < 10 ? 10 : duration;
    int points = s.point_count < 0 ? 0 : std::min(s.point_count, kMaxPitchPoints);
    if (name == kMbrolaPause && written > kLongestSilence) {
        LineText line(out);
        for (; written > kLongestSilence; written -= kLongestSilence) {
            line.put("_ ", 2);
            line.put_decimal(kLongestSilence);
            line.put('\n');
        }
        if (written < 10) written = 10;
        line.put("_ ", 2);
        line.put_decimal(written);
        line.put('\n');
        return;
    }
    const int longest = longest_sound(s, points);
    if (written > longest) {
        log_printf("Sound %.*s of %d ms shortened to %d ms\n", static_cast<int>(name.size()), name.data(), written,
                   longest);
        written = longest;
    }
    // Positions are percentages of the real duration (so a shortened sound
    // keeps its whole contour); a sound that lost its duration takes the
    // written one, so no position is infinite or NaN.
    const double base = duration > 0 ? duration : written;
    if (write_usual_line(out, name, s, written, base, points)) return;
    LineText line(out);
    line.put(name.data(), name.size());
    line.put(' ');
    line.put_decimal(written);
    line.put(' ');
    for_each_shown_point(s, points, base, [&](double pos, double f0) {
        line.put_rounded(pos);
        line.put(' ');
        line.put_rounded(f0);
        line.put(' ');
        return true;
    });
    line.put('\n');
}

}  // namespace

namespace {

// The code of the pause ("_"), after the phonemes' codes.
constexpr int kPauseCode = PHONEME_COUNT;

// The MBROLA name of each code, measured once.
const std::array<std::string_view, kPauseCode + 1> kMbrolaNames = [] {
    std::array<std::string_view, kPauseCode + 1> names;
    for (int i = 0; i < PHONEME_COUNT; ++i) names[static_cast<size_t>(i)] = phoneme_symbols[i].mbrola;
    names[kPauseCode] = kMbrolaPause;
    return names;
}();

std::string_view mbrola_name_of_code(int code) { return kMbrolaNames[static_cast<size_t>(code)]; }

// The name a sound is written under; a name that is no symbol is written
// as it is.
struct WrittenName {
    std::string_view text;
    std::string own;  // the text of a name that is no symbol
    int code = -1;    // of the symbol; -1 for a name that is none

    void assign(const std::string& name) {
        if (const Phoneme* p = find_phoneme(name.c_str())) {
            code = static_cast<int>(p - phoneme_symbols);
        } else if (name == kPauseSymbol) {
            code = kPauseCode;
        } else {
            own = name;
            text = own;
            code = -1;
            return;
        }
        text = mbrola_name_of_code(code);
    }
    void assign_as_is(const std::string& name) {
        own = name;
        text = own;
        code = -1;
    }
};

}  // namespace

std::string mbrola_name(std::string name) {
    WrittenName written;
    written.assign(name);
    return std::string(written.text);
}

int find_impossible_pair(const char* impossible_pairs, const char* key) {
    if (!impossible_pairs || !key) return 0;
    if (!std::strstr(impossible_pairs, key)) return 0;
    log_printf("FOUND\n");
    return 1;
}

ImpossiblePairs::ImpossiblePairs(std::string text_) : text(std::move(text_)) {
    // Only what a search of the C string sees.
    text.resize(std::strlen(text.c_str()));
    const std::string_view all(text);
    size_t a = all.find('-'), b = a == std::string_view::npos ? a : all.find('-', a + 1);
    while (b != std::string_view::npos) {
        const size_t c = all.find('-', b + 1);
        if (c == std::string_view::npos) break;
        starts[all.substr(a, c + 1 - a)].push_back(a);
        a = b;
        b = c;
    }
    code_pairs.assign(static_cast<size_t>(kPauseCode + 1) * (kPauseCode + 1), -1);
}

int ImpossiblePairs::find(std::string_view first, std::string_view second) const {
    first = first.substr(0, first.find('\0'));
    second = second.substr(0, second.find('\0'));
    std::string key;
    key.reserve(first.size() + second.size() + 3);
    ((((key += '-') += first) += '-') += second) += '-';
    // The key up to its third '-': all of it unless a name holds a '-'.
    const size_t third = key.find('-', key.find('-', 1) + 1);
    const auto at = starts.find(std::string_view(key).substr(0, third + 1));
    if (at == starts.end()) return 0;
    for (const size_t start : at->second)
        if (text.compare(start, key.size(), key) == 0) {
            log_printf("FOUND\n");
            return 1;
        }
    return 0;
}

int ImpossiblePairs::find_codes(int first, int second) const {
    signed char& known = code_pairs[static_cast<size_t>(first) * (kPauseCode + 1) + static_cast<size_t>(second)];
    if (known < 0) {
        // find() logs a pair it finds; a remembered one is logged alike.
        known = static_cast<signed char>(find(mbrola_name_of_code(first), mbrola_name_of_code(second)));
    } else if (known) {
        log_printf("FOUND\n");
    }
    return known;
}

int Syllablelist::write_pho(Soundlist& sounds, FILE* out, const char* impossible_pairs) {
    if (!impossible_pairs) return write_pho(sounds, out, static_cast<const ImpossiblePairs*>(nullptr));
    const ImpossiblePairs pairs(impossible_pairs);
    return write_pho(sounds, out, &pairs);
}

namespace {

// The MBROLA lines of a run of sounds: a closure's duration goes to the
// sound after it, names are mapped, a repeated name is dropped and bridges
// stand before the pairs a voice cannot join.
class MbrolaLines {
public:
    MbrolaLines(std::string& text_, const ImpossiblePairs* pairs_) : text(text_), pairs(pairs_) {}

    // The sound before the first one added: a name as the list has it,
    // which is not taken for a repeat of the first sound.
    void previous_as_is(const std::string& name) {
        names[1].assign_as_is(name);
    }
    // The sound before the first one added, mapped, which later sounds of
    // the same name repeat; a pause repeats it too.
    void previous_written(const std::string& name) {
        names[1].assign(name);
        written_any = true;
        drop_pause_repeats = true;
    }

    void add(const Soundinfo& s) {
        if (!s.name.empty() && s.name[0] == '_') {
            carry = s.duration;
            return;
        }
        const int duration = s.duration + carry;
        carry = 0;
        WrittenName& name = names[now];
        const WrittenName& previous = names[1 - now];
        name.assign(s.name);
        if (written_any && same_short_text(name.text, previous.text) &&
            (drop_pause_repeats || name.text != kMbrolaPause)) {
            now = 1 - now;
            return;
        }
        if (pairs && needs_bridge(previous, name)) write_bridge(text, previous.text, name.text);
        write_sound_line(text, name.text, s, duration);
        now = 1 - now;
        written_any = true;
    }

private:
    bool needs_bridge(const WrittenName& previous, const WrittenName& next) const {
        if (previous.text.size() > kSoundNameMaxLength || next.text.size() > kSoundNameMaxLength) return false;
        if (previous.code >= 0 && next.code >= 0) return pairs->find_codes(previous.code, next.code);
        return pairs->find(previous.text, next.text);
    }

    std::string& text;
    const ImpossiblePairs* pairs;
    // The names of the sound before and of this one: a turn of `now` makes
    // this one the one before.
    WrittenName names[2];
    int now = 0;
    int carry = 0;
    bool written_any = false;
    bool drop_pause_repeats = false;
};

}  // namespace

int Syllablelist::write_pho(Soundlist& sounds, FILE* out, const ImpossiblePairs* impossible_pairs) {
    if (!out) return 0;
    std::string text;
    text.reserve(40 * static_cast<size_t>(sounds.count()) + 64);
    MbrolaLines lines(text, impossible_pairs);
    // The sentence's first sound is never a repeat of itself.
    lines.previous_as_is(sounds.count() >= 1 ? sounds.get(1)->name : sounds.dflt.name);
    const int total = sounds.count();
    for (int i = 1; i <= count(); ++i) {
        const Syllableinfo* e = at(i);
        if (!e || e->prominence == -1) break;
        if (e->is_command()) {
            if (starts_with(e->text, kComment)) {
                text += "; ";
                text.append(e->text.c_str() + kCommentLength);
                text += '\n';
            }
            continue;
        }
        const int first = e->first_sound_index, last = e->first_sound_index + e->sound_count - 1;
        for (int k = first; k <= last; ++k)
            if (k >= 1 && k <= total) lines.add(*sounds.get(k));
    }
    // One write per sentence, also on a line-buffered stream.
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out);
    return 1;
}

int Soundlist::write_pho(FILE* out, const ImpossiblePairs* impossible_pairs) {
    if (!out) return 0;
    std::string text;
    MbrolaLines lines(text, impossible_pairs);
    Node* n = head->next;
    if (n) {
        lines.previous_written(n->value.name);
        for (n = n->next; n; n = n->next) lines.add(n->value);
    }
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out);
    return 1;
}

void Syllablelist::print_sounds(Soundlist& sounds, FILE* out) {
    if (!out) return;
    const int total = sounds.count();
    for (int i = 1; i <= count(); ++i) {
        const Syllableinfo* e = at(i);
        if (!e || e->prominence == -1) break;
        if (e->is_command()) {
            if (starts_with(e->text, "{WordClass:")) std::fputs("##\n", out);
        } else if (e->is_syllable()) {
            for (int k = e->first_sound_index; k < e->first_sound_index + e->sound_count; ++k)
                if (k >= 1 && k <= total) std::fprintf(out, "%s\n", sounds.get(k)->name.c_str());
        }
    }
}

int Syllablelist::write_marks(Soundlist& sounds, FILE* out) {
    if (!out) return 0;
    long time = 0;
    const int total = sounds.count();
    for (int i = 1; i <= count(); ++i) {
        const Syllableinfo* e = at(i);
        if (!e || e->prominence == -1) break;
        if (e->is_command()) {
            if (starts_with(e->text, kComment))
                std::fprintf(out, "%s %ld\n", e->text.c_str() + kCommentLength, time);
            continue;
        }
        for (int k = e->first_sound_index; k < e->first_sound_index + e->sound_count; ++k)
            if (k >= 1 && k <= total) time += sounds.get(k)->duration;
    }
    return 0;
}

// ---------------------------------------------------------------- sound listing

void Soundlist::print(FILE* out) {
    if (!out) return;
    for (Node* n = head->next; n; n = n->next) {
        const Soundinfo& s = n->value;
        std::fprintf(out, "%3d %4s - %6d - %6d - ", n->index, s.name.c_str(), s.duration, s.level);
        const int points = s.point_count < 0 ? 0 : (s.point_count > kMaxPitchPoints ? kMaxPitchPoints : s.point_count);
        for (int i = 0; i < points; ++i)
            std::fprintf(out, "%3.0f %3.0f ", static_cast<double>(s.point_f0[static_cast<size_t>(i)]),
                         static_cast<double>(s.point_time[static_cast<size_t>(i)]));
        std::fputs("\n", out);
    }
}

namespace {

constexpr size_t kListingLineMax = 2047;

bool at_newline(const std::string& line, size_t pos) { return pos >= line.size() || line[pos] == '\n'; }

// Moves to the next blank unless already on one; false at the line's end.
bool to_blank(const std::string& line, size_t& pos) {
    while (!at_newline(line, pos) && line[pos] != ' ') ++pos;
    return !at_newline(line, pos);
}

bool in_int_range(double v) { return v >= INT_MIN && v <= INT_MAX; }

void read_points(const std::string& line, Soundinfo& s) {
    size_t pos = 28;
    while (true) {
        if (!to_blank(line, pos)) return;
        char* end = nullptr;
        const double f0 = std::strtod(line.c_str() + pos, &end);
        if (f0 == 0) return;
        pos += 4;
        if (!to_blank(line, pos)) return;
        const double time = std::strtod(line.c_str() + pos, &end);
        // Later stages turn points into whole milliseconds and hertz; what no
        // int can hold (nan, inf, 1e39) is no pitch point.
        if (!in_int_range(f0) || !in_int_range(time)) {
            syndata_error("Soundlist_read", "pitch point out of range, the rest ignored", kErrorSkipped);
            return;
        }
        if (s.point_count >= kMaxPitchPoints) {
            syndata_error("Soundlist_read", "more than 30 pitch points, the rest ignored", kErrorSkipped);
            return;
        }
        s.point_f0[static_cast<size_t>(s.point_count)] = static_cast<float>(f0);
        s.point_time[static_cast<size_t>(s.point_count)] = static_cast<float>(time);
        ++s.point_count;
        pos += 4;
        if (at_newline(line, pos)) return;
    }
}

}  // namespace

namespace {

// One listing line as a sound; false for a line that holds none (a command
// line, or one that is too short or has too long a name, reported).
bool read_listing_line(const std::string& line, bool too_long, Soundinfo& s) {
    if (line[0] == '{') return false;
    if (too_long) {
        syndata_error("Soundlist_read", "listing line too long, skipped", kErrorSkipped);
        return false;
    }
    if (line.size() < 20) {
        if (line.find_first_not_of(" \t\r\n") != std::string::npos)
            syndata_error("Soundlist_read", "listing line too short, skipped", kErrorSkipped);
        return false;
    }
    size_t pos = 4;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\n') ++end;
    if (end - pos > kSoundNameMaxLength) {
        syndata_error("Soundlist_read", "sound name too long, line skipped", kErrorSkipped);
        return false;
    }
    s.name = line.substr(pos, end - pos);
    s.duration = parse_decimal(line.c_str() + 10);
    s.level = parse_decimal(line.c_str() + 19);
    s.prominence = 0;
    s.point_count = 0;
    if (!at_newline(line, 28)) read_points(line, s);
    return true;
}

}  // namespace

int Soundlist::read(FILE* in) {
    if (!in) return 0;
    int added = 0;
    std::string line;
    bool too_long = false;
    while (read_text_line(in, line, kListingLineMax, too_long)) {
        Soundinfo s;
        if (!read_listing_line(line, too_long, s)) continue;
        append(s);
        ++added;
    }
    return added;
}

int Soundlist::reread(FILE* in) {
    if (!in) return 0;
    int changed = 0;
    std::string line;
    bool too_long = false;
    for (Node* n = cur == head ? head->next : cur; n && read_text_line(in, line, kListingLineMax, too_long);) {
        Soundinfo s;
        if (!read_listing_line(line, too_long, s)) continue;
        // The sound keeps its name: only its timing and pitch are read again.
        s.name = std::move(n->value.name);
        n->value = std::move(s);
        n = n->next;
        ++changed;
    }
    return changed;
}
