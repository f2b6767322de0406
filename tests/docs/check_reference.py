#!/usr/bin/env python3
"""Keeps the reference pages and the guide in step with the public header.

    check_reference.py SOURCE_DIR

SOURCE_DIR is the root of the source tree.  The checks, each naming the
function (or the code) at fault:

- every function include/kolvarin.h declares has its page,
  docs/reference/NAME.md, and every such page names a function the header
  declares (pages named NAME.N.md are programs' pages, not checked here);
- a page has the headings NAME, SYNOPSIS, DESCRIPTION, ARGUMENTS, RETURN
  VALUE, ERRORS, EXAMPLE and SEE ALSO, in this order, none empty, under the
  title "# NAME", and its NAME reads "NAME - what it does";
- its SYNOPSIS is "#include <kolvarin.h>" and the header's declaration of the
  function, whitespace normalised and without the NVX_API mark (the mark is
  empty for every caller); any other declaration there, such as the type of
  a handler, is one the header makes too;
- each item of its ERRORS section reads "- NUMBER `NVX_ERR_NAME`: ..." or
  "- NUMBER to NUMBER: ...", and every code it names is a line of
  frame/failures.def with the number the header gives its constant;
- every failure code, and every range of codes, that the header's own
  comment on the function names is on the function's page;
- every NVX_ name the pages and the guide mention (function, type or
  constant) is the header's, and a number written beside a code, as
  "`NVX_ERR_NAME` (4202)", is its number;
- the codes table of docs/guide.md ("## Error codes") is frame/failures.def
  line for line: code, constant and message, in the same order;
- the "## Functions" section of the guide links every function's page;
- every link of the pages and the guide to a file leads to one.

Prints every problem found and exits 1 when there is one.
"""
import os
import re
import sys

HEADINGS = ["NAME", "SYNOPSIS", "DESCRIPTION", "ARGUMENTS", "RETURN VALUE", "ERRORS", "EXAMPLE",
            "SEE ALSO"]
FUNCTION_PAGE = re.compile(r"^(NVX_\w+)\.md$")
OTHER_PAGE = re.compile(r"^[\w-]+\.[1-8]\.md$")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


# ---------------------------------------------------------------------------
# The header and the failure table.


def code_only(text):
    """The text with comments and preprocessor lines blanked out, every
    other character in its place."""
    out = list(text)

    def blank(start, end):
        for k in range(start, end):
            if out[k] != "\n":
                out[k] = " "

    for match in re.finditer(r"/\*.*?\*/|//[^\n]*", text, re.S):
        blank(match.start(), match.end())
    stripped = "".join(out)
    for match in re.finditer(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", stripped, re.M):
        blank(match.start(), match.end())
    return "".join(out)


def normalise(declaration):
    """A declaration with its blanks normalised: one blank between words, none
    inside parentheses or before commas, no NVX_API mark, no final ';'."""
    text = re.sub(r"\bNVX_API\b", " ", declaration)
    text = " ".join(text.split())
    text = re.sub(r"\(\s+", "(", text)
    text = re.sub(r"\s+([),;])", r"\1", text)
    return text.rstrip(";").strip()


DECLARATION = re.compile(r"\bNVX_API\s+([^;{}()]*?)\b(NVX_\w+)\s*\(([^;{}]*?)\)\s*;")


class Header:
    def __init__(self, path):
        text = read(path)
        code = code_only(text)
        # name -> (normalised declaration, the header's comment on it)
        self.functions = {}
        for match in DECLARATION.finditer(code):
            name = match.group(2)
            self.functions[name] = (normalise(match.group(0)),
                                    comment_on(text, match.start(), match.end()))
        self.statements = {normalise(s) for s in re.split(r"[;{}]", code) if s.strip()}
        self.codes = {name: int(number)
                      for name, number in re.findall(r"\b(NVX_ERR_\w+)\s*=\s*(\d+)", code)}
        # Every name the header defines or declares: functions, types, constants.
        self.names = set(re.findall(r"\bNVX_\w+", code))


def comment_on(text, start, end):
    """The comment that stands on its own lines right before a declaration,
    and the one that follows it on its last line."""
    comments = []
    before = text[:start].rstrip()
    if before.endswith("*/"):
        opening = before.rfind("/*")
        line_start = before.rfind("\n", 0, opening) + 1
        if opening >= 0 and not before[line_start:opening].strip():
            comments.append(before[opening:])
    line_end = text.find("\n", end)
    trailing = text[end:line_end if line_end >= 0 else len(text)]
    match = re.match(r"\s*/\*(.*?)\*/", trailing)
    if match:
        comments.append(match.group(1))
    return "\n".join(comments)


FAILURE = re.compile(r'^FAILURE\((\w+),\s*(NVX_ERR_\w+),\s*u8"((?:[^"\\]|\\.)*)"\)\s*$', re.M)


def read_failures(path):
    """The lines of failures.def: [(constant, message)] in table order."""
    return [(m.group(2), m.group(3)) for m in FAILURE.finditer(read(path))]


# ---------------------------------------------------------------------------
# Markdown pages.


def sections_of(text, level=2):
    """(title, [(heading, body text)]) of a Markdown text, by heading level."""
    marker = "#" * level + " "
    title = None
    sections = []
    in_code = False
    for line in text.split("\n"):
        if line.lstrip().startswith("```"):
            in_code = not in_code
        if not in_code and line.startswith("# ") and title is None:
            title = line[2:].strip()
        elif not in_code and line.startswith(marker):
            sections.append([line[len(marker):].strip(), []])
        elif sections:
            sections[-1][1].append(line)
    return title, [(heading, "\n".join(lines).strip()) for heading, lines in sections]


def code_blocks(text):
    return re.findall(r"^```[^\n]*\n(.*?)^```", text, re.M | re.S)


def list_items(text):
    """The top-level "- " items of a text, continuation lines joined."""
    items = []
    for line in text.split("\n"):
        if line.startswith("- "):
            items.append(line[2:].strip())
        elif items and line.startswith(" ") and line.strip():
            items[-1] += " " + line.strip()
        elif not line.strip():
            continue
        elif items:
            items.append(None)  # running text between items ends the list
    return [item for item in items if item is not None]


def table_rows(text):
    """The header and the rows of the first Markdown table of a text."""
    rows = [[cell.strip() for cell in line.strip().strip("|").split("|")]
            for line in text.split("\n") if line.startswith("|")]
    if len(rows) < 2:
        return None, []
    return rows[0], rows[2:]


LINK = re.compile(r"\]\(([^)\s]+)\)")


# ---------------------------------------------------------------------------
# The checks.


class Checker:
    def __init__(self, root):
        self.root = root
        self.problems = []
        self.header = Header(os.path.join(root, "include", "kolvarin.h"))
        self.failures = read_failures(os.path.join(root, "frame", "failures.def"))
        self.failure_names = {name for name, _ in self.failures}
        self.reference = os.path.join(root, "docs", "reference")
        self.guide_path = os.path.join(root, "docs", "guide.md")

    def problem(self, text):
        self.problems.append(text)

    def run(self):
        for name, _ in self.failures:
            if name not in self.header.codes:
                self.problem(f"{name}: a line of frame/failures.def, but no constant of kolvarin.h")
        pages = self.check_page_set()
        for name in sorted(pages):
            self.check_page(name, read(pages[name]))
        if os.path.exists(self.guide_path):
            guide = read(self.guide_path)
            self.check_constants("docs/guide.md", guide)
            self.check_links("docs/guide.md", self.guide_path, guide)
            self.check_codes_table(guide)
            self.check_function_index(guide)
        else:
            self.problem("docs/guide.md is missing")
        for file_name in sorted(os.listdir(self.reference)):
            if OTHER_PAGE.match(file_name):
                path = os.path.join(self.reference, file_name)
                self.check_links(f"docs/reference/{file_name}", path, read(path))
        return self.problems

    def check_page_set(self):
        pages = {}
        for file_name in sorted(os.listdir(self.reference)):
            match = FUNCTION_PAGE.match(file_name)
            if match:
                pages[match.group(1)] = os.path.join(self.reference, file_name)
            elif file_name.endswith(".md") and not OTHER_PAGE.match(file_name):
                self.problem(f"docs/reference/{file_name}: neither a function's page (NVX_NAME.md) "
                             "nor a program's (NAME.N.md)")
        for name in sorted(set(self.header.functions) - set(pages)):
            self.problem(f"{name}: declared in include/kolvarin.h but has no page "
                         f"docs/reference/{name}.md")
        for name in sorted(set(pages) - set(self.header.functions)):
            self.problem(f"{name}: docs/reference/{name}.md documents a function "
                         "include/kolvarin.h does not declare")
        return {name: path for name, path in pages.items() if name in self.header.functions}

    def check_page(self, name, text):
        where = f"docs/reference/{name}.md"
        title, sections = sections_of(text)
        if title != name:
            self.problem(f"{name}: {where} has the title {title!r}; it must be '# {name}'")
        headings = [heading for heading, _ in sections]
        if headings != HEADINGS:
            self.problem(f"{name}: {where} has the headings {headings}; a page has {HEADINGS}")
        body = dict(sections)
        for heading in HEADINGS:
            if heading in body and not body[heading]:
                self.problem(f"{name}: the {heading} section of {where} is empty")
        if "NAME" in body and not re.fullmatch(re.escape(name) + r" - \S.*", body["NAME"], re.S):
            self.problem(f"{name}: the NAME of {where} must read '{name} - what it does'")
        if "SYNOPSIS" in body:
            self.check_synopsis(name, body["SYNOPSIS"])
        if "ERRORS" in body:
            self.check_errors(name, body["ERRORS"])
        comment = self.header.functions[name][1]
        for constant in sorted(set(re.findall(r"\bNVX_ERR_\w+", comment))):
            if not re.search(r"\b" + constant + r"\b", text):
                self.problem(f"{name}: the header's comment on it names {constant}, "
                             f"which {where} does not mention")
        for first, last in sorted(set(re.findall(r"\b(\d{4}) to (\d{4})\b", comment))):
            if f"{first} to {last}" not in text:
                self.problem(f"{name}: the header's comment on it names the codes {first} to "
                             f"{last}, which {where} does not mention")
        if "EXAMPLE" in body and not code_blocks(body["EXAMPLE"]):
            self.problem(f"{name}: the EXAMPLE of {where} has no code block")
        self.check_constants(where, text, name)
        self.check_links(where, os.path.join(self.reference, f"{name}.md"), text, name)

    def check_synopsis(self, name, synopsis):
        blocks = code_blocks(synopsis)
        if len(blocks) != 1:
            self.problem(f"{name}: its SYNOPSIS must be one code block")
            return
        lines = blocks[0].split("\n")
        if "#include <kolvarin.h>" not in [line.strip() for line in lines]:
            self.problem(f"{name}: its SYNOPSIS lacks '#include <kolvarin.h>'")
        code = code_only("\n".join(lines))
        statements = [normalise(s) for s in re.split(r"[;{}]", code) if s.strip()]
        declaration = self.header.functions[name][0]
        if statements.count(declaration) != 1:
            shown = "; ".join(s for s in statements if name in s) or "nothing"
            self.problem(f"{name}: its SYNOPSIS must declare it as include/kolvarin.h does:\n"
                         f"    header:   {declaration};\n    synopsis: {shown}")
        for statement in statements:
            if statement != declaration and statement not in self.header.statements:
                self.problem(f"{name}: its SYNOPSIS declares '{statement}', "
                             "which include/kolvarin.h does not")

    def code_number(self, constant):
        if constant not in self.failure_names:
            return None
        return self.header.codes.get(constant)

    def check_errors(self, name, errors):
        numbers = {self.header.codes.get(c) for c in self.failure_names}
        for item in list_items(errors):
            single = re.match(r"(\d+) `(NVX_ERR_\w+)`:", item)
            span = re.match(r"(\d+) to (\d+):", item)
            if single:
                number, constant = int(single.group(1)), single.group(2)
                known = self.code_number(constant)
                if known is None:
                    self.problem(f"{name}: its ERRORS names {constant}, which is no line of "
                                 "frame/failures.def")
                elif known != number:
                    self.problem(f"{name}: its ERRORS gives {constant} the number {number}; "
                                 f"it is {known}")
            elif span:
                for number in (int(span.group(1)), int(span.group(2))):
                    if number not in numbers:
                        self.problem(f"{name}: its ERRORS names the code {number}, which is no "
                                     "line of frame/failures.def")
            else:
                self.problem(f"{name}: an item of its ERRORS does not read "
                             f"'NUMBER `NVX_ERR_NAME`: ...' or 'NUMBER to NUMBER: ...': {item}")

    def check_constants(self, where, text, name=None):
        who = f"{name}: {where}" if name else where
        for word in sorted(set(re.findall(r"\bNVX_\w*[A-Za-z0-9]\b", text))):
            if word not in self.header.names:
                self.problem(f"{who} mentions {word}, which include/kolvarin.h lacks")
        for constant, number in re.findall(r"\b(NVX_ERR_\w+)`? \((\d+)\b", text):
            known = self.header.codes.get(constant)
            if known is not None and known != int(number):
                self.problem(f"{who} gives {constant} the number {number}; it is {known}")

    def check_links(self, where, path, text, name=None):
        who = f"{name}: {where}" if name else where
        for target in sorted(set(LINK.findall(text))):
            if re.match(r"[a-z]+:", target) or target.startswith("#"):
                continue
            file_path = os.path.join(os.path.dirname(path), target.split("#")[0])
            if not os.path.exists(file_path):
                self.problem(f"{who} links {target}, which does not exist")

    def check_codes_table(self, guide):
        _, sections = sections_of(guide)
        body = dict(sections).get("Error codes")
        if body is None:
            self.problem("docs/guide.md has no section '## Error codes'")
            return
        header, rows = table_rows(body)
        columns = {"Code", "Constant", "Message"}
        if header is None or not columns <= set(header):
            self.problem("docs/guide.md: the codes table must have the columns Code, Constant and "
                         "Message")
            return
        at = {column: header.index(column) for column in columns}
        expected = [(str(self.header.codes.get(c)), c, m) for c, m in self.failures]
        found = [(row[at["Code"]], row[at["Constant"]].strip("`"), row[at["Message"]])
                 for row in rows if len(row) == len(header)]
        if len(found) != len(rows):
            self.problem("docs/guide.md: a row of the codes table has another number of cells "
                         "than its header")
        for k in range(max(len(expected), len(found))):
            want = expected[k] if k < len(expected) else None
            got = found[k] if k < len(found) else None
            if want == got:
                continue
            constant = (want or got)[1]
            self.problem(f"{constant}: row {k + 1} of the codes table of docs/guide.md must be "
                         "the line of frame/failures.def:\n"
                         f"    expected: {describe_row(want)}\n    found:    {describe_row(got)}")
            break  # the rows after a difference would all differ

    def check_function_index(self, guide):
        _, sections = sections_of(guide)
        body = dict(sections).get("Functions")
        if body is None:
            self.problem("docs/guide.md has no section '## Functions'")
            return
        linked = set(re.findall(r"\]\(reference/(NVX_\w+)\.md\)", body))
        for name in sorted(set(self.header.functions) - linked):
            self.problem(f"{name}: the Functions section of docs/guide.md does not link its page")


def describe_row(row):
    if row is None:
        return "no row"
    return f"code {row[0]}, constant {row[1]}, message \"{row[2]}\""


def check(root):
    return Checker(root).run()


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[0])
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) between include/kolvarin.h, frame/failures.def and "
              "docs/")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
