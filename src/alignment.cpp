/*
 * Aligns a sentence's units to its sounds in one left-to-right walk. Alignment::run compares where
 * each unit ends with where its successor starts, counted in sounds. A gap of more than half a
 * sound is filled with units looked up in the cluster table; an overlap of more than half a sound
 * is trimmed, and units it fully covers are removed. Filling builds a text from the gap's sound
 * names, picks a start and an end consonant in it, takes the table cell for that pair, and sets
 * borders and lengths on the new unit and its neighbours before inserting it. The member e, the
 * expected start of the current unit, is shared by every step and is lowered wherever an existing
 * unit is shortened, while GapFill's insertion index keeps pointing at the following unit as units
 * go in before it.
 */
#include "alignment.h"

#include <cmath>
#include <cstring>
#include <string>

#include "diag.h"
#include "phonemes.h"
#include "sentence_lists.h"
#include "unit_list.h"
#include "unit_text.h"

namespace {

// The unit that goes between two consonants, by the first (rows) and the
// second (columns), both in the order "bdgptkvzZjfsSCxmnNlRh6" and the
// second also 'X': its name, '.', and the kind to look it up with.
const char* const cluster_unit_table[kClusterRows][kClusterColumns] = {
    /* b */ {"bv.k", "bd.k", "bg.k", "bv.k", "bd.k", "bg.k", "bv.k", "bz.k", "bZ.k", "bj.k", "bv.k", "bd.k", "bd.k", "bg.k", "bg.k", "b=m.l", "b=n.l", "bN.k", "blE:.a", "bRE:.a", "bg.k", "-", "bd.k"},
    /* d */ {"db.k", "dz.k", "dg.k", "db.k", "dz.k", "dg.k", "dv.k", "dz.k", "dZE:.a", "dj.k", "db.k", "dz.k", "dz.k", "dg.k", "dg.k", "dm.k", "d=n.l", "dN.k", "d=l.l", "dRE:.a", "dg.k", "-", "db.k"},
    /* g */ {"gb.k", "gd.k", "gj.k", "gb.k", "gd.k", "gj.k", "gv.k", "gz.k", "gZ.k", "gj.k", "gb.k", "gd.k", "gd.k", "gj.k", "gj.k", "gmE:.a", "gnE:.a", "g=N.l", "glE:.a", "gRE:.a", "gj.k", "-", "gd.k"},
    /* p */ {"Epf.s", "Ept.s", "Epk.s", "Epf.s", "Ept.s", "Epk.s", "pvU.a", "psa:.a", "pZ.k", "pjE:.a", "pfi:.a", "psa:.a", "EpS.s", "Epk.s", "Epk.s", "pmi:.a", "pnI.a", "pN.k", "plE:.a", "pRE:.a", "ph0.k", "-", "Ep.e"},
    /* t */ {"Etp.s", "Ets.s", "Etk.s", "Etp.s", "Ets.s", "Etk.s", "tvi:.a", "tsE:.a", "EtS.s", "tjE:.a", "Etp.s", "Ets.s", "EtS.s", "Etk.s", "Etk.s", "tmi:.a", "tnU.a", "tN.k", "tli:.a", "tRE:.a", "th0.k", "-", "Et.e"},
    /* k */ {"Ekp.s", "Ekt.s", "EkS.s", "Ekp.s", "Ekt.s", "EkS.s", "kvE:.a", "ksE:.a", "kZ.k", "kjE:.a", "Ekp.s", "ksE:.a", "EkS.s", "EkS.s", "EkS.s", "kmi:.a", "knE:.a", "k=N.l", "klE:.a", "kRE:.a", "kh0.k", "-", "Ek.e"},
    /* v */ {"vb.k", "vd.k", "vg.k", "vp.k", "vt.k", "vk.k", "vp.k", "vz.k", "vZ.k", "vj.k", "vp.k", "vt.k", "vt.k", "vk.k", "vk.k", "vm.k", "v=n.l", "vN.k", "v=l.l", "vRa:.a", "vh.k", "-", "vb.k"},
    /* z */ {"zb.k", "zd.k", "zg.k", "zp.k", "zt.k", "zk.k", "zv.k", "zd.k", "zd.k", "zj.k", "zp.k", "zt.k", "zt.k", "zk.k", "zk.k", "zm.k", "z=n.l", "zN.k", "z=l.l", "zR.k", "zh.k", "-", "zd.k"},
    /* Z */ {"Zb.k", "Zd.k", "Zg.k", "Zp.k", "Zt.k", "Zk.k", "Zv.k", "Zz.k", "Zz.k", "Zj.k", "Zp.k", "Zt.k", "Zt.k", "Zk.k", "Zk.k", "Zm.k", "Zn.k", "ZN.k", "Zl.k", "ZR.k", "Zh.k", "-", "Zd.k"},
    /* j */ {"jb.k", "jd.k", "jg.k", "jp.k", "jt.k", "jk.k", "jv.k", "jz.k", "jZ.k", "jk.k", "jp.k", "jt.k", "jt.k", "jk.k", "jk.k", "jm.k", "jn.k", "jN.k", "jl.k", "jR.k", "jh.k", "-", "jk.k"},
    /* f */ {"Efp.s", "Eft.s", "Efk.s", "Efp.s", "Eft.s", "Efk.s", "fv0.k", "Eft.s", "fZ.k", "fj0.k", "Efp.s", "Eft.s", "Eft.s", "Efk.s", "Efk.s", "f=m.l", "f=n.l", "fN.k", "flE:.a", "fRE:.a", "fh0.k", "-", "Ef.s"},
    /* s */ {"Esp.s", "Est.s", "Esk.s", "Esp.s", "Est.s", "Esk.s", "svE:.a", "Est.s", "sZ.k", "sj0.k", "Esp.s", "Est.s", "Est.s", "Esk.s", "Esk.s", "smO.a", "snI.a", "sN.k", "slE:.a", "sR0.k", "sh0.k", "-", "Es.s"},
    /* S */ {"ESp.s", "ESt.s", "ESk.s", "ESp.s", "ESt.s", "ESk.s", "SvE:.a", "ESt.s", "SZ.k", "Sj0.k", "ESp.s", "ESt.s", "ESt.s", "ESk.s", "ESk.s", "SmE:.a", "SnE:.a", "SN.k", "SlE:.a", "SRE:.a", "Sh0.k", "-", "ES.s"},
    /* C */ {"ECp.s", "ECt.s", "ECk.s", "ECp.s", "ECt.s", "ECk.s", "Cv0.k", "ECt.s", "CZ.k", "Cj0.k", "ECp.s", "ECt.s", "ECt.s", "ECk.s", "ECk.s", "Cm.k", "C=n.l", "CN.k", "C=l.l", "CR0.k", "Ch0.k", "-", "EC.e"},
    /* x */ {"axp.s", "axt.s", "axk.s", "axp.s", "axt.s", "axk.s", "xv0.k", "axt.s", "xZ.k", "xj0.k", "axp.s", "axt.s", "axt.s", "axk.s", "axk.s", "xm.k", "x=n.l", "xN.k", "x=l.l", "xR0.k", "xh0.k", "-", "Ux.e"},
    /* m */ {"mb.k", "md.k", "mg.k", "Emp.e", "Emt.e", "mk.k", "mv.k", "mz.k", "mZ.k", "mj.k", "Emp.e", "Emt.e", "Emt.e", "mk.k", "mk.k", "Emp.e", "mn.k", "mN.k", "ml.k", "mR.k", "mh.k", "-", "Em.e"},
    /* n */ {"nb.k", "nd.k", "ng.k", "Enp.e", "Ent.e", "Enk.e", "nv.k", "nz.k", "nZ.k", "nj.k", "Enp.e", "Ent.e", "Ent.e", "Enk.e", "Enk.e", "nm.k", "Ent.e", "ng.k", "nl.k", "nR.k", "nh.k", "-", "En.e"},
    /* N */ {"Nb.k", "Nd.k", "Ng.k", "Np.k", "ENt.e", "ENk.e", "Nv.k", "Nz.k", "NZ.k", "Nj.k", "Np.k", "ENt.e", "ENt.e", "ENk.e", "ENk.e", "Nm.k", "Nn.k", "ENk.e", "Nl.k", "NR.k", "Nh.k", "-", "EN.e"},
    /* l */ {"lb.k", "ld.k", "lg.k", "Elp.e", "Elt.e", "Elk.e", "lv.k", "lz.k", "lZ.k", "lj.k", "Elp.e", "Elt.e", "Elt.e", "Elk.e", "Elk.e", "Elm.e", "@ln.e", "lN.k", "Elt.e", "lR.k", "lh.k", "-", "El.e"},
    /* R */ {"Rb.k", "Rd.k", "Rg.k", "ERp.e", "ERt.e", "ERk.e", "Rv.k", "Rz.k", "RZ.k", "Rj.k", "ERp.e", "ERt.e", "ERt.e", "ERC.e", "ERk.e", "ERm.e", "ERn.e", "RN.k", "ERl.e", "ERk.e", "Rh.k", "-", "ER.e"},
    /* h */ {"hU.a", "hI.a", "ha:.a", "hU.a", "hI.a", "ha:.a", "hU.a", "hI.a", "hE:.a", "ha:.a", "hU.a", "hI.a", "hE:.a", "hE:.a", "ha:.a", "hU.a", "hI.a", "ha:.a", "hI.a", "ha:.a", "ha:.a", "ha:.a", "h@.a"},
    /* 6 */ {"E:6p.e", "E:6t.e", "E:6k.e", "E:6p.e", "E:6t.e", "E:6k.e", "E:6p.e", "E:6t.e", "E:6t.e", "E:6k.e", "E:6p.e", "E:6t.e", "E:6t.e", "E:6k.e", "E:6k.e", "=6m.e", "=6n.e", "=6.e", "=6l.e", "=6R.e", "=6.e", "=6.e", ""},
};

// '\0' never counts as contained, whatever the string holds.
bool contains(const std::string& s, char c) { return c != '\0' && s.find(c) != std::string::npos; }

// The name holds '=' directly followed by c.
bool syllabic_before(const std::string& name, char c) {
    // The loop stops one short of the end because the '=' needs a character after it; a name of
    // fewer than two characters gives false.
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == '=' && name[i + 1] == c) return true;
    return false;
}

// The filling of one gap between o and v: the gap text and the walk over it.
struct GapFill {
    std::string T;  // the sounds from o's last to v's first, pauses as 'X'
    // len caches T's size. T is built from whole sound names, so its positions count characters,
    // not sounds, and a name of several characters spans several positions.
    long len = 0;
    long p = 0;  // start sound of the next cluster unit
    long q = 0;  // its end sound
    // start and end hold the characters at p and q that chose the table row and the table column.
    char start = '\0';
    char end = '\0';
    int H = 0;  // the unit before ends at a closure, a pause or its own end
    // start_sound copies H into S, so a unit that ended at a closure or a pause makes the next one
    // start there too; S of 0 puts the join in the middle of the start sound.
    int S = 0;  // the cluster unit starts at a closure or a pause
    // Only the first insertion of a gap moves o's right border into the middle of the start sound;
    // later units join the unit inserted before them.
    bool first_insertion = true;
    size_t insert_at = 0;  // where the next cluster unit goes; v sits there
};

// unit: insert the unit found; none: a "-" cell, so p skips to the end sound; stop: an empty cell
// or a name the lookup lacks ends the filling.
enum class Cell { unit, none, stop };

// The walk over one sentence's units.
class Alignment {
public:
    // Holds references only: the walk edits the caller's vector in place, and sounds and lookup
    // must outlive the object.
    Alignment(std::vector<Unitinfo>& units, const UnitSounds& sounds, const UnitLookup& lookup)
        : u(units), sounds(sounds), lookup(lookup) {}
    void run();

private:
    // Both return the index of v after their insertions and removals.
    size_t fill_gap(size_t o, size_t v);
    // r is the overlap in sounds and is positive.
    size_t trim_overlap(size_t o, size_t v, float r);
    // Merges a two-sound suffix unit into the unit before it; true when it did.
    bool merge_suffix(size_t& o);

    GapFill open_gap(size_t o, size_t v) const;
    // Both return the row (column) of the sound in the cluster table, -1 when the filling stops.
    static int start_sound(GapFill& g);
    static int end_sound(GapFill& g);
    Cell cluster_unit_for(int row, int column, Unitinfo& U) const;
    void set_left_border(GapFill& g, Unitinfo& U, Unitinfo& o);
    void set_right_border(GapFill& g, Unitinfo& U, const Unitinfo& v);
    void right_border_normal(GapFill& g, Unitinfo& U, const Unitinfo& v);
    static std::string right_border_special(const GapFill& g, const std::string& name);
    static std::string right_border_before_pause(const GapFill& g, const std::string& name);
    void insert_cluster_unit(GapFill& g, Unitinfo& U);
    void close_gap(const GapFill& g);

    std::vector<Unitinfo>& u;
    const UnitSounds& sounds;
    const UnitLookup& lookup;
    float e = 1.0f;  // where the current unit is expected to start
};

void Alignment::run() {
    // A list of one unit has no pair to compare and is left as it is.
    if (u.empty()) return;
    size_t o = 0;
    float f = 0;  // -0.5 when o starts in the middle of its first sound
    // The size is read on every pass because filling inserts units and trimming erases them. o
    // then jumps to v's new index, so inserted units are never walked again.
    while (o + 1 < u.size()) {
        size_t v = o + 1;
        if (debug_level > 2) log_printf("a->f %d add %f\n", u[o].first_sound, static_cast<double>(e));
        if (debug_level > 0 && trunc_int(e) != u[o].first_sound) log_printf("ADDMISMATCH\n");
        // e moves on to v's expected start before any filling; the fill and trim steps lower it
        // again when they shorten o.
        e += u[o].length;
        // Example: o at sound 4 with length 2 ends at 6 when f is 0, or at 6.5 when o began
        // mid-sound (f -0.5). v at 8 then gives a gap of 2 or 1.5 to fill; v at 5 gives an overlap
        // of 1 or 1.5 to trim. Differences within half a sound count as a clean join.
        const float g = static_cast<float>(u[v].first_sound) - (static_cast<float>(u[o].first_sound) + u[o].length - f);
        if (g > 0.5f)
            v = fill_gap(o, v);
        else if (g < -0.5f)
            v = trim_overlap(o, v, -g);
        // f for the next pair comes from v's left border: a leading '&' marks a start in a sound's
        // middle, so that unit ends half a sound after first_sound plus length.
        f = at(u[v].left_border, 0) == '&' ? -0.5f : 0.0f;
        o = v;
    }
}

size_t Alignment::fill_gap(size_t oi, size_t vi) {
    GapFill g = open_gap(oi, vi);
    // The filling goes on while at least two characters remain after p. Each inserted unit leaves
    // p on its end sound, so neighbouring inserted units share that sound.
    while (g.p < g.len - 1) {
        const int row = start_sound(g);
        if (row < 0) break;
        const int column = end_sound(g);
        if (column < 0) break;
        Unitinfo U;
        const Cell cell = cluster_unit_for(row, column, U);
        if (cell == Cell::stop) break;
        if (cell == Cell::none) {
            g.p = g.q + 1;
            continue;
        }
        set_left_border(g, U, u[oi]);
        // u[g.insert_at] is v itself, pushed one place on by every insertion so far.
        set_right_border(g, U, u[g.insert_at]);
        insert_cluster_unit(g, U);
    }
    close_gap(g);
    return g.insert_at;
}

GapFill Alignment::open_gap(size_t oi, size_t vi) const {
    GapFill g;
    // From o's last, possibly half-covered, sound to v's first.
    const int from = trunc_int(static_cast<float>(u[oi].first_sound) + u[oi].length - 0.5f);
    for (int k = from; k <= u[vi].first_sound; ++k) {
        const std::string& name = sounds.at(k).name;
        // Pauses become 'X', and so does '?' everywhere but at the first position, which is o's
        // own sound.
        g.T += name == "pau" || (k > from && name == "?") ? std::string("X") : name;
    }
    g.len = static_cast<long>(g.T.size());
    // o ends in a vowel: the filling starts behind it and does not split it.
    if (is_vowel_start(at(g.T, 0))) {
        g.p = g.T[0] == '=' ? 2 : 1;
        if (one_of(at(g.T, g.p), "IYU:~")) ++g.p;
        g.H = 1;
    }
    // The first unit goes straight after o.
    g.insert_at = oi + 1;
    return g;
}

int Alignment::start_sound(GapFill& g) {
    const std::string& T = g.T;
    long& p = g.p;
    // With two characters left, where the second is '0' or the first is '_', no consonant pair
    // remains, and the filling ends.
    if (g.len == p + 2 && (T[static_cast<size_t>(p + 1)] == '0' || T[static_cast<size_t>(p)] == '_')) return -1;
    g.S = g.H;
    // Marks before the consonant are skipped in a fixed order: '0', '=', a pause 'X', a '_' with
    // the character after it, and another '0'. A pause, a '_' or an 'h' makes the unit start at a
    // closure or pause (S = 1).
    if (at(T, p) == '0') p += 1;
    if (at(T, p) == '=') p += 1;
    if (at(T, p) == 'X') {
        p += 1;
        g.S = 1;
    }
    if (at(T, p) == '_') {
        p += 2;
        g.S = 1;
    }
    if (at(T, p) == 'h') g.S = 1;
    if (at(T, p) == '0') p += 1;
    g.start = at(T, p);
    if (debug_level > 1) log_printf("Syll %s Startsound %c\n", T.c_str(), g.start);
    const int row = consonant_index(g.start);
    // Only indexes below kClusterRows have a row; any other index, or -1, ends the filling after a
    // log line.
    if (row < 0 || row >= kClusterRows) {
        log_printf("Fill_Unit: Sound not found %c\n", g.start);
        return -1;
    }
    return row;
}

int Alignment::end_sound(GapFill& g) {
    const std::string& T = g.T;
    const long len = g.len;
    long& q = g.q;
    // The end sound starts as the character after p. H is reset because from here on it describes
    // this unit's end.
    q = g.p + 1;
    g.H = 0;
    if (at(T, q) == '0') q = g.p + 2;
    if (at(T, q) == '=') q += 1;
    // A pause or an 'h' at the end sound, or a pause right after it, means this unit ends at a
    // closure, a pause or its own end (H = 1).
    if (at(T, q + 1) == 'X' || at(T, q) == 'X' || at(T, q) == 'h') g.H = 1;
    if (at(T, q) == '_') {
        g.H = 1;
        q += 2;
        // Skipping '_' and its following character can run past T, so q is held at T's last
        // character.
        if (q >= len) q = len - 1;
    }
    if (at(T, q) == '0') {
        q += 1;
        // After a final '0', q falls back to len - 2, the character just before that '0'.
        if (q >= len) q = len - 2;
    }
    if (q <= g.p) return -1;  // a gap text that ends here has no end sound
    g.end = at(T, q);
    if (debug_level > 1) log_printf("Syll %s Endsound %c\n", T.c_str(), g.end);
    const int column = consonant_index(g.end);
    // The negative column is still returned after the log line, and fill_gap stops on it.
    if (column < 0) log_printf("Sound not found in FU %c\n", g.end);
    return column;
}

Cell Alignment::cluster_unit_for(int row, int column, Unitinfo& U) const {
    // Example: the cell "bv.k" (row b, column b) splits at its last dot into the name "bv", looked
    // up with kind 'k'.
    const std::string cell = cluster_unit_table[row][column];
    if (cell.empty()) {
        syndata_error("Fill_unit", "Result NULL", kErrorSkipped);
        return Cell::stop;
    }
    if (cell == "-") return Cell::none;
    const size_t dot = cell.rfind('.');
    const char kind = cell[dot + 1];
    U.name = find_unit(lookup, cell.substr(0, dot), kind);
    if (U.name.empty()) {
        syndata_error("Fill_Unit", "Unit not found", kErrorSkipped);
        return Cell::stop;
    }
    U.kind = kind;
    // The length starts at one sound; the border setters add to it and take from it.
    U.length = 1;
    return Cell::unit;
}

void Alignment::set_left_border(GapFill& g, Unitinfo& U, Unitinfo& o) {
    const char start = g.start;
    std::string left;
    // A plosive start puts the join at its closure, and the unit takes two sounds. When the
    // plosive is T's first character, o's own last sound, o gives up two sounds and ends at that
    // same closure.
    if (is_plosive_start(start)) {
        g.S = 1;
        left = "_";
        U.length = 2;
        if (g.p == 0) {
            o.right_border = std::string("_") + g.T[0];
            o.length -= 2;
            e -= 2;
        }
    }
    // S = 0 puts the join in the middle of the start sound, and each side gets half of it. Example
    // for a non-plosive start c on the first insertion: o's right border becomes "&c" and o loses
    // 0.5; the new unit's left border is "&c" and its length drops to 0.5 before the right border
    // adds to it.
    if (g.S == 0) {
        if (g.first_insertion) {
            // '=' is added when o's name has '=' directly before the start sound.
            o.right_border = std::string("&") + (syllabic_before(o.name, start) ? "=" : "") + start;
            o.length -= 0.5f;
            e -= 0.5f;
        }
        left += '&';
        U.length -= 0.5f;
    }
    // A unit whose name begins with '=' carries the '=' in its left border as well.
    if (U.name[0] == '=') left += '=';
    left += start;
    U.left_border = left;
}

// There are three cases. A pause at the end uses the before-pause border. An end sound named in
// the unit and distinct from its start gets the normal border. Anything else ends at a closure (H
// = 1) with the special border.
void Alignment::set_right_border(GapFill& g, Unitinfo& U, const Unitinfo& v) {
    if (g.end == 'X') {
        U.right_border = right_border_before_pause(g, U.name);
    } else if (contains(U.name, g.end) && g.end != g.start) {
        right_border_normal(g, U, v);
    } else {
        g.H = 1;
        U.right_border = right_border_special(g, U.name);
    }
    if (debug_level > 1) log_printf("Endmark %s\n", U.right_border.c_str());
}

std::string Alignment::right_border_before_pause(const GapFill& g, const std::string& name) {
    if (debug_level > 1) log_printf("Endmark set before X\n");
    // The border is the character in the unit's name that follows its start sound. None, or a
    // start that is missing from the name, gives "-", the unit's own end.
    const size_t k = name.find(g.start);
    const char c = k == std::string::npos ? '\0' : at(name, static_cast<long>(k) + 1);
    return c == '\0' ? std::string("-") : (is_plosive_start(c) ? "_" : "") + std::string(1, c);
}

void Alignment::right_border_normal(GapFill& g, Unitinfo& U, const Unitinfo& v) {
    const std::string& T = g.T;
    long& q = g.q;
    const char end = g.end;
    std::string right;
    // The end sound is counted in full and then partly taken back: all of it for a plosive, whose
    // border is its closure, and half of it for a mid-sound join (H still 0). Example: a unit left
    // at 0.5 by a mid-sound start grows to 1.5, then ends at 1.0, half of each sound.
    U.length += 1;
    if (is_plosive_start(end)) {
        right = "_";
        U.length -= 1;
        g.H = 1;
    }
    if (g.H == 0) {
        right = "&";
        // '=' is added when the unit's name holds '=' anywhere but at its start.
        if (contains(U.name, '=') && U.name[0] != '=') right += '=';
        U.length -= 0.5f;
        if (debug_level > 1) log_printf("Endmark set normally X\n");
    }
    right += end;
    if (contains(U.name, '0')) right += '0';
    // A pause or an 'h' after the end sound makes the unit run to its own end ("-"). q moves past
    // that sound and a '0', and the length gains back the rest of the end sound: one more sound
    // after a plosive or a '_' border, or the half that a mid-sound join took off.
    if (at(T, q + 1) == 'X' || at(T, q) == 'h') {
        if (debug_level > 1) log_printf("Endmark set before X or h %c\n", at(T, q));
        q += 1;
        if (at(T, q) == '0') q += 1;
        if (g.H) {
            if (is_plosive_start(at(T, q - 1)) && at(T, q) != 'h' && at(T, q) != '0') U.length += 1;
            if (right[0] == '_') U.length += 1;
        } else {
            if (debug_level > 1) log_printf("Sound counter increased by 0.5\n");
            U.length += 0.5f;
        }
        g.H = 1;
        right = "-";
    }
    // When an 'h' (possibly followed by '0') lies just before q, v's left border holds 'h', and v
    // starts less than two sounds after e (three after a plosive start), the 'h' is left to v. The
    // border becomes "h" or "h0" and the unit is one sound shorter.
    if (((q > 0 && at(T, q - 1) == 'h' && at(T, q) != 'h') || (q > 1 && at(T, q - 2) == 'h' && at(T, q - 1) == '0')) &&
        contains(v.left_border, 'h')) {
        // e is still this unit's start here, because insert_cluster_unit adds the unit's length
        // only afterwards.
        const float D = static_cast<float>(v.first_sound) - e;
        if (D < (is_plosive_start(g.start) ? 3 : 2)) {
            if (debug_level > 1) log_printf("Endmark set h %c and %s\n", at(T, q), v.left_border.c_str());
            g.H = 1;
            right = U.name.find("h0") != std::string::npos ? "h0" : "h";
            U.length -= 1;
        }
    }
    U.right_border = right;
}

std::string Alignment::right_border_special(const GapFill& g, const std::string& name) {
    static const char* const after_voiced[][2] = {{"bv", "v"}, {"dz", "z"}, {"dg", "_g"}, {"gj", "j"}};
    static const char* const after_other[][2] = {{"Epf", "f"}, {"Ets", "s"}, {"EkS", "S"}, {"psa:", "s"},
                                                 {"tsE:", "s"}, {"ksE:", "s"}, {"=6", "-"},  {"ng", "_g"},
                                                 {"hI", "I"},   {"hU", "U"},   {"hE:", "E:"}, {"ha:", "a:"}};
    const bool voiced = symbol_start(g.start).voiced_plosive;
    // By default the border is '_' plus the class of the end sound, voiced or voiceless by whether
    // the start sound is a voiced plosive. A unit whose whole name appears in the matching list
    // takes the listed border instead.
    std::string right = std::string("_") + (voiced ? voiced_class(g.end) : voiceless_class(g.end));
    if (voiced) {
        for (const auto& m : after_voiced)
            if (name == m[0]) right = m[1];
    } else {
        for (const auto& m : after_other)
            if (name == m[0]) right = m[1];
    }
    if (debug_level > 1) log_printf("Endmark set special\n");
    return right;
}

void Alignment::insert_cluster_unit(GapFill& g, Unitinfo& U) {
    // The unit starts at the whole sound under e, and e then moves past it, so the next unit
    // starts where this one ends.
    U.first_sound = trunc_int(e);
    g.first_insertion = false;
    e += U.length;
    // Inserting at insert_at pushes v one place on, and the increment keeps insert_at on v.
    u.insert(u.begin() + static_cast<long>(g.insert_at), U);
    ++g.insert_at;
    // The end sound becomes the start sound of the next unit.
    g.p = g.q;
}

void Alignment::close_gap(const GapFill& g) {
    Unitinfo& v = u[g.insert_at];
    // v starts in the middle of the sound where the last inserted unit
    // ends; without one (a filling that failed or found only "-" cells)
    // nothing joins v there. A v already starting in a sound's middle keeps
    // its border.
    if (g.H == 0 && !g.first_insertion && at(v.left_border, 0) != '&' && v.left_border.size() < kBorderMax) {
        // The size check keeps the border at most kBorderMax characters long after the '&' goes
        // in.
        v.left_border = "&" + v.left_border;
        v.length -= 0.5f;
    }
}

bool Alignment::merge_suffix(size_t& o) {
    // No merge takes place when the suffix is the list's first unit or when the unit before
    // already ends at its own end ("-").
    if (o == 0 || u[o - 1].right_border == "-") return false;
    Unitinfo& P = u[o - 1];
    // P takes the suffix's two sounds and then ends at its own end. Erasing the suffix leaves o on
    // P, and the caller lowers v to match. e stays, because the sounds stay covered.
    P.length += 2;
    P.right_border = "-";
    u.erase(u.begin() + static_cast<long>(o));
    --o;
    return true;
}

size_t Alignment::trim_overlap(size_t o, size_t v, float r) {
    // This is a suffix unit (kind 's') of exactly two sounds that starts at a closure.
    auto two_sound_suffix = [this](size_t i) {
        return u[i].kind == 's' && u[i].length == 2.0f && at(u[i].left_border, 0) == '_';
    };
    // The loop walks back from o, shortening it by the overlap, or removing it when it is no
    // longer than what is left. Example: r 1.5 with o of length 1 removes o and leaves r 0.5; the
    // unit before then goes from 3 to 2.5 and takes v's left border as its right border.
    while (r > 0) {
        Unitinfo& unit = u[o];
        const std::string& left = u[v].left_border;
        // o now ends where v begins, so its right border is v's left border, preceded by '=' when
        // o's name has '=' directly before that border's first character.
        unit.right_border = (syllabic_before(unit.name, at(left, 0)) ? "=" : "") + left;
        if (unit.length > r) {
            unit.length -= r;
            e -= r;
            if (two_sound_suffix(o) && merge_suffix(o)) --v;
            break;
        }
        r -= unit.length;
        e -= unit.length;
        // The list's first unit is never walked past: what it overlaps stays.
        if (o == 0) {
            u.erase(u.begin());
            --v;
            break;
        }
        // Removing o shifts v down by one. The walk goes on with the unit before, and a two-sound
        // suffix there is merged only while less than two sounds of overlap remain.
        u.erase(u.begin() + static_cast<long>(o));
        --v;
        --o;
        if (two_sound_suffix(o) && r < 2 && merge_suffix(o)) --v;
    }
    return v;
}

}  // namespace

// Gives null for any row or column outside the table, otherwise the cell's text.
const char* cluster_unit(int row, int column) {
    if (row < 0 || row >= kClusterRows || column < 0 || column >= kClusterColumns) return nullptr;
    return cluster_unit_table[row][column];
}

// Each call makes a new walk. e starts at 1, so the first unit is expected at sound 1; the units
// are edited in place.
void Fill_Unit(std::vector<Unitinfo>& units, const UnitSounds& sounds, const UnitLookup& lookup) {
    Alignment(units, sounds, lookup).run();
}
