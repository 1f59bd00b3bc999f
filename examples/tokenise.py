#!/usr/bin/env python3
"""Make the bundled example program and the listing it must produce.

  tokenise.py SOURCE.txt OUT.BAS        tokenise a program the way the APPLE ][
                                        keeps it in memory
  tokenise.py --listing IN.BAS OUT.axl  decode a program image into its listing

The decoder here is written apart from the C++ program on purpose: the
expected listing of the example must not come from the code it checks.
Python 3 standard library only.
"""

import sys

# Listing texts of the codes 128 to 255, in code order. Each text carries its
# own spacing; the codes 235 to 255 have no keyword.
KEYWORD_TEXTS = [
    " END ", " FOR ", " NEXT ", " DATA ", " INPUT ", " DEL ", " DIM ", " READ ",
    " GR ", " TEXT ", " PR#", " IN# ", " CALL ", " PLOT ", " HLIN ", " VLIN ",
    " HGR2 ", " HGR ", " HCOLOR= ", " HPLOT ", " DRAW ", " XDRAW ", " HTAB ", " HOME ",
    " ROT= ", " SCALE= ", " SHLOAD ", " TRACE ", " NOTRACE ", " NORMAL ", " INVERSE ", " FLASH ",
    " COLOR= ", " POP ", " VTAB ", " HIMEM: ", " LOMEM: ", " ONERR ", " RESUME ", " RECALL ",
    " STORE ", " SPEED= ", " LET ", " GOTO ", " RUN ", " IF ", " RESTORE ", " & ",
    " GOSUB ", " RETURN ", " REM ", " STOP ", " ON ", " WAIT ", " LOAD ", " SAVE ",
    " DEF ", " POKE ", " PRINT ", " CONT ", " LIST ", " CLEAR ", " GET ", " NEW ",
    " TAB(", " TO ", " FN ", " SPC( ", " THEN ", " AT ", " NOT ", " STEP ",
    " + ", " - ", " * ", " / ", " ^ ", " AND ", " OR ", " > ",
    " = ", " < ", " SGN ", " INT ", " ABS ", " USR ", " FRE ", " SCRN( ",
    " PDL ", " POS ", " SQR ", " RND ", " LOG ", " EXP ", " COS ", " SIN ",
    " TAN ", " ATN ", " PEEK", " LEN ", " STR$ ", " VAL", " ASC", " CHR$ ",
    " LEFT$", " RIGHT$", " MID$",
] + [" u%d " % code for code in range(235, 256)]
assert len(KEYWORD_TEXTS) == 128

# What the user types for each keyword: its text without the spaces.
KEYWORDS = {text.strip(): 128 + i for i, text in enumerate(KEYWORD_TEXTS[:107])}
LONGEST_KEYWORD = max(len(k) for k in KEYWORDS)

LOAD_ADDRESS = 0x0801  # where an APPLE ][ program starts in memory
REM, DATA = KEYWORDS["REM"], KEYWORDS["DATA"]


def tokenise_statements(text):
    """Statement bytes of one typed line, without its line number.

    Blanks outside quotes go; a quoted text is kept as typed; after REM the
    rest of the line is kept as typed; after DATA nothing is tokenised up to
    the next colon outside quotes. Elsewhere the longest keyword that starts
    at the current character is replaced by its code.
    """
    out = bytearray()
    i, in_data = 0, False
    while i < len(text):
        ch = text[i]
        if ch == " ":
            i += 1
        elif ch == '"':
            end = text.find('"', i + 1)
            end = len(text) if end < 0 else end + 1
            out += text[i:end].encode("ascii")
            i = end
        elif in_data:
            in_data = ch != ":"
            out.append(ord(ch))
            i += 1
        else:
            code, size = match_keyword(text, i)
            if code is None:
                out.append(ord(ch))
                i += 1
                continue
            out.append(code)
            i += size
            if code == REM:
                out += text[i:].encode("ascii")
                break
            in_data = code == DATA
    return bytes(out)


def match_keyword(text, start):
    """(code, typed length) of the longest keyword at start, or (None, 0)."""
    for size in range(min(LONGEST_KEYWORD, len(text) - start), 0, -1):
        code = KEYWORDS.get(text[start:start + size])
        if code is not None:
            return code, size
    return None, 0


class SourceError(Exception):
    """A fault in the program's source text, told with its row number."""


def source_rows(source):
    """(row number, text) of each non-blank row; a CR LF also ends a row."""
    for number, row in enumerate(source.split("\n"), start=1):
        if row.endswith("\r"):
            row = row[:-1]
        if "\r" in row:
            raise SourceError("row %d: a CR inside the line" % number)
        if row.strip():
            yield number, row


def tokenise_program(source):
    """The program image of a source text with one numbered line per row."""
    image, address = bytearray(), LOAD_ADDRESS
    for row_number, row in source_rows(source):
        digits = len(row) - len(row.lstrip("0123456789"))
        if digits == 0:
            raise SourceError("row %d: no line number" % row_number)
        number = int(row[:digits])
        if number > 0xFFFF:
            raise SourceError("row %d: line number %d is above 65535" % (row_number, number))
        try:
            body = tokenise_statements(row[digits:].lstrip(" "))
        except UnicodeEncodeError:
            raise SourceError("row %d: a character that is not ASCII" % row_number) from None
        address += 2 + 2 + len(body) + 1
        if address > 0xFFFF:
            raise SourceError("row %d: the program is too large for its addresses" % row_number)
        image += address.to_bytes(2, "little") + number.to_bytes(2, "little")
        image += body + b"\0"
    return bytes(image + b"\0\0")


def decode_listing(image):
    """The listing file's bytes: each record as ' NUMBER STATEMENTS' + CR LF."""
    out, pos = bytearray(), 0
    while pos + 4 <= len(image):
        link = image[pos] | image[pos + 1] << 8
        if link == 0:
            break
        number = image[pos + 2] | image[pos + 3] << 8
        pos += 4
        out += b" %d " % number
        while pos < len(image) and image[pos] != 0:
            byte = image[pos]
            if byte >= 128:
                out += KEYWORD_TEXTS[byte - 128].encode("ascii")
            elif byte >= 31:
                out.append(byte)
            pos += 1
        pos += 1
        out += b"\r\n"
    return bytes(out)


def main(argv):
    try:
        if len(argv) == 3 and argv[0] == "--listing":
            with open(argv[1], "rb") as f:
                data = decode_listing(f.read())
        elif len(argv) == 2 and not argv[0].startswith("-"):
            with open(argv[0], encoding="ascii", newline="") as f:
                data = tokenise_program(f.read())
        else:
            sys.stderr.write(__doc__)
            return 2
        with open(argv[-1], "wb") as f:
            f.write(data)
    except SourceError as error:
        sys.stderr.write("tokenise.py: %s: %s\n" % (argv[0], error))
        return 1
    except (OSError, UnicodeDecodeError) as error:
        sys.stderr.write("tokenise.py: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
