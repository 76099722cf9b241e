#!/usr/bin/env python3
"""Checks and sorts a lexicon source in place: comments first, then records.

usage: lexsort.py [--check] FILE...
"""
import sys

import lexfile


def main(argv):
    check_only = "--check" in argv
    files = [a for a in argv if a != "--check"]
    bad = 0
    for name in files:
        with open(name, "rb") as f:
            data = f.read()
        lines = data.split(b"\n")
        if lines and lines[-1] == b"":
            lines.pop()
        comments = [l for l in lines if l.startswith(b"#")]
        records = [l for l in lines if l and not l.startswith(b"#")]
        for n, line in enumerate(records, 1):
            err = lexfile.check_line(line)
            if err:
                print("%s: record %d (%s): %s" % (name, n, line.decode("latin-1"), err),
                      file=sys.stderr)
                bad += 1
        seen = set()
        for line in records:
            word = line.split(b"\t", 1)[0]
            if word in seen:
                print("%s: %s appears twice" % (name, word.decode("latin-1")), file=sys.stderr)
                bad += 1
            seen.add(word)
        ordered = lexfile.sort_lines(records)
        if check_only:
            if ordered != records:
                print("%s: not sorted" % name, file=sys.stderr)
                bad += 1
            continue
        with open(name, "wb") as f:
            f.write(b"".join(l + b"\n" for l in comments + ordered))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
