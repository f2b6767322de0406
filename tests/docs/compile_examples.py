#!/usr/bin/env python3
"""Compiles the C examples of the reference pages and of the guide.

    compile_examples.py SOURCE_DIR CC INCLUDE_DIR...

Each EXAMPLE of docs/reference/NVX_NAME.md, and each ```c block of
docs/guide.md, is compiled on its own as C11 against kolvarin.h, with the
warnings of the project's C test (-Wall -Wextra -pedantic) as errors; the
INCLUDE_DIRs hold kolvarin.h and the generated kolvarin_version.h.  An
example that defines functions of its own is compiled as it stands; any other
is the body of a function.  Both get <stdio.h>, <stdlib.h>, <string.h> and
<kolvarin.h> first.  Prints the compiler's complaint about every example that
does not compile, naming its function, and exits 1 when there is one.
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

PRELUDE = "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n#include <kolvarin.h>\n"
# A line at the left margin that opens a function's body, or a file-scope
# static: the example is a file of its own.
FILE_SCOPE = re.compile(r"^(static\b|(?!(?:if|else|for|while|switch|do)\b)"
                        r"[A-Za-z_]\w*(?:[ \t*]+[A-Za-z_]\w*)+\s*\([^;]*\)\s*\{\s*$)", re.M)


def examples(root):
    """[(who, code)] of every example to compile."""
    found = []
    reference = os.path.join(root, "docs", "reference")
    for file_name in sorted(os.listdir(reference)):
        match = re.match(r"^(NVX_\w+)\.md$", file_name)
        if not match:
            continue
        with open(os.path.join(reference, file_name), encoding="utf-8") as f:
            text = f.read()
        section = re.search(r"^## EXAMPLE\n(.*?)(?=^## |\Z)", text, re.M | re.S)
        blocks = re.findall(r"^```c\n(.*?)^```", section.group(1) if section else "", re.M | re.S)
        if not blocks:
            found.append((match.group(1), None))
        for k, block in enumerate(blocks):
            found.append((match.group(1) + (f" (example {k + 1})" if k else ""), block))
    with open(os.path.join(root, "docs", "guide.md"), encoding="utf-8") as f:
        guide = f.read()
    for k, block in enumerate(re.findall(r"^```c\n(.*?)^```", guide, re.M | re.S)):
        found.append((f"docs/guide.md, C example {k + 1}", block))
    return found


def translation_unit(code):
    if FILE_SCOPE.search(code):
        return PRELUDE + "\n" + code
    body = "".join("  " + line + "\n" if line.strip() else "\n" for line in code.split("\n"))
    return PRELUDE + "\nvoid kolvarin_example(void);\nvoid kolvarin_example(void) {\n" + body + "}\n"


def compile_one(cc, includes, directory, index, who, code):
    if code is None:
        return f"{who}: its EXAMPLE has no ```c block"
    path = os.path.join(directory, f"example{index}.c")
    with open(path, "w", encoding="utf-8") as f:
        f.write(translation_unit(code))
    command = [cc, "-std=c11", "-Wall", "-Wextra", "-pedantic", "-Werror", "-fsyntax-only"]
    command += [f"-I{d}" for d in includes] + [path]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        return f"{who}: its example does not compile:\n{result.stderr.strip()}"
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, cc, includes = argv[0], argv[1], argv[2:]
    found = examples(root)
    with tempfile.TemporaryDirectory() as directory:
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            problems = [p for p in pool.map(
                lambda item: compile_one(cc, includes, directory, *item),
                [(k, who, code) for k, (who, code) in enumerate(found)]) if p]
    for problem in problems:
        print(problem)
    print(f"{len(found)} examples, {len(problems)} not compiling")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
