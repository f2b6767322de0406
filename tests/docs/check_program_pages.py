#!/usr/bin/env python3
"""Keeps a program's manual page in step with the program's own help.

    check_program_pages.py PAGE PROGRAM

PAGE is the Markdown source of the page (docs/reference/NAME.N.md), PROGRAM
the built program.  The help of the program (--help) and of each of its
commands, and of the commands within those, is read; the page must name
every option the help lists (as `--name` or `-x`) and every command (as
`name`, or `group name` for a command within a group), each in code.

Prints every name the page lacks and exits 1 when there is one.
"""
import re
import subprocess
import sys

# An option's names at the start of a line of the help: "-h,--help",
# "--url URL", "--progress".
OPTION_LINE = re.compile(r"^\s+((?:-{1,2}[\w][\w-]*)(?:,\s*-{1,2}[\w][\w-]*)*)(?:\s|$)")
# A command's line: its name, then blanks and its summary.
COMMAND_LINE = re.compile(r"^\s+([a-z][\w-]*)(?:\s{2,}.*)?$")


def help_of(program, path):
    result = subprocess.run([program, *path, "--help"], capture_output=True, text=True,
                            timeout=30)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join([program, *path, '--help'])} exited with "
                           f"{result.returncode}: {result.stderr}")
    return result.stdout


def parse_help(text):
    """(options, commands) that the help lists."""
    options, commands = set(), []
    in_commands = False
    for line in text.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            # A heading: "Options:", a group of options ("Connection:"),
            # "Subcommands:", or a line of the description.
            in_commands = line.strip().lower() == "subcommands:"
            continue
        match = OPTION_LINE.match(line)
        if match:
            options.update(name.strip() for name in match.group(1).split(","))
        elif in_commands:
            match = COMMAND_LINE.match(line)
            if match:
                commands.append(match.group(1))
    return options, commands


def walk(program, path=()):
    """{command path: options} of the program and of each of its commands."""
    options, commands = parse_help(help_of(program, list(path)))
    found = {path: options}
    for command in commands:
        found.update(walk(program, path + (command,)))
    return found


def in_code(page, text):
    """True when the page shows text in code: `text`, or as a word of a code
    span or block."""
    spans = re.findall(r"`([^`\n]+)`", page) + re.findall(r"^```.*?^```", page, re.M | re.S)
    word = re.compile(r"(?<![\w-])" + re.escape(text) + r"(?![\w-])")
    return any(word.search(span) for span in spans)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    page_path, program = argv[1], argv[2]
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    problems = []
    found = walk(program)
    if len(found) < 1 or not found[()]:
        problems.append(f"{program} --help lists no options: its form is not understood")
    for path, options in sorted(found.items()):
        if path and not in_code(page, " ".join(path)):
            problems.append(f"the page does not name the command `{' '.join(path)}`")
        for option in sorted(options):
            if not in_code(page, option):
                where = f" of `{' '.join(path)}`" if path else ""
                problems.append(f"the page does not name the option `{option}`{where}")
    for problem in problems:
        print(f"{page_path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
