/*
 * Builds and walks the per-sentence lists of syllables, sounds and prosody values, and reads
 * numbers out of command texts. Entries are filled into nodes from new_node(), so a list emptied
 * by restart() reuses its nodes and their string buffers for the next sentence. The cursor `cur`
 * is state shared by the lookups: get_voice, get_option, get_options, entries and entries_in_place
 * leave it behind what they found, and count_to_boundary and current_ptr read it. A prominence of
 * -1 marks the end element, and the walks in entries() and entries_in_place() stop there.
 */
#include "sentence_lists.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "diag.h"
#include "text_lines.h"

int parse_decimal(const char* text) {
    if (!text) return 0;
    // Cleared so that an ERANGE seen below comes from this call's strtol and not from an earlier
    // call.
    errno = 0;
    // Most numbers read are a few plain digits (prominences, levels): those
    // are read here, the rest as strtol reads them.
    if (text[0] >= '0' && text[0] <= '9') {
        int v = 0, digits = 0;
        // At most nine digits, so v stays below 10^9 and cannot overflow; "12x" returns 12 here
        // without strtol.
        for (; digits < 9 && text[digits] >= '0' && text[digits] <= '9'; ++digits) v = 10 * v + (text[digits] - '0');
        // Nine digits followed by a tenth, as in "1234567890", fall through and strtol reads the
        // whole number again from the start.
        if (text[digits] < '0' || text[digits] > '9') return v;
    }
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // end == text means strtol read no number, as for "abc" or a lone "-".
    if (end == text) return 0;
    // Clamps both where long is wider than int and where strtol itself overflowed and reported
    // ERANGE.
    if (v > INT_MAX || (errno == ERANGE && v > 0)) return INT_MAX;
    if (v < INT_MIN || (errno == ERANGE && v < 0)) return INT_MIN;
    return static_cast<int>(v);
}

int bounded_value(const char* command, const char* text, int low, int high) {
    // Example: the text "40" for the range 0 to 31 gives 31 and one log line; a null text or one
    // without a number reads as 0, which is returned unlogged when 0 lies in the range.
    const int v = parse_decimal(text);
    if (v >= low && v <= high) return v;
    const int kept = v < low ? low : high;
    // %.40s prints at most 40 characters of the raw text; a null text is logged as empty.
    log_printf("%s value %.40s out of range %d to %d, kept at %d\n", command, text ? text : "", low, high, kept);
    return kept;
}

// ---------------------------------------------------------------- Syllablelist

Syllablelist::Syllablelist() {
    // Its prominence -1 is the end marker at which entries() and entries_in_place() stop.
    dflt.text = "ERROR";
    dflt.label = "";
    dflt.kind = "ERROR";
    dflt.first_sound_index = 0;
    dflt.sound_count = 0;
    dflt.word_start = 0;
    dflt.prominence = -1;
}

Syllablelist::~Syllablelist() = default;

void Syllablelist::restart() {
    clear_keeping_nodes();
    // head is the position before the first entry, where current_ptr() gives null.
    cur = head;
}

int Syllablelist::append(std::string text, std::string_view label, std::string_view kind, int first_sound_index,
                         int sound_count, int word_start, int prominence) {
    // Filled in the node itself: a reused node keeps its strings' buffers.
    Node* n = new_node();
    Syllableinfo& e = n->value;
    // text is taken by value and moved in, so a caller passing a temporary costs no copy.
    e.text = std::move(text);
    // A reused node often holds this label or kind already: a compare
    // costs less than an assignment.
    if (!same_short_text(e.label, label)) e.label.assign(label.data(), label.size());
    if (!same_short_text(e.kind, kind)) e.kind.assign(kind.data(), kind.size());
    e.first_sound_index = first_sound_index;
    e.sound_count = sound_count;
    e.word_start = word_start;
    e.prominence = prominence;
    return link(n);
}

int Soundlist::append(const char* name, int duration, int level, int prominence) {
    Node* n = new_node();
    Soundinfo& s = n->value;
    s.name.assign(name);
    s.duration = duration;
    s.level = level;
    s.prominence = prominence;
    s.point_count = 0;
    return link(n);
}

int Soundlist::append(const std::string& name, int duration, int level, int prominence) {
    Node* n = new_node();
    Soundinfo& s = n->value;
    s.name = name;
    s.duration = duration;
    s.level = level;
    s.prominence = prominence;
    // Points are read only below point_count: a reused node's old points
    // need no clearing.
    s.point_count = 0;
    return link(n);
}

Syllableinfo Syllablelist::remove(int n) { return List<Syllableinfo>::remove(n); }

Syllableinfo* Syllablelist::current_ptr() {
    // Null both before the first entry (cur at head, as after restart) and past the last one (cur
    // null, as after a walk that reached the end).
    if (!cur || cur == head) return nullptr;
    return &cur->value;
}

std::vector<const Syllableinfo*> Syllablelist::entries_in_place() {
    std::vector<const Syllableinfo*> out;
    out.reserve(static_cast<size_t>(count()));  // one allocation, not one per doubling
    Node* n = head->next;
    // Stops at the first entry with prominence -1 or at the list's end.
    for (; n && n->value.prominence != -1; n = n->next) out.push_back(&n->value);
    cur = n ? n->next : nullptr;  // where entries() leaves it
    return out;
}

int Syllablelist::count_to_boundary() {
    if (!cur || cur == head) return 0;
    // Standing on a boundary counts as having reached it, so the answer is 0 there, as it is
    // without a current entry.
    if (cur->value.is_boundary()) return 0;
    // The end of the list ends the last phrase as a boundary would.
    int steps = 0;
    // Example: cur on a syllable, then one more syllable, then a boundary: steps reaches 2 at the
    // boundary.
    for (Node* n = cur->next; n; n = n->next) {
        ++steps;
        if (n->value.is_boundary()) return steps;
    }
    // No boundary followed: the end counts one step past the last entry, so cur on the last entry
    // gives 1.
    return steps + 1;
}

const char* Syllablelist::get_voice() {
    static const char prefix[] = "{Voice:";
    // plen is 7, the prefix without its NUL; the returned value starts right after the colon.
    const size_t plen = sizeof prefix - 1;
    cur = head->next;
    for (Node* n = head->next; n; n = n->next) {
        // The cursor follows the walk: after a match it stands on the entry behind the command;
        // without one it ends null.
        cur = n->next;
        const Syllableinfo& e = n->value;
        // The single-character test on text[1] rejects most commands before the full compare; the
        // returned pointer lies in the entry's own text and holds only while that text is
        // unchanged.
        if (e.is_command() && e.text.size() > 1 && e.text[1] == prefix[1] && e.text.compare(0, plen, prefix) == 0)
            return e.text.c_str() + plen;
    }
    return nullptr;
}

namespace {

// Most commands differ from a name at once, in its first letter: tested
// inline before option_value.
bool may_be_option(const Syllableinfo& e, const char* name) {
    // An empty name matches every command, and option_value then gives its text from position 2.
    if (name[0] == '\0') return e.is_command();
    return e.text.size() >= 2 && e.text[1] == name[0] && e.is_command();
}

// The value of command e when its name begins with `name`, else null.
const char* option_value(const Syllableinfo& e, const char* name) {
    const size_t length = std::strlen(name);
    // The name must follow the opening brace directly: "{Voice:x" matches "Voice", "{ Voice:x"
    // does not.
    if (e.text.size() < 1 + length || e.text.compare(1, length, name) != 0) return nullptr;
    // Past the name and its colon; a command cut short ends at its text's end.
    size_t at = 1 + length + 1;
    // Example: "{Voice:x" with "Voice" gives at = 7 and the value "x"; "{Voice" alone has size 6,
    // so at is pulled back to 6 and the value is empty.
    if (at > e.text.size()) at = e.text.size();
    return e.text.c_str() + at;
}

}  // namespace

const char* Syllablelist::get_option(const char* name) {
    if (!name) return nullptr;
    // Same walk as get_voice: cur ends behind the matching command, or null when no command
    // matches.
    cur = head->next;
    for (Node* n = head->next; n; n = n->next) {
        cur = n->next;
        if (may_be_option(n->value, name))
            if (const char* value = option_value(n->value, name)) return value;
    }
    return nullptr;
}

void Syllablelist::get_options(const char* const names[], const char* values[], size_t count) {
    if (count == 0) return;
    // Every value starts null, so a name without a match reads as null after the call.
    for (size_t i = 0; i < count; ++i) values[i] = nullptr;
    size_t missing = count;
    Node* after_last = nullptr;
    // The walk ends once every name has its value, so later commands are not looked at; one
    // command may answer several names.
    for (Node* n = head->next; n && missing > 0; n = n->next) {
        // Only commands hold options: the other entries are passed at once.
        if (!n->value.is_command()) continue;
        for (size_t i = 0; i < count; ++i) {
            // A name already answered is skipped, so each keeps its first match in list order, as
            // get_option would.
            if (values[i] || !may_be_option(n->value, names[i])) continue;
            values[i] = option_value(n->value, names[i]);
            if (!values[i]) continue;
            --missing;
            // Only the match of the last name decides the cursor, copying where
            // get_option(names[count - 1]) would leave it.
            if (i == count - 1) after_last = n->next;
        }
    }
    // Example: three names of which only the first two are found: values[2] is null and cur ends
    // null, as an unsuccessful get_option walk ends.
    cur = values[count - 1] ? after_last : nullptr;
}

std::vector<Syllableinfo> Syllablelist::entries() {
    std::vector<Syllableinfo> out;
    out.reserve(static_cast<size_t>(count()));
    Node* n = head->next;
    for (; n && n->value.prominence != -1; n = n->next) out.push_back(n->value);
    // Where the walk of get_next would have left the cursor: behind the end
    // element, or at the list's end.
    cur = n ? n->next : nullptr;
    return out;
}

void Syllablelist::print(FILE* out) {
    if (!out) return;
    for (Node* n = head->next; n; n = n->next) {
        const Syllableinfo& e = n->value;
        // Columns: text, kind, label, prominence and sound count, each right-aligned to its width;
        // the end element is printed too.
        std::fprintf(out, "%8s %4s - %6s - %6d - %6d\n", e.text.c_str(), e.kind.c_str(), e.label.c_str(),
                     e.prominence, e.sound_count);
    }
}

// ---------------------------------------------------------------- readers

const char* Syllablelist::read_token(FILE* in) {
    // Cleared first, so a null stream or an immediate end leaves an empty buffer along with the
    // null return.
    token_buffer.clear();
    if (!in) return nullptr;
    bool in_braces = false, cut = false;
    int c;
    while ((c = std::getc(in)) != EOF) {
        // Blanks are dropped anywhere, inside braces too: "{Pause: 50}" reads as "{Pause:50".
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        // '}' ends a command without being kept; a '}' with nothing before it gives an empty
        // token, not null.
        if (c == '}') break;
        if (c == '{') in_braces = true;
        // Characters past 255 are read and dropped, so the rest of an overlong token does not
        // become the next token.
        if (token_buffer.size() < kTokenBufferSize - 1)
            token_buffer += static_cast<char>(c);
        else
            cut = true;
        // '|' is kept as the token's last character, which read() tests for boundary tokens such
        // as "*R[3]|".
        if (c == '|' && !in_braces) break;
    }
    if (cut) log_printf("Token longer than %zu characters cut: %s\n", kTokenBufferSize - 1, token_buffer.c_str());
    // A token ended by the stream's end is still returned; only an end with nothing read gives
    // null.
    if (c == EOF && token_buffer.empty()) return nullptr;
    return token_buffer.c_str();
}

int Syllablelist::read(FILE* in) {
    int added = 1;
    // The opening sentence boundary, counted in added's starting 1.
    append("SATZ", "02", "PGR", 0, 0, 0, 1);
    while (const char* token = read_token(in)) {
        // Copied, as the next read_token overwrites token_buffer.
        const std::string t = token;
        ++added;
        // On an empty token t[0] is the terminating NUL, so it goes on as a syllable with empty
        // text.
        if (t[0] == '{') {
            append(t, "", "COM", 0, 0, 0, 0);
            continue;
        }
        const size_t open = t.find('[');
        // The number after '[': "ha[20]" gives 20; a token without '[' gives 0 and keeps its whole
        // text.
        const int n = open == std::string::npos ? 0 : parse_decimal(t.c_str() + open + 1);
        // A boundary token is '*', one letter, '[' at index 2 and a closing '|': "*W[5]|" gives a
        // GRUPPE with label "10" and prominence 5; R gives a SATZ labelled "12", any other letter
        // one labelled "02".
        if (t.size() >= 2 && t[0] == '*' && open == 2 && t.back() == '|') {
            if (t[1] == 'R')
                append("SATZ", "12", "PGR", 0, 2, 0, n);
            else if (t[1] == 'W')
                append("GRUPPE", "10", "PGR", 0, 0, 0, n);
            else
                append("SATZ", "02", "PGR", 0, 2, 0, n);
            continue;
        }
        // -1 would end every walk of the list.
        const int prominence = n < 0 ? 0 : n;
        // Example: "ha[20]" becomes the syllable "ha" with label "H", since 20 reaches 18; "ha[3]"
        // gets the label "-".
        append(t.substr(0, open), prominence >= 18 ? "H" : "-", "SIL", 0, 0, 0, prominence);
    }
    return added;
}

bool Syllablelist::check_value(const std::string& text, size_t pos) { return pos < text.size(); }

std::string Syllablelist::next_line(const std::string& text, size_t& pos) {
    // Without a further '\n' the line runs to the text's end and pos moves one past it, which
    // stops the loop in parse.
    const size_t end = std::min(text.find('\n', pos), text.size());
    std::string line = text.substr(pos, end - pos);
    // Lines ended by "\r\n" lose the '\r' too: "a\r\nb" gives "a" and then "b".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    return line;
}

namespace {

// The value after a key and its blanks or colons, when the line begins with it.
bool keyed_value(const std::string& line, const char* key, std::string& value) {
    const size_t n = std::strlen(key);
    // Only a prefix test: key "-" matches every line starting with '-'; "bet: 12" with key "bet"
    // gives "12".
    if (line.compare(0, n, key) != 0) return false;
    const size_t from = line.find_first_not_of(" \t:", n);
    value = from == std::string::npos ? std::string() : line.substr(from);
    return true;
}

}  // namespace

int Syllablelist::parse(const std::string& text) {
    int added = 0;
    bool open = false;
    Syllableinfo e;
    auto flush = [&]() {
        // Nothing is appended before the first "-" line.
        if (!open) return;
        if (e.label.size() > kLabelMaxLength) e.label.resize(kLabelMaxLength);
        // first_sound_index is -1 until a sound list is built; a negative prominence is raised to
        // 0 so the -1 end marker cannot appear.
        append(e.text, e.label, e.kind, -1, e.sound_count, 0, e.prominence < 0 ? 0 : e.prominence);
        ++added;
    };
    // Example: the lines "- SIL", "val ha" and "bet 20" add one syllable "ha" of prominence 20,
    // and parse returns 1.
    for (size_t pos = 0; check_value(text, pos);) {
        const std::string line = next_line(text, pos);
        std::string value;
        // Tested first, so any line starting with '-' closes the entry being read and opens a new
        // one, its kind the rest of the line.
        if (keyed_value(line, "-", value)) {
            flush();
            open = true;
            e = Syllableinfo();
            e.kind = value;
        } else if (!open) {
            continue;
        } else if (keyed_value(line, "val", value)) {
            e.text = value;
        } else if (keyed_value(line, "pros", value)) {
            e.label = value;
        } else if (keyed_value(line, "bet", value)) {
            e.prominence = parse_decimal(value.c_str());
        } else if (keyed_value(line, "pos", value)) {
            e.sound_count = parse_decimal(value.c_str());
        }
    }
    // The last entry has no "-" line after it and is appended here.
    flush();
    return added;
}

// ---------------------------------------------------------------- Soundlist

Soundlist::Soundlist() {
    dflt.name = "";
    // duration -1 marks the end element, which missing_sound() hands out for a missing sound.
    dflt.duration = -1;
    dflt.level = -1;
    dflt.point_count = 0;
}

Soundlist::~Soundlist() = default;

void Soundlist::restart() {
    clear_keeping_nodes();
    cur = head;
    // running_time restarts at 0 too; print_pitch adds to it and keep_only saves it across its own
    // restart.
    running_time = 0;
}

Soundinfo* Soundlist::missing_sound() {
    syndata_error("Soundlist_get", "no such sound", kErrorSilent);
    // Reset on every call, so changes made through an earlier scratch pointer do not carry over.
    scratch = dflt;
    return &scratch;
}

Soundinfo Soundlist::previous() {
    // After get(n) the cursor is on n; after get_next it stands behind the
    // sound returned (null after the last one).
    if (!cur) return tail != head ? tail->value : dflt;
    // At head or on the first sound there is none before.
    if (cur == head || !cur->prev || cur->prev == head) return dflt;
    return cur->prev->value;
}

template <class Keep>
void Soundlist::keep_only(Keep keep) {
    std::vector<Soundinfo> kept;
    kept.reserve(static_cast<size_t>(count()));
    for (Node* n = head->next; n; n = n->next)
        if (keep(n->value, kept.empty() ? nullptr : &kept.back())) kept.push_back(std::move(n->value));
    // restart() zeroes running_time; it is saved and put back so filtering does not shift pitch
    // times.
    const long time = running_time;
    restart();
    running_time = time;
    // The kept sounds were moved out of their nodes before restart; they are appended again in
    // order.
    for (Soundinfo& s : kept) append(std::move(s));
}

void Soundlist::drop_empty() {
    keep_only([](const Soundinfo& s, const Soundinfo*) { return s.duration > 0; });
}

void Soundlist::drop_repeats() {
    keep_only([](const Soundinfo& s, const Soundinfo* before) {
        if (!before) return true;
        // Two pauses in a row both stay; any other name equal to the one kept before is dropped.
        if (s.name == before->name && before->name != kPauseSymbol) return false;
        const bool devoiced_before =
            s.name.size() == 1 && before->name.size() == 2 && before->name[0] == s.name[0] && before->name[1] == '0';
        return !devoiced_before;
    });
}

void Soundlist::print_pitch(FILE* out) {
    if (!out) return;
    static const char voiced[] = "aeiou29EIOYyY6@mnRlN";
    for (Node* n = head->next; n; n = n->next) {
        const Soundinfo& s = n->value;
        // Only sounds whose name begins with one of the letters of voiced print points, but
        // running_time grows by every sound's duration.
        if (!s.name.empty() && std::strchr(voiced, s.name[0])) {
            // point_count is clamped to 0..30, the size of the point arrays.
            int points = s.point_count < 0 ? 0 : (s.point_count > kMaxPitchPoints ? kMaxPitchPoints : s.point_count);
            for (int i = 0; i < points; ++i)
                std::fprintf(out, "%ld %3.0f\n", static_cast<long>(s.point_time[i]) + running_time,
                             static_cast<double>(s.point_f0[i]));
        }
        running_time += s.duration;
    }
}

// ---------------------------------------------------------------- Proslist

Proslist::Proslist() {
    // syldur -1 marks the end element, where print stops.
    dflt.syldur = -1.0f;
}

Proslist::~Proslist() = default;

void Proslist::restart() {
    clear_keeping_nodes();
    cur = head;
}

int Proslist::append(float syldur, float delay, float amplitude, float betali, float betare) {
    Prosinfo p;
    p.syldur = syldur;
    p.delay = delay;
    p.amplitude = amplitude;
    p.betali = betali;
    p.betare = betare;
    return List<Prosinfo>::append(p);
}

void Proslist::print(FILE* out) {
    if (!out) return;
    for (Node* n = head->next; n; n = n->next) {
        const Prosinfo& p = n->value;
        // The end element and everything after it are left out.
        if (p.syldur == -1.0f) break;
        std::fprintf(out, "%8f %8f %8f %8f %8f\n", static_cast<double>(p.syldur), static_cast<double>(p.delay),
                     static_cast<double>(p.amplitude), static_cast<double>(p.betali),
                     static_cast<double>(p.betare));
    }
}
