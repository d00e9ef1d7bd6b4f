"""Key lookup in tarvo input files and in the effective input "setup.txt".

The rules are those the simulation itself applies: a key counts where it
starts a line or follows the ";" that ends the statement before it, the first
assignment wins, a value is either a bracketed block or the rest of its
statement, "%" and "//" start comments, the separators
( ) { } [ ] < > , ; : ' " become blanks, and an absent key a.b is looked up
once more as <value of a>.b.
"""

import pathlib

_CLOSING = {"(": ")", "{": "}", "[": "]", "<": ">", "'": "'", '"': '"'}
_UNWANTED = set("(){}[]<>,;:\"'")
_SPACE = " \t\n\r\v\f"


def clean(text):
    """Removes comments, turns separators into blanks, strips outer blanks."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "%" or (c == "/" and text[i + 1:i + 2] == "/"):
            end = text.find("\n", i)
            i = len(text) if end < 0 else end
            continue
        if c in _UNWANTED:
            if i + 1 == len(text):
                break
            c = " "
        out.append(c)
        i += 1
    return "".join(out).strip(" ")


def _block(text, start):
    """Content of the bracketed block opening at text[start], outer pair excluded,
    and the position after its closing character."""
    opening = text[start]
    closing = _CLOSING[opening]
    depth, pos, result = 1, start + 1, []
    while True:
        end = text.find(closing, pos)
        if end < 0:
            result.append(text[pos:])
            pos = len(text)
            break
        piece = text[pos:end]
        result.append(piece)
        depth += (piece.count(opening) if opening != closing else 0) - 1
        pos = end + 1
        if depth <= 0:
            break
        result.append(closing)
    return "".join(result), pos


def _comment_at(text, i):
    return text[i] == "%" or (text[i] == "/" and text[i + 1:i + 2] == "/")


def _line_end(text, i):
    end = text.find("\n", i)
    return len(text) if end < 0 else end


def _statements(text):
    """(key, value text or None) of every assignment in order: a statement starts
    a line or follows the ";" that ends a value outside brackets."""
    i, n = 0, len(text)
    while i < n:
        while i < n and text[i] in _SPACE:
            i += 1
        if i >= n:
            break
        if _comment_at(text, i):
            i = _line_end(text, i)
            continue
        if text[i] == ";":
            i += 1
            continue
        start = i
        while i < n and text[i] not in _SPACE and text[i] not in "=;":
            i += 1
        key = text[start:i]
        k = i
        while k < n and text[k] in _SPACE:
            k += 1
        if k >= n or text[k] != "=":
            i = _line_end(text, i)  # no assignment: the rest of the key's line is skipped
            continue
        k += 1
        while k < n and text[k] in _SPACE:
            k += 1
        if k >= n or text[k] == ";":
            yield key, None
            i = k
            continue
        if text[k] in _CLOSING:
            value, k = _block(text, k)
            while k < n and text[k] in " \t\r\v\f":
                k += 1
            i = k + 1 if k < n and text[k] == ";" else _line_end(text, k)
        else:
            e, depth = k, 0
            while e < n and text[e] != "\n" and not _comment_at(text, e):
                c = text[e]
                if c in "([{<":
                    depth += 1
                elif c in ")]}>" and depth > 0:
                    depth -= 1
                elif c == ";" and depth == 0:
                    break
                e += 1
            value = clean(text[k:e])
            i = e + 1 if e < n and text[e] == ";" else _line_end(text, e)
        yield key, value


def find_key(text, key):
    """Raw value text of the first assignment of key in text, or None."""
    if not key:
        return None
    for name, value in _statements(text):
        if name == key:
            if value is None:
                raise ValueError(f"key {key} has no value in the input file")
            return value
    return None


def _int_prefix(token):
    digits = ""
    for j, c in enumerate(token):
        if c.isdigit() or (j == 0 and c in "+-"):
            digits += c
        else:
            break
    try:
        return int(digits)
    except ValueError:
        return 0


def _float_prefix(token):
    # The longest leading part that is a number, as a C++ stream reads it.
    for end in range(len(token), 0, -1):
        try:
            return float(token[:end])
        except ValueError:
            continue
    return 0.0


class InputFile:
    """The assignments of one input file; all lookups follow the input language."""

    def __init__(self, path=None, text=None):
        self.path = pathlib.Path(path) if path is not None else None
        if text is None:
            text = self.path.read_text(errors="replace") if self.path else ""
        self.text = text

    def raw(self, key):
        """Value text of key (or of its one-level alias), cleaned; None if absent."""
        value = find_key(self.text, key)
        if value is None:
            parts = key.split(".")
            base = find_key(self.text, parts[0])
            if base is not None:
                value = find_key(self.text, ".".join([base] + parts[1:]))
        return None if value is None else clean(value)

    def word(self, key, default=None):
        value = self.raw(key)
        if value is None:
            return default
        words = value.split()
        return words[0] if words else ""

    def int(self, key, default=None):
        value = self.raw(key)
        if value is None:
            return default
        words = value.split()
        return _int_prefix(words[0]) if words else 0

    def float(self, key, default=None):
        value = self.raw(key)
        if value is None:
            return default
        words = value.split()
        return _float_prefix(words[0]) if words else 0.0

    def floats(self, key, default=None):
        value = self.raw(key)
        if value is None:
            return default
        return [_float_prefix(w) for w in value.split()]

    def words(self, key, default=None):
        value = self.raw(key)
        if value is None:
            return default
        return value.split() or [""]

    def object_names(self, prefix):
        """Names of the objects of one kind: prefix followed by a number, in order."""
        names = []
        for line in self.text.split("\n"):
            if not line.startswith(prefix):
                continue
            rest = line[len(prefix):]
            equals = rest.find("=")
            words = (rest if equals < 0 else rest[:equals]).split()
            if words and words[0][0] in "0123456789":
                name = prefix + words[0].split(".")[0]
                if name not in names:
                    names.append(name)
        return names
