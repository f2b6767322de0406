#!/usr/bin/env python3
"""Builds Kolvarin's manual pages from the Markdown sources in docs/.

    make-man.py [--version X.Y.Z] --output DIR DOCS_DIR

DOCS_DIR is the docs/ folder of the source tree.  It holds:

  reference/NAME.md     one page per exported function, made into NAME.3;
  reference/NAME.N.md   the page of a program, made into NAME.N (section N);
  guide.md              the guide, whose sections Summary, Functions, Error
                        codes, Files and Environment make kolvarin.3, the
                        overview of the library.

The pages go to DIR/manN/.  A function page has the headings NAME, SYNOPSIS,
DESCRIPTION, ARGUMENTS, RETURN VALUE, ERRORS, EXAMPLE and SEE ALSO, in this
order and nothing else; a program page has NAME and SYNOPSIS first and any
headings after them.  A page that breaks these rules stops the build with a
message that names it.

The Markdown read here is the small part of it the pages use: paragraphs,
lists ("- " or "1. ", a nested level by two more blanks), fenced code blocks,
tables, "###" subheadings, and inline `code`, **bold**, *italic* and
[links](target).  A list item that starts with code spans or numbers followed
by a colon ("- `out`: ...", "- 4201 `NVX_ERR_CALC_ROUTE`: ...") becomes a
tagged paragraph, as man pages show arguments and codes; a table row becomes
one too, tagged with its first cell.  The roff is written here directly, for
the man macros alone: no other program is needed to build the pages.
"""
import argparse
import os
import re
import sys

FUNCTION_HEADINGS = ["NAME", "SYNOPSIS", "DESCRIPTION", "ARGUMENTS", "RETURN VALUE", "ERRORS",
                     "EXAMPLE", "SEE ALSO"]

# The sections of the guide that make the overview page, with their names
# there, in the overview's order.
OVERVIEW_SECTIONS = [
    ("Summary", "DESCRIPTION"),
    ("Functions", "FUNCTIONS"),
    ("Error codes", "ERROR CODES"),
    ("Files", "FILES"),
    ("Environment", "ENVIRONMENT"),
]
OVERVIEW_NAME = "kolvarin \\- client library of the road-distance and geocoding service"
OVERVIEW_SYNOPSIS = ["#include <kolvarin.h>", "", "cc ... -lkolvarin"]

PAGE_NAME = re.compile(r"^([A-Za-z_][\w-]*)(?:\.([1-8]))?\.md$")


class PageError(Exception):
    """A source page the tool cannot make a manual page of."""


# ---------------------------------------------------------------------------
# Reading the Markdown.


def split_sections(text, level, where, strict=True):
    """The title of the text and its sections of the given heading level.

    Returns (title, [(heading, lines)]); title is the text of the first "# "
    line (None without one).  When strict, lines before the first heading of
    the level must be blank.
    """
    marker = "#" * level + " "
    title = None
    sections = []
    for number, line in enumerate(text.split("\n"), 1):
        if line.startswith("# ") and title is None and not sections:
            title = line[2:].strip()
        elif line.startswith(marker):
            sections.append((line[len(marker):].strip(), []))
        elif sections:
            sections[-1][1].append(line)
        elif line.strip() and strict:
            raise PageError(f"{where}:{number}: text before the first heading")
    return title, sections


ITEM = re.compile(r"^( *)([-*]|\d+\.) +(.*)$")


def parse_blocks(lines, where):
    """Splits lines into blocks: ("para", text), ("code", lines),
    ("table", header_cells, rows), ("heading", text) and ("list", items),
    each item being (level, marker, text)."""
    blocks = []
    i = 0
    n = len(lines)
    while i < n:
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.lstrip().startswith("```"):
            body = []
            i += 1
            while i < n and not lines[i].lstrip().startswith("```"):
                body.append(lines[i])
                i += 1
            if i == n:
                raise PageError(f"{where}: a code block is not closed")
            i += 1
            blocks.append(("code", body))
        elif line.startswith("|"):
            rows = []
            while i < n and lines[i].startswith("|"):
                rows.append([cell.strip() for cell in lines[i].strip().strip("|").split("|")])
                i += 1
            if len(rows) < 2 or not all(re.fullmatch(r":?-+:?", c) for c in rows[1]):
                raise PageError(f"{where}: a table without its header separator")
            blocks.append(("table", rows[0], rows[2:]))
        elif line.startswith("### "):
            blocks.append(("heading", line[4:].strip()))
            i += 1
        elif ITEM.match(line) and not line.startswith(" "):
            items = []
            while i < n:
                match = ITEM.match(lines[i])
                if match:
                    level = len(match.group(1)) // 2
                    items.append([level, match.group(2), match.group(3)])
                    i += 1
                elif lines[i].startswith(" ") and lines[i].strip() and items:
                    items[-1][2] += " " + lines[i].strip()
                    i += 1
                elif not lines[i].strip() and i + 1 < n and ITEM.match(lines[i + 1]):
                    i += 1
                else:
                    break
            blocks.append(("list", items))
        else:
            text = []
            while i < n and lines[i].strip() and not (
                    lines[i].lstrip().startswith("```") or lines[i].startswith("|") or
                    lines[i].startswith("### ") or ITEM.match(lines[i])):
                text.append(lines[i].strip())
                i += 1
            blocks.append(("para", " ".join(text)))
    return blocks


# ---------------------------------------------------------------------------
# Writing roff.


# A wide character not followed by punctuation that may not start a line.
WIDE = re.compile("([\u2e80-\u9fff\uf900-\ufaff\uff00-\uffef])(?![\u3001\u3002\uff09\uff0c"
                  "\uff0e\uff1a\u300d\u300f\u3011\u30fc\"'),.;:])")


def escape(text):
    """Text as roff prints it literally (not at the start of a line).  Japanese
    text has no blanks: a break point after each of its characters (but before
    closing punctuation) lets a line break there."""
    return WIDE.sub(r"\1\\:", text.replace("\\", "\\e"))


def escape_code(text):
    # A hyphen in code is the ASCII minus, so that it can be copied.
    return escape(text).replace("-", "\\-")


MAN_REFERENCE = re.compile(r"^([\w.-]+)\((\d)\)$")
INLINE = re.compile(r"`([^`]+)`|\*\*(\S[^*]*?)\*\*|\*(\S[^*]*?)\*|\[([^\]]+)\]\(([^)\s]+)\)")


def inline(text):
    """Markdown inline markup as roff."""
    out = []
    last = 0
    for match in INLINE.finditer(text):
        out.append(escape(text[last:match.start()]))
        code, bold, italic, label, _target = match.groups()
        if code is not None:
            out.append("\\fB" + escape_code(code) + "\\fR")
        elif bold is not None:
            out.append("\\fB" + inline(bold) + "\\fR")
        elif italic is not None:
            out.append("\\fI" + inline(italic) + "\\fR")
        else:
            reference = MAN_REFERENCE.match(label.strip("`"))
            if reference:
                out.append(f"\\fB{escape(reference.group(1))}\\fR({reference.group(2)})")
            else:
                out.append(inline(label))
        last = match.end()
    out.append(escape(text[last:]))
    return "".join(out)


def text_line(roff):
    """A line of running text: a leading dot or quote would be a request."""
    return "\\&" + roff if roff[:1] in (".", "'") else roff


TAG = re.compile(r"^((?:`[^`]+`|\[`[^`]+`\]\([^)\s]+\)|\d+)"
                 r"(?:(?:,? +| +to +| +and +)(?:`[^`]+`|\d+))*):\s+(.*)$")


def render_blocks(blocks):
    out = []
    for block in blocks:
        kind = block[0]
        if kind == "para":
            out += [".PP", text_line(inline(block[1]))]
        elif kind == "heading":
            out.append(f'.SS "{escape(block[1])}"')
        elif kind == "code":
            out += [".PP", ".nf"]
            for line in block[1]:
                out.append(text_line(escape_code(line)) if line.strip() else "\\&")
            out.append(".fi")
        elif kind == "table":
            for row in block[2]:
                out += [".TP 7", text_line(inline(row[0]))]
                rest = [inline(cell) for cell in row[1:] if cell]
                for k, cell in enumerate(rest):
                    if k:
                        out.append(".br")
                    out.append(text_line(cell))
        elif kind == "list":
            depth = 0
            for level, marker, text in block[1]:
                while depth < level:
                    out.append(".RS")
                    depth += 1
                while depth > level:
                    out.append(".RE")
                    depth -= 1
                tagged = TAG.match(text)
                if tagged:
                    out += [".TP 7", text_line(inline(tagged.group(1))),
                            text_line(inline(tagged.group(2)))]
                elif marker[0].isdigit():
                    out += [f".IP {marker} 4", text_line(inline(text))]
                else:
                    out += [".IP \\(bu 2", text_line(inline(text))]
            out += [".RE"] * depth
    return out


def page_header(name, section, version, source):
    return [
        '.\\" -*- coding: UTF-8 -*-',
        f'.\\" Made by docs/tools/make-man.py from docs/{source}; do not edit.',
        f'.TH {name} {section} "" "kolvarin {version}" "Kolvarin Manual"',
        # Names and codes must not be hyphenated; lines are not stretched.
        ".nh",
        ".ad l",
    ]


# ---------------------------------------------------------------------------
# The pages.


def function_page(name, text, version, where):
    title, sections = split_sections(text, 2, where)
    if title != name:
        raise PageError(f"{name}: {where} must start with the title '# {name}'")
    headings = [heading for heading, _ in sections]
    if headings != FUNCTION_HEADINGS:
        raise PageError(f"{name}: {where} has the headings {headings}; a function page has "
                        f"{FUNCTION_HEADINGS}, in this order")
    body = dict(sections)
    name_line = " ".join(line.strip() for line in body["NAME"] if line.strip())
    match = re.match(re.escape(name) + r" - (\S.*)$", name_line)
    if not match:
        raise PageError(f"{name}: the NAME of {where} must read '{name} - what it does'")
    out = page_header(name, 3, version, where)
    out += [".SH NAME", f"{escape(name)} \\- {inline(match.group(1))}"]
    synopsis = [b for b in parse_blocks(body["SYNOPSIS"], where) if b[0] == "code"]
    if len(synopsis) != 1:
        raise PageError(f"{name}: the SYNOPSIS of {where} must be one code block")
    out += [".SH SYNOPSIS", ".nf"]
    for line in synopsis[0][1]:
        out.append("\\fB" + escape_code(line) + "\\fR" if line.strip() else "\\&")
    out.append(".fi")
    for heading in FUNCTION_HEADINGS[2:]:
        blocks = parse_blocks(body[heading], where)
        if not blocks:
            raise PageError(f"{name}: the {heading} section of {where} is empty")
        out.append(f'.SH "{heading}"')
        out += render_blocks(blocks)
    return out


def program_page(name, section, text, version, where):
    title, sections = split_sections(text, 2, where)
    if title != name:
        raise PageError(f"{name}({section}): {where} must start with the title '# {name}'")
    headings = [heading for heading, _ in sections]
    if headings[:2] != ["NAME", "SYNOPSIS"]:
        raise PageError(f"{name}({section}): {where} must start with NAME and SYNOPSIS")
    out = page_header(name, section, version, where)
    for heading, lines in sections:
        blocks = parse_blocks(lines, where)
        if not blocks:
            raise PageError(f"{name}({section}): the {heading} section of {where} is empty")
        out.append(f'.SH "{heading.upper()}"')
        if heading == "NAME":
            name_line = " ".join(line.strip() for line in lines if line.strip())
            out.append(escape(name_line).replace(" - ", " \\- ", 1))
        else:
            out += render_blocks(blocks)
    return out


def overview_page(text, programs, version):
    where = "guide.md"
    _, sections = split_sections(text, 2, where, strict=False)
    body = dict(sections)
    out = page_header("kolvarin", 3, version, where)
    out += [".SH NAME", OVERVIEW_NAME, ".SH SYNOPSIS", ".nf"]
    out += ["\\fB" + escape_code(line) + "\\fR" if line else "\\&" for line in OVERVIEW_SYNOPSIS]
    out.append(".fi")
    for heading, man_heading in OVERVIEW_SECTIONS:
        if heading not in body:
            raise PageError(f"kolvarin(3): {where} has no section '## {heading}'")
        out.append(f'.SH "{man_heading}"')
        out += render_blocks(parse_blocks(body[heading], where))
    # The functions are listed above; the programs are the pages to add.
    if programs:
        out.append('.SH "SEE ALSO"')
        out.append(text_line(", ".join(f"\\fB{escape(n)}\\fR({s})" for n, s in programs)))
    return out


def build(docs, output, version):
    """Writes every page; returns the paths written."""
    reference = os.path.join(docs, "reference")
    written = []
    programs = []
    pages = []
    for file_name in sorted(os.listdir(reference)):
        if not file_name.endswith(".md"):
            continue
        match = PAGE_NAME.match(file_name)
        if not match:
            raise PageError(f"reference/{file_name}: not a page name (NAME.md or NAME.N.md)")
        pages.append((match.group(1), match.group(2), file_name))
    for name, section, file_name in pages:
        with open(os.path.join(reference, file_name), encoding="utf-8") as f:
            text = f.read()
        where = f"reference/{file_name}"
        if section is None or section == "3":
            lines = function_page(name, text, version, where)
            section = "3"
        else:
            lines = program_page(name, section, text, version, where)
            programs.append((name, section))
        written.append(write_page(output, name, section, lines))
    with open(os.path.join(docs, "guide.md"), encoding="utf-8") as f:
        written.append(write_page(output, "kolvarin", "3", overview_page(f.read(), programs,
                                                                          version)))
    return written


def write_page(output, name, section, lines):
    directory = os.path.join(output, f"man{section}")
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, f"{name}.{section}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return path


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("docs", help="the docs/ folder of the source tree")
    parser.add_argument("--output", required=True, help="where the man<N>/ folders go")
    parser.add_argument("--version", default="", help="the library's version, for the footer")
    args = parser.parse_args(argv)
    try:
        build(args.docs, args.output, args.version)
    except PageError as error:
        print(f"make-man: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
