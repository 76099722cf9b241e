#!/usr/bin/env python3
"""Converts the German Wiktionary headwords of FreeDict dictionaries (dictd
format: "word /ipa/ /ipa/ <pos, gender>" lines) into a kelvara lexicon source.

usage: convert.py CORE.lex[:HAND.lex...] OUT.lex DICT.dict[.dz]...

Spellings already in CORE.lex or another hand-written source are skipped. The output is ISO-8859-1, sorted by
the search key (see lexfile.py), one line per spelling with all its tags. Of a
headword's IPA variants the standard one is chosen (see choose); a second pass
lets a word with several readings take the one its compounds use.
"""
import gzip
import re
import sys
import unicodedata

import lexfile

HEADER = """# kelvara lexicon, generated part: German single-word lemmas of Wiktionary
# (CC-BY-SA-3.0, by Wiktionary's contributors), taken from the FreeDict+WikDict
# dictionaries deu-fra, deu-swe, deu-spa, deu-pol and deu-rus and converted
# by tools/wiktionary/regenerate.sh. Do not edit: regenerate.
"""

# Part of speech (first item of <...>) to tag; None drops the entry.
POS_TAGS = {
    "n": "NOM", "masc": "NOM", "fem": "NOM", "neut": "NOM", "pn": "NAM",
    "v": "VRB", "adj": "QPV", "adv": "QAV", "Adverb": "QAV",
    "pronominalAdverb": "QAV", "preposition": "ADD", "postposition": "ADD",
    "interjection": "INJ", "numeral": "NUM", "particle": "MOD",
    "article": "ART", "indefinitePronoun": "PRO", "demonstrativePronoun": "PRO",
}
TAG_ORDER = ["NOM", "NAM", "VRB", "QPV", "QAV", "NUM", "ADD", "PRO", "ART", "MOD", "INJ"]

HEADWORD = re.compile(r"^(\S+) ((?:/[^/]*/ ?)+)(?:<([^>]*)>)?\s*$")
LETTERS = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
              "\xE4\xF6\xFC\xC4\xD6\xDC\xDF\xE1\xE0\xE2\xEC\xED\xEE\xF2\xF3\xF4\xFA\xF9"
              "\xFB\xE9\xE8\xEA\xF1\xD1")

NONSYL, SYL, SYL2, NASAL, LONG = "\u032F", "\u0329", "\u030D", "\u0303", "\u02D0"
DROPPED_MARKS = set("\u0325\u030A\u031D\u032A\u033A\u0306\u0311\u031A\u0361\u035C"
                    "\u203F.\u02B2\u02B0\u02B1\u02B6\u2060\u200B")

VOWELS = {"a": "a", "\u0251": "a", "\u00E6": "E", "e": "e", "\u025B": "E", "i": "i",
          "\u026A": "I", "o": "o", "\u0254": "O", "u": "u", "\u028A": "U", "y": "y",
          "\u028F": "Y", "\u00F8": "2", "\u0153": "9", "\u0259": "@", "\u025C": "9",
          "\u028C": "a", "\u0252": "O", "\u0268": "I", "\u026F": "u", "\u0264": "o",
          "\u0250": "6"}
LONG_VOWELS = {"a": "a:", "e": "e:", "i": "i:", "o": "o:", "u": "u:", "E": "E:",
               "y": "y:", "2": "2:", "O": "O:", "9": "9:", "I": "i:", "U": "u:", "Y": "y:",
               "@": "@", "6": "6"}
NASALS = {"a": "a~", "E": "E~", "e": "E~", "O": "O~", "o": "O~", "9": "9~", "2": "9~"}
CONSONANTS = {"p": "p", "b": "b", "t": "t", "d": "d", "k": "k", "\u0261": "g", "g": "g",
              "f": "f", "v": "v", "s": "s", "z": "z", "\u0283": "S", "\u0292": "Z",
              "\u00E7": "C", "x": "x", "\u03C7": "x", "h": "h", "j": "j", "m": "m", "n": "n",
              "\u014B": "N", "l": "l", "\u0281": "R", "r": "R", "\u0280": "R", "\u0294": "?",
              "\u026B": "l", "\u0271": "m", "\u0272": "nj", "\u028E": "lj", "\u03B8": "s",
              "\u00F0": "d", "\u03B2": "v", "\u0263": "g", "\u028B": "v", "w": "v",
              "\u0255": "C", "\u0282": "S", "\u0265": "j", "\u0127": "h", "\u0295": "R"}
SYLLABIC = {"n": "=n", "l": "=l", "m": "=m", "N": "=N", "R": "=6", "6": "=6"}
NONSYLLABIC = {"i": "<i", "I": "<i", "y": "<i", "Y": "<i", "e": "<i", "u": "<u", "U": "<u",
               "o": "<o", "O": "<o", "6": "6", "@": ""}
DIPHTHONGS = {("a", "I"): "aI", ("a", "i"): "aI", ("a", "e"): "aI", ("a", "U"): "aU",
              ("a", "u"): "aU", ("a", "o"): "aU", ("O", "Y"): "OY", ("O", "I"): "OY",
              ("O", "y"): "OY", ("O", "i"): "OY", ("O", "2"): "OY", ("o", "Y"): "OY",
              ("E", "I"): "EI", ("e", "I"): "EI", ("E", "i"): "EI", ("e", "i"): "EI",
              ("o", "U"): "o:", ("o", "u"): "o:"}


UNMARKED_DIPHTHONGS = {("a", "I"), ("a", "U"), ("O", "Y"), ("O", "I")}

# Assimilated endings (haben as [bm]) to the standard syllabic n.
ASSIMILATED = re.compile(r"([bp])=m$|([gk])=N$")


# Capitalised headwords whose lower-case spelling is a core word are mostly
# nominalisations (das Ich, das Aber) or foreign names (Seine, Manche, Allen)
# that would capture every sentence-initial function word; only these nouns
# of their own are kept.
KEPT_NOUNS = {"Weg", "Morgen", "Dank", "Tat", "Stand", "Verstand", "Ehe", "W\xFCrde",
              "Laut", "Halt", "Gefallen", "Trank", "Trug", "Wuchs", "Sang", "Samt", "Mal",
              "Bitte", "Geschehen", "Gerade", "Wei\xDF"}


# Two-letter headwords are mostly note names, letters and units (Re, El, Os,
# Ar) that the compound decomposition would take as parts of names (Merkel
# as merken + El); only these words of everyday text are kept.
KEPT_SHORT = {"Ei", "\xD6l", "Ex", "Pi", "Pa", "Po", "Go", "\xE4h", "ei", "hm", "h\xE4", "hi", "je"}


class Unusable(Exception):
    pass


def segments(ipa):
    """(base, marks) pairs; stress marks are bases of their own."""
    out = []
    ipa = unicodedata.normalize("NFC", ipa)
    for pre, dec in (("\u00F5", "o\u0303"), ("\u00E3", "a\u0303"), ("\u1EBD", "e\u0303")):
        ipa = ipa.replace(pre, dec)
    for ch in ipa:
        if ch in DROPPED_MARKS:
            continue
        if unicodedata.combining(ch) or ch == LONG:
            if not out:
                raise Unusable(ipa)
            out[-1][1].append(ch)
        else:
            out.append((ch, []))
    return out


def convert_ipa(ipa):
    """The engine notation of one IPA variant; raises Unusable."""
    if re.search(r"[\s\-\u2026?'\"\[\]A-Z]|\((?:en|de|el)\)|[\u027E\u025C\u0279]", ipa):
        raise Unusable(ipa)
    ipa = re.sub(r"\([^)]*\)", "", ipa)          # optional sounds: the short form
    # Each unit: (symbol, kind) with kind "V" vowel, "C" consonant, "S" stress.
    units = []
    for base, marks in segments(ipa):
        if base == "\u02C8":
            units.append(["'", "S", []])
        elif base == "\u02CC":
            units.append([",", "S", []])
        elif base in VOWELS:
            units.append([VOWELS[base], "V", marks])
        elif base in CONSONANTS:
            units.append([CONSONANTS[base], "C", marks])
        else:
            raise Unusable(ipa)
    out = []
    i = 0
    while i < len(units):
        sym, kind, marks = units[i]
        if kind == "S":
            out.append(sym)
        elif kind == "C":
            if SYL in marks or SYL2 in marks:
                out.append(SYLLABIC.get(sym, sym))
            else:
                out.append(sym)
        else:
            nxt = units[i + 1] if i + 1 < len(units) else None
            if (NONSYL not in marks and nxt and nxt[1] == "V" and NASAL not in marks
                    and (sym, nxt[0]) in DIPHTHONGS
                    and (NONSYL in nxt[2] or (sym, nxt[0]) in UNMARKED_DIPHTHONGS)):
                out.append(DIPHTHONGS[(sym, nxt[0])])
                i += 2
                continue
            if NONSYL in marks:
                out.append(NONSYLLABIC.get(sym, sym))
            elif NASAL in marks:
                out.append(NASALS.get(sym, sym))
            elif sym == "6":
                out.append("=6")
            elif LONG in marks:
                out.append(LONG_VOWELS.get(sym, sym))
            else:
                out.append(sym)
        i += 1
    text = "".join(out)
    # One primary stress: later ones become secondary; no stress at the end.
    first = text.find("'")
    if first >= 0:
        text = text[:first + 1] + text[first + 1:].replace("'", ",")
    text = re.sub(r"[',]+([',])", r"\1", text).rstrip("',")
    if not text or lexfile.split_symbols(text) is None:
        raise Unusable(ipa)
    # Machine-made transcriptions put the stress mark before the vowel, not
    # at the syllable's start (Baltimore as [b'alti:m,o:R@]), and read eu,
    # äu as [O2] (Cerotinsäure): a letter-to-sound program, not a lexicon.
    if re.match("[^',aeiouyEIOUY29@<=]+'", text) or "\u0254\u00f8" in ipa:
        raise Unusable(ipa)
    return text


def ending_fits(word, trans):
    """False when the transcription ends in a sound the spelling cannot end
    in: the headword line also carries inflected forms (Doktores, Doktoren,
    Bekannten), and those must not stand for the lemma."""
    w = word.lower()
    if trans.endswith("s") and not re.search("[s\xdfxzc]e?$", w):
        return False
    if trans.endswith("n") and not re.search("(n|nd|ne|nt)$", w):
        return False
    if trans.endswith("@") and not w.endswith("e"):
        return False
    if trans.endswith("=6") and not re.search("re?$", w):
        return False
    return True


# Regional and colloquial variants that Wiktionary often lists first, each
# found by comparing the spelling with the transcription; a variant scores a
# point for every place where it reads the spelling against the standard.
VOICED_S = re.compile("(?<=[aeiouy\xe4\xf6\xfc])s(?=[aeiouy\xe4\xf6\xfc])")
PLAIN_Z = re.compile("(?<!z)z(?!z)")
PLAIN_Y = re.compile("(?<![aeo])y(?![aeiou])")
TENSE_SHORT = {"i", "y", "u", "e", "o", "2"}
ENGLISH_LOOKING = re.compile("y|ea|ee|oo|ou|ai|ay|oa|w|ck|ike|^spot|ing$|er$")


def nonstandard(word, trans, source):
    """How often the variant reads the spelling as a regional or colloquial
    form does: [s] for a single s between vowels (Austrian Musik, Physik),
    [f] for pf (pflegen, Pfeffer), [I] for y (System), [s] for a single z
    (Offizier; zz is Italian or English: Jazz, Puzzle), a long consonant or a
    stressed short tense vowel (Swiss schwimmen as [Svim:@n]), a final g
    after anything but i as [C] or [x] (northern Hamburg as ['hambU<iC]), a
    long vowel before ck (Lübeck as ['ly:be:k]). At the start of a word [s]
    is left alone: there it is as often the English of a loan (Single,
    Software) as Austrian; but st and sp of a word that does not look English
    are [St], [Sp] where a variant has them (Strategie, Status, Stil)."""
    w = word.lower()
    points = 0
    if re.search("[^i]g$", w) and re.search("[Cx]$", trans):
        points += 1
    if w.endswith("ck") and trans.endswith(":k"):
        points += 1
    if re.match("s[tp]", w) and re.match("'?s[tp]", trans) and not ENGLISH_LOOKING.search(w):
        points += 1
    points += max(0, len(VOICED_S.findall(w)) - trans.count("z"))
    points += max(0, w.count("pf") - trans.count("pf"))
    points += max(0, len(PLAIN_Y.findall(w)) - len(re.findall("y|Y|<i", trans)))
    points += max(0, len(PLAIN_Z.findall(w)) - trans.count("ts"))
    if re.search("[^\\W\\d_aeiouy\u0251\u00e6\u025b\u026a\u0254\u028a\u028f\u00f8\u0153"
                 "\u0259\u0250]\u02d0", source):
        points += 1
    symbols = lexfile.split_symbols(trans)
    for i, s in enumerate(symbols):
        if s == "'":
            vowel = next((v for v in symbols[i + 1:] if v[0] in "aeiouyEIOUY29@<="), None)
            if vowel in TENSE_SHORT:
                points += 1
            break
    return points


def deassimilate(word, trans):
    """[bm] and [kN] of an unstressed -en (Abend as [a:bmt], haben as
    [ha:bm]) become the standard syllabic n where the spelling has the e."""
    w = word.lower()
    if not re.search("[bp]en", w):
        trans = trans.replace("b=m", "\0").replace("p=m", "\1")
    if not re.search("(?:g|k)en", w):
        trans = trans.replace("g=N", "\2").replace("k=N", "\3")
    trans = re.sub("([bp])=m", r"\1=n", trans)
    trans = re.sub("([gk])=N", r"\1=n", trans)
    return trans.replace("\0", "b=m").replace("\1", "p=m").replace("\2", "g=N").replace(
        "\3", "k=N")


LAX = {"i": "I", "y": "Y", "u": "U", "e": "E", "o": "O", "2": "9"}
VOWEL_START = "aeiouyEIOUY29@<="
LETTER = {"i": "i", "y": "y\xfc", "u": "u", "e": "e", "o": "o", "2": "\xf6"}
DOUBLED = re.compile(r"([b-df-hj-np-tv-z])\1")


def stressed_vowel_fixed(word, trans):
    """A stressed vowel is long and tense or short and lax in German; a short
    tense one before two consonants, or in a spelling with a doubled
    consonant letter after that vowel letter, is a slip of the source for the
    lax vowel (Brustverkleinerung as [bRust...], Erinnerung as [E6'?in@RUN]). Before one consonant it is left alone, as
    the compounds of the word are written with it too (Motor [mo'to:6],
    Motorbus ['moto:6bUs]), and so before a vowel (Maine [meIn])."""
    w = word.lower()
    symbols = lexfile.split_symbols(trans)
    start = symbols.index("'") + 1 if "'" in symbols else 0
    for i in range(start, len(symbols)):
        s = symbols[i]
        if s in "',":
            continue
        if s[0] not in VOWEL_START:
            continue
        if s not in LAX:
            return trans
        following = 0
        for t in symbols[i + 1:]:
            if t in "',?":
                continue
            if t[0] in VOWEL_START:
                if following == 0 and t in ("I", "U", "Y", "<i", "<u", "i", "u", "i:"):
                    return trans
                break
            following += 1
        doubled = any(m.start() > 0 and w[m.start() - 1] in LETTER[s]
                      for m in DOUBLED.finditer(w))
        if following >= 2 or doubled:
            symbols[i] = LAX[s]
        return "".join(symbols)
    return trans


def choose(word, variants, lines=(), evidence=None):
    """The standard German variant: of the usable variants whose ending fits
    the spelling, the one that most of the word's compounds agree with
    (evidence: reading -> count), then the one with the fewest regional
    readings, then the one most headword lines give (Band as [bant], not the
    English [bEnt] of one gender's line), then the first; -ig as [IC], -en
    with a syllabic n."""
    converted = []
    for v in variants:
        try:
            c = convert_ipa(v)
        except Unusable:
            continue
        converted.append((c, v))
    if not converted:
        return None
    fitting = [c for c in converted if ending_fits(word, c[0])]
    if fitting:
        converted = fitting
    # A reading's votes are the headword lines that give it; readings that
    # differ only in stress (separable and inseparable verbs: umgehen,
    # übersetzen) count as one, and the first of them stands.
    def unstressed(c):
        return c.replace("'", "").replace(",", "")
    reading = {v: unstressed(c) for c, v in converted}
    votes = {}
    for line in lines:
        for g in {reading[v] for v in line if v in reading}:
            votes[g] = votes.get(g, 0) + 1
    order = {v: i for i, v in enumerate(variants)}
    first = {}
    for c, v in converted:
        first.setdefault(reading[v], order[v])
    converted = [(deassimilate(word, c), v) for c, v in converted]
    converted.sort(key=lambda c: (-(evidence(c[0]) if evidence else 0),
                                  nonstandard(word, c[0], c[1]), -votes.get(reading[c[1]], 0),
                                  first[reading[c[1]]], order[c[1]]))
    converted = [stressed_vowel_fixed(word, c) for c, _ in converted]
    if word.endswith("en"):
        plain = [c for c in converted if c.endswith("=n") or c.endswith("@n")]
        if plain:
            return plain[0]
        return ASSIMILATED.sub(lambda m: (m.group(1) or m.group(2)) + "=n", converted[0])
    if word.endswith("ig"):
        for c in converted:
            if c.endswith("IC"):
                return c
    return converted[0]


def comparable(trans):
    """A transcription as compounds are compared with their parts: no stress,
    no glottal stop, syllabic consonants as schwa and consonant."""
    t = re.sub("[',?]", "", trans)
    return re.sub("=([nlmN])", r"@\1", t)


def readings(word, e):
    out = set()
    for v in e["ipa"]:
        try:
            out.add(comparable(convert_ipa(v)))
        except Unusable:
            pass
    return out


LINKS = ("es", "en", "er", "s", "n", "e")


def compound_evidence(chosen, entries):
    """For each word with differing readings, the transcriptions of the
    lexicon's compounds that begin or end with it: Drecksack, Fettsack,
    Kartoffelsack with [zak] say that Sack is [zak], not the Austrian [sak]
    listed first. The other part must be a word too (perhaps with a linking
    letter), so that Spanien says nothing about Spa."""
    words = {w.lower() for w in chosen if len(w) >= 3}

    def is_word(part, links_at_end):
        if part in words:
            return True
        for l in LINKS:
            if links_at_end and part.endswith(l) and part[:-len(l)] in words:
                return True
            if not links_at_end and part.startswith(l) and part[len(l):] in words:
                return True
        # A verb stem (Schwimmbad) or a head without its e (Schulbuch).
        return links_at_end and (part + "en" in words or part + "e" in words)

    ambiguous = {}
    for word, e in entries.items():
        if word in chosen and len(word) >= 3 and len(readings(word, e)) > 1:
            ambiguous.setdefault(word.lower(), word)
    found = {}
    for word, trans in chosen.items():
        w = word.lower()
        t = comparable(trans)
        for k in range(3, len(w) - 2):
            if w[k:] in ambiguous and is_word(w[:k], True):
                found.setdefault(ambiguous[w[k:]], []).append(("end", t))
            if w[:len(w) - k] in ambiguous and is_word(w[len(w) - k:], False):
                found.setdefault(ambiguous[w[:len(w) - k]], []).append(("start", t))
    return found


def agreeing(compounds):
    """reading -> how many compounds use it; fewer than two say nothing."""
    def count(trans):
        c = comparable(trans)
        n = sum(1 for where, t in compounds
                if (t.endswith(c) if where == "end" else t.startswith(c)))
        return n if n >= 2 else 0
    return count


def read_dict(path, entries):
    opener = gzip.open if path.endswith(".dz") or path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            m = HEADWORD.match(line.rstrip("\n"))
            if not m:
                continue
            word, ipas, pos = m.group(1), m.group(2), (m.group(3) or "")
            tag = POS_TAGS.get(pos.split(",")[0].strip())
            if tag is None:
                continue
            try:
                latin = word.encode("latin-1").decode("latin-1")
            except UnicodeEncodeError:
                continue
            if len(latin) < 2 or any(c not in LETTERS for c in latin):
                continue
            e = entries.setdefault(latin, {"tags": [], "ipa": [], "lines": []})
            if tag not in e["tags"]:
                e["tags"].append(tag)
            line_variants = re.findall(r"/([^/]*)/", ipas)
            e["lines"].append(line_variants)
            for v in line_variants:
                if v not in e["ipa"]:
                    e["ipa"].append(v)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    core_path, out_path, dicts = argv[0], argv[1], argv[2:]
    core = set()
    for path in core_path.split(":"):
        with open(path, "rb") as f:
            for line in f:
                if line.strip() and not line.startswith(b"#"):
                    core.add(line.split(b"\t", 1)[0].decode("latin-1"))
    entries = {}
    for d in dicts:
        read_dict(d, entries)
    skipped_core, no_ipa, short = 0, 0, 0
    chosen = {}
    for word, e in entries.items():
        if word in core or (word[0].isupper() and word.lower() in core
                            and word not in KEPT_NOUNS):
            skipped_core += 1
            continue
        if len(word) == 2 and word not in KEPT_SHORT:
            short += 1
            continue
        trans = choose(word, e["ipa"], e["lines"])
        if trans is None:
            no_ipa += 1
            continue
        chosen[word] = trans
    # Second pass: a word with several readings takes the one its compounds
    # use, where they agree on one more than on the others.
    for word, compounds in compound_evidence(chosen, entries).items():
        e = entries[word]
        chosen[word] = choose(word, e["ipa"], e["lines"], agreeing(compounds))
    records = []
    for word, trans in chosen.items():
        e = entries[word]
        tags = sorted(e["tags"], key=TAG_ORDER.index)
        line = "\t".join((word, ":".join(tags), trans)).encode("latin-1")
        if lexfile.check_line(line):
            no_ipa += 1
            continue
        records.append(line)
    with open(out_path, "wb") as f:
        f.write(HEADER.encode("latin-1"))
        f.write(b"".join(l + b"\n" for l in lexfile.sort_lines(records)))
    print("%d entries written, %d already in the core, %d short words left out, "
          "%d without usable IPA" % (len(records), skipped_core, short, no_ipa), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
