#!/usr/bin/env python3
"""The program-page checker finds the faults it is for: it runs a stand-in
program whose help has the form of the tools' help, against a page that
names everything (passes) and against pages that lack an option of the
program, an option of a command, a command, or that name one only in prose
(each fails and names what is missing).

    test_check_program_pages.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

HELP = {
    "": """tool: does things
Usage: tool [OPTIONS] SUBCOMMAND

Options:
  -h,--help                   Print this help message and exit
  --url URL                   Where to go
  --json                      Print JSON

Subcommands:
  route                       A route
  csv                         Location files
""",
    "route": """A route
Usage: tool route [OPTIONS] LOCATION...

Options:
  -h,--help                   Print this help message and exit
  --pnts-output N             Shape points
""",
    "csv": """Location files
Usage: tool csv [OPTIONS] SUBCOMMAND

Options:
  -h,--help                   Print this help message and exit

Subcommands:
  load                        Load a file
""",
    "csv load": """Load a file
Usage: tool csv load [OPTIONS] FILE

Options:
  -h,--help                   Print this help message and exit
  --force                     Replace
""",
}

FULL_PAGE = """# tool

## NAME

tool - does things

## SYNOPSIS

```
tool [--url URL] [--json] COMMAND
```

## OPTIONS

- `-h`, `--help`: help.
- `--url URL`: where to go.
- `--json`: JSON.

## COMMANDS

- `route`: a route; `--pnts-output N` the shape points.
- `csv`, `csv load`: location files; `--force` replaces.
"""


def main():
    root = sys.argv[1]
    checker = os.path.join(root, "tests", "docs", "check_program_pages.py")
    problems = []
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "tool")
        with open(program, "w", encoding="utf-8") as f:
            f.write("#!%s\nimport sys\nHELP = %r\n" % (sys.executable, HELP))
            f.write("print(HELP[' '.join(a for a in sys.argv[1:] if a != '--help')])\n")
        os.chmod(program, 0o755)
        cases = [
            ("a page that names everything", FULL_PAGE, None),
            ("an option of the program missing", FULL_PAGE.replace("- `--json`: JSON.\n", "").replace(" [--json]", ""),
             "`--json`"),
            ("an option of a command missing",
             FULL_PAGE.replace("; `--pnts-output N` the shape points", ""),
             "`--pnts-output` of `route`"),
            ("a command within a group missing", FULL_PAGE.replace(", `csv load`", ""),
             "`csv load`"),
            ("a command named in prose only",
             FULL_PAGE.replace("`route`: a route", "route: a route"), "command `route`"),
        ]
        for name, page, missing in cases:
            path = os.path.join(work, "tool.1.md")
            with open(path, "w", encoding="utf-8") as f:
                f.write(page)
            result = subprocess.run([sys.executable, checker, path, program],
                                    capture_output=True, text=True, timeout=60)
            if missing is None:
                if result.returncode != 0:
                    problems.append(f"{name}: failed:\n{result.stdout}{result.stderr}")
            elif result.returncode != 1 or missing not in result.stdout:
                problems.append(f"{name}: expected a failure naming {missing}, got "
                                f"{result.returncode}:\n{result.stdout}{result.stderr}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
