#!/usr/bin/env python3
"""Checks that docs/input.md names every input key that the sources read.

    tools/check_input_docs.py [--root DIR] [--list]

Key literals are the string literals in the key arguments of the lookups in
src/: the second argument of read(...) and findKey(...), both arguments of
mustRead(...), the prefix of getKeys(...), and every argument of the
sources' own helpers whose name contains "read" or "key" (which pass keys
on); and, anywhere in src/, literals that begin with "." followed by a name
(key fragments such as name + ".initialState", without a trailing "."). Literals
of a composed key count by themselves: "numSet." + name needs "numSet." in
the reference, prefix + ".EA" needs ".EA". A literal counts as
documented when it occurs in docs/input.md as a whole word (a literal
starting or ending with "." only on that side). Exit status 1 lists what is
missing, with the source lines.
"""

import argparse
import pathlib
import re
import sys

KEY_LIKE = re.compile(r"\.?[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z0-9_]+)*\.?\Z")
CALL = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*(<[^<>()]*>)?\s*\(")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# Literals that never name keys: the lookup's own marker, file extensions and names.
NOT_KEYS = {"KEY_NOT_FOUND", ".dat", ".txt"}
FILE_NAME = re.compile(r".*[A-Za-z0-9_]\.(dat|txt|m)\Z")


def strip_comments(text):
    """Replaces comments by blanks, keeping string literals and line numbers."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(text, start):
    """Top-level arguments of the call whose "(" is at text[start]: (begin, end) pairs."""
    depth, begin, args, i = 0, start + 1, [], start
    while i < len(text):
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                if text[begin:i].strip():
                    args.append((begin, i))
                return args
        elif c == "," and depth == 1:
            args.append((begin, i))
            begin = i + 1
        i += 1
    return args


def key_positions(name, count):
    """Indices of the arguments of a call that hold keys."""
    if name in ("read", "findKey", "alternativeKey"):
        return [1] if count >= 2 else []
    if name == "mustRead":
        return [0, 1]
    if name == "getKeys":
        return [0]
    lowered = name.lower()
    if ("read" in lowered or "key" in lowered) and name not in ("readDoubles", "readMesh"):
        return list(range(count))
    return []


def _key_like(value):
    return (KEY_LIKE.match(value) is not None and value not in NOT_KEYS
            and not FILE_NAME.match(value))


def key_literals(text):
    """(literal, line) of every key literal of one source text."""
    text = strip_comments(text)
    found = []
    for literal in LITERAL.finditer(text):
        value = literal.group(1).rstrip(".")
        if value.startswith(".") and _key_like(value):
            found.append((value, text.count("\n", 0, literal.start()) + 1))
    for call in CALL.finditer(text):
        name = call.group(1)
        args = arguments(text, call.end() - 1)
        for index in key_positions(name, len(args)):
            if index >= len(args):
                continue
            begin, end = args[index]
            for literal in LITERAL.finditer(text, begin, end):
                value = literal.group(1)
                if _key_like(value):
                    found.append((value, text.count("\n", 0, literal.start()) + 1))
    return found


def documented(literal, doc):
    before = "" if literal.startswith(".") else r"(?<![A-Za-z0-9_])"
    after = "" if literal.endswith(".") else r"(?![A-Za-z0-9_])"
    return re.search(before + re.escape(literal) + after, doc) is not None


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parents[1],
                        type=pathlib.Path, help="source tree (default: this script's)")
    parser.add_argument("--list", action="store_true", help="print every key literal found")
    args = parser.parse_args(argv)
    doc_path = args.root / "docs" / "input.md"
    doc = doc_path.read_text() if doc_path.exists() else ""
    literals = {}
    for source in sorted((args.root / "src").rglob("*")):
        if source.suffix not in (".cpp", ".h"):
            continue
        for value, line in key_literals(source.read_text()):
            where = f"{source.relative_to(args.root)}:{line}"
            if where not in literals.setdefault(value, []):
                literals[value].append(where)
    if args.list:
        for value in sorted(literals):
            print(f"{value}\t{literals[value][0]}")
    missing = {k: v for k, v in literals.items() if not documented(k, doc)}
    if missing:
        print(f"{doc_path.relative_to(args.root)} does not name {len(missing)} of the "
              f"{len(literals)} key literals of the sources:")
        for value in sorted(missing):
            print(f"  {value}  ({', '.join(missing[value])})")
        return 1
    print(f"{doc_path.relative_to(args.root)} names all {len(literals)} key literals of the "
          "sources.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
