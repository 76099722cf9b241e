"""Lexicon source lines: the search key, checks and sorting.

The key and the symbol table mirror the engine (src/letters.cpp), so that a
source sorted here is sorted for the engine's binary search.
"""

TAGS = ("NOM NAM QPV QAN QPN QAV VRB VEM VEH VES VEW ART PRO PPR ADD SBJ KNJ "
        "VKN KKN TME NEG NUM RFW MOD INJ KMP").split()

PHONEMES = [
    "p", "b", "b0", "t", "d", "d0", "k", "g", "g0",
    "_p", "_b", "_b0", "_t", "_d", "_d0", "_k", "_g", "_g0",
    "m", "n", "N", "R", "R0", "l", "l0", "6", "?", "h", "h0",
    "f", "v", "v0", "z", "z0", "s", "Z", "Z0", "S", "C", "j", "j0", "x",
    "a", "I", "E", "9", "U", "Y", "O",
    "a:", "e:", "i:", "o:", "u:", "E:", "y:", "2:", "O:", "9:",
    "e", "i", "o", "u", "y", "2",
    "aI", "aU", "OY", "EI",
    "a+", "E+", "O+", "9+",
    "@", "@:",
    "=6", "=l", "=n", "=m", "=N",
    "<i", "<u", "<o",
    "a~", "E~", "O~", "9~",
]

# Symbols a lexicon transcription may use: no allophones, no borders.
LEXICON_PHONEMES = [p for p in PHONEMES
                    if not p.startswith("_") and "0" not in p and "+" not in p]

MAX_WORD = 255
MAX_LINE = 1022

_STRIP = {}
for chars, base in (("\xC0\xC1\xC2\xC4", "A"), ("\xC8\xC9\xCA", "E"),
                    ("\xCC\xCD\xCE", "I"), ("\xD1", "N"),
                    ("\xD2\xD3\xD4\xD6", "O"), ("\xD9\xDA\xDB\xDC", "U"),
                    ("\xDF", "s"), ("\xE0\xE1\xE2\xE4", "a"),
                    ("\xE8\xE9\xEA", "e"), ("\xEC\xED\xEE", "i"),
                    ("\xF1", "n"), ("\xF2\xF3\xF4\xF6", "o"),
                    ("\xF9\xFA\xFB\xFC", "u")):
    for ch in chars:
        _STRIP[ord(ch)] = ord(base)
_STRIP[ord("_")] = ord(" ")


def _upper_accented(c):
    if c == 0x5F:
        return 0x20
    if 0x61 <= c <= 0x7A:
        return c - 0x20
    if c == 0xDF:
        return 0x53
    if (0xE0 <= c <= 0xE2 or c == 0xE4 or 0xE8 <= c <= 0xEA or c == 0xF1 or
            0xF2 <= c <= 0xF4 or c == 0xF6 or 0xF9 <= c <= 0xFC):
        return c - 0x20
    return c


def search_key(word):
    """The folded key of a word given as Latin-1 bytes."""
    out = bytearray()
    for c in word:
        out.append(_upper_accented(_STRIP.get(c, c)))
        if c in (0xC4, 0xD6, 0xDC, 0xE4, 0xF6, 0xFC):
            out.append(0x45)
        elif c == 0xDF:
            out.append(0x53)
    return bytes(out)


def split_symbols(transcription):
    """The symbols of a transcription, longest match first; None if invalid."""
    symbols = []
    i = 0
    while i < len(transcription):
        if transcription[i] in "',":
            symbols.append(transcription[i])
            i += 1
            continue
        best = None
        for p in LEXICON_PHONEMES:
            if transcription.startswith(p, i) and (best is None or len(p) > len(best)):
                best = p
        if best is None:
            return None
        symbols.append(best)
        i += len(best)
    return symbols


def check_line(line):
    """An error text for a decoded source line (bytes without LF), or None."""
    if len(line) > MAX_LINE:
        return "line longer than %d characters" % MAX_LINE
    fields = line.split(b"\t")
    if len(fields) != 3:
        return "expected word TAB classes TAB transcription"
    word, classes, trans = fields
    if not word or len(word) > MAX_WORD or len(search_key(word)) > MAX_WORD:
        return "word empty or longer than %d characters" % MAX_WORD
    if any(c in b" \r\x00\xff" for c in word):
        return "separator in the word"
    for tag in classes.split(b":"):
        if tag.decode("latin-1") not in TAGS:
            return "unknown tag %r" % tag.decode("latin-1")
    text = trans.decode("latin-1")
    if not text or split_symbols(text) is None:
        return "invalid transcription %r" % text
    return None


def sort_lines(lines):
    """Records sorted by key; equal keys keep their order (stable)."""
    return sorted(lines, key=lambda l: search_key(l.split(b"\t", 1)[0]))
