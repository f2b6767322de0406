#!/usr/bin/env python3
"""Builds the manual pages with docs/tools/make-man.py and checks them.

    check_man_pages.py SOURCE_DIR

- From the tree's own sources: make-man succeeds and makes one page per
  reference page (NAME.3, or NAME.N for a program's NAME.N.md) and
  kolvarin.3; a function's page has its .TH line, its NAME line as whatis
  reads it ("NAME \\- ...") and the sections of the source in their order;
  every line that starts with a dot or a quote is one of the man requests
  make-man writes (anything else would be a text line read as a request, and
  lost); when groff is installed, every page renders without a warning and
  its text shows the function's declaration.
- From broken sources: make-man fails, and its message names the page.

Prints every problem, naming the page, and exits 1 when there is one.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HEADINGS = ["NAME", "SYNOPSIS", "DESCRIPTION", "ARGUMENTS", "RETURN VALUE", "ERRORS", "EXAMPLE",
            "SEE ALSO"]
REQUESTS = {"TH", "SH", "SS", "PP", "IP", "TP", "RS", "RE", "nf", "fi", "br", "nh", "ad", '\\"'}


def make_man(root, docs, output):
    tool = os.path.join(root, "docs", "tools", "make-man.py")
    return subprocess.run([sys.executable, tool, "--version", "9.9.9", "--output", output, docs],
                          capture_output=True, text=True)


def source_pages(docs):
    """{(name, section)} of the reference pages."""
    pages = set()
    for file_name in os.listdir(os.path.join(docs, "reference")):
        match = re.match(r"^([\w-]+?)(?:\.([1-8]))?\.md$", file_name)
        if match:
            pages.add((match.group(1), match.group(2) or "3"))
    return pages


def declaration_of(markdown):
    """The last statement of the SYNOPSIS block, whitespace normalised."""
    block = re.search(r"^## SYNOPSIS\n+```c\n(.*?)^```", markdown, re.M | re.S).group(1)
    return " ".join(block.strip().split(";")[-2].split()) + ";"


def check_built(root, problems):
    docs = os.path.join(root, "docs")
    groff = shutil.which("groff")
    with tempfile.TemporaryDirectory() as output:
        result = make_man(root, docs, output)
        if result.returncode != 0:
            problems.append(f"make-man failed on the tree's sources:\n{result.stderr}")
            return
        expected = {f"man{s}/{n}.{s}" for n, s in source_pages(docs)} | {"man3/kolvarin.3"}
        built = {os.path.relpath(os.path.join(d, f), output)
                 for d, _, files in os.walk(output) for f in files}
        for page in sorted(expected - built):
            problems.append(f"{page}: not made")
        for page in sorted(built - expected):
            problems.append(f"{page}: made without a source")
        for page in sorted(expected & built):
            name, section = os.path.basename(page).rsplit(".", 1)
            with open(os.path.join(output, page), encoding="utf-8") as f:
                roff = f.read()
            check_roff(name, section, roff, problems)
            source = os.path.join(docs, "reference", f"{name}.md")
            if groff:
                text = render(groff, os.path.join(output, page), name, problems)
                if text is not None and section == "3" and os.path.exists(source):
                    with open(source, encoding="utf-8") as f:
                        declaration = declaration_of(f.read())
                    if declaration not in " ".join(text.split()):
                        problems.append(f"{name}({section}): the rendered page lacks its "
                                        f"declaration '{declaration}'")
    if not groff:
        print("groff is not installed: the pages were not rendered")


def check_roff(name, section, roff, problems):
    who = f"{name}({section})"
    lines = roff.split("\n")
    if not any(re.match(rf'^\.TH {re.escape(name)} {section} ', line) for line in lines):
        problems.append(f"{who}: no '.TH {name} {section}' line")
    for number, line in enumerate(lines, 1):
        if line[:1] in (".", "'"):
            request = line[1:].split(" ", 1)[0]
            if line[:1] == "'" or request not in REQUESTS:
                problems.append(f"{who}: line {number} is read as the request {line!r}")
    headings = [line[4:].strip('"') for line in lines if line.startswith(".SH ")]
    if headings[:1] != ["NAME"]:
        problems.append(f"{who}: its first section is not NAME")
    else:
        after = next(lines[i + 1] for i, line in enumerate(lines)
                     if line in (".SH NAME", '.SH "NAME"'))
        if not after.startswith(name.replace("-", "\\-") + " \\- ") and \
                not after.startswith(name + " \\- "):
            problems.append(f"{who}: its NAME line {after!r} is not '{name} \\- ...'")
    if section == "3" and name != "kolvarin" and headings != HEADINGS:
        problems.append(f"{who}: its sections are {headings}, not {HEADINGS}")


def render(groff, path, name, problems):
    result = subprocess.run([groff, "-man", "-Tutf8", "-k", "-ww", path], capture_output=True,
                            text=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    if result.returncode != 0 or result.stderr.strip():
        problems.append(f"{name}: groff warns:\n{result.stderr.strip()}")
        return None
    return re.sub(r".\x08", "", result.stdout)


# Broken sources: (what is broken, page, change to its text, what the message names).
BROKEN = [
    ("a missing heading", "NVX_RVWS_GetLoc", lambda t: t.replace("## EXAMPLE\n", ""),
     "NVX_RVWS_GetLoc"),
    ("headings out of order", "NVX_RVWS_GetLoc",
     lambda t: t.replace("## ERRORS", "## ERRORS_").replace("## RETURN VALUE", "## ERRORS")
     .replace("## ERRORS_", "## RETURN VALUE"), "NVX_RVWS_GetLoc"),
    ("another title", "NVX_RVWS_AddLoc", lambda t: t.replace("# NVX_RVWS_AddLoc\n", "# AddLoc\n", 1),
     "NVX_RVWS_AddLoc"),
    ("a NAME without its description", "NVX_RVWS_AddLoc",
     lambda t: re.sub(r"(## NAME\n\n)NVX_RVWS_AddLoc - ", r"\1NVX_RVWS_AddLoc ", t),
     "NVX_RVWS_AddLoc"),
    ("a code block left open", "NVX_RVWS_ClearLocs",
     lambda t: t[:t.rindex("```")] + t[t.rindex("```") + 3:], "NVX_RVWS_ClearLocs"),
    ("an empty section", "NVX_RVWS_ClearLocs",
     lambda t: re.sub(r"(## ARGUMENTS\n).*?(## RETURN VALUE)", r"\1\n\2", t, flags=re.S),
     "NVX_RVWS_ClearLocs"),
    ("a page whose name is no page name", "NVX_RVWS_ClearLocs", None, "not a page name"),
]


def check_broken(root, problems):
    docs = os.path.join(root, "docs")
    for what, page, change, named in BROKEN:
        with tempfile.TemporaryDirectory() as scratch:
            copy = os.path.join(scratch, "docs")
            os.makedirs(os.path.join(copy, "reference"))
            shutil.copy(os.path.join(docs, "guide.md"), copy)
            source = os.path.join(docs, "reference", f"{page}.md")
            with open(source, encoding="utf-8") as f:
                text = f.read()
            if change is None:
                target = os.path.join(copy, "reference", "NVX RVWS ClearLocs.md")
            else:
                target = os.path.join(copy, "reference", f"{page}.md")
                changed = change(text)
                if changed == text:
                    problems.append(f"broken sources, {what}: the change did not apply to {page}")
                    continue
                text = changed
            with open(target, "w", encoding="utf-8") as f:
                f.write(text)
            result = make_man(root, copy, os.path.join(scratch, "out"))
            if result.returncode == 0:
                problems.append(f"broken sources, {what}: make-man accepted {page}")
            elif named not in result.stderr:
                problems.append(f"broken sources, {what}: make-man's message does not name "
                                f"{named!r}: {result.stderr.strip()}")


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    problems = []
    check_built(argv[0], problems)
    check_broken(argv[0], problems)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
