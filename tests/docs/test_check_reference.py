#!/usr/bin/env python3
"""The faults check_reference.py must find, each made in a copy of the tree.

    test_check_reference.py SOURCE_DIR

Copies include/kolvarin.h, frame/failures.def and docs/ of SOURCE_DIR, makes
one fault in the copy, and expects check_reference.py to report it, naming
the function or the code at fault.  The copy without a fault must pass.
"""
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_reference  # noqa: E402

SOURCE = None


def edit(path, change):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    changed = change(text)
    if changed == text:
        raise AssertionError(f"the fault could not be made in {path}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(changed)


def page(name):
    return os.path.join("docs", "reference", f"{name}.md")


def remove(relative):
    def fault(root):
        os.remove(os.path.join(root, relative))
    return fault


def change(relative, old, new, count=1):
    def fault(root):
        edit(os.path.join(root, relative), lambda text: text.replace(old, new, count))
    return fault


def change_re(relative, pattern, new):
    def fault(root):
        edit(os.path.join(root, relative), lambda text: re.sub(pattern, new, text, 1, re.M | re.S))
    return fault


def copy_page(name, as_name):
    def fault(root):
        with open(os.path.join(root, page(name)), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(root, page(as_name)), "w", encoding="utf-8") as f:
            f.write(text.replace(name, as_name))
    return fault


# (fault, how it is made, what the report must name)
FAULTS = [
    ("a function without its page", remove(page("NVX_RVWS_CalcRoute")),
     ["NVX_RVWS_CalcRoute", "no page"]),
    ("a page of a function the header lacks", copy_page("NVX_RVWS_CalcRoute", "NVX_RVWS_CalcTour"),
     ["NVX_RVWS_CalcTour", "does not declare"]),
    ("a new function in the header",
     change(os.path.join("include", "kolvarin.h"), "NVX_API int NVX_RVWS_CalcRoute(void);",
            "NVX_API int NVX_RVWS_CalcRoute(void);\nNVX_API int NVX_RVWS_CalcTour(int legs);"),
     ["NVX_RVWS_CalcTour", "no page"]),
    ("a synopsis that differs from the header",
     change(page("NVX_RVWS_GetLoc"), "int NVX_RVWS_GetLoc(Loc *out, int index);",
            "int NVX_RVWS_GetLoc(Loc *out, long index);"),
     ["NVX_RVWS_GetLoc", "SYNOPSIS", "int NVX_RVWS_GetLoc(Loc *out, int index);"]),
    ("a header whose declaration changed",
     change(os.path.join("include", "kolvarin.h"), "NVX_RVWS_SetTimeout(int connectMs,",
            "NVX_RVWS_SetTimeout(unsigned connectMs,"),
     ["NVX_RVWS_SetTimeout", "SYNOPSIS", "unsigned connectMs"]),
    ("a synopsis declaring a type the header lacks",
     change(page("NVX_SetMessageBoxHandler"), "int buttons,", "unsigned buttons,"),
     ["NVX_SetMessageBoxHandler", "unsigned buttons"]),
    ("a wrong number in ERRORS", change(page("NVX_RVWS_GetLoc"), "1413 `NVX_ERR_LOC_INDEX`",
                                        "1414 `NVX_ERR_LOC_INDEX`"),
     ["NVX_RVWS_GetLoc", "NVX_ERR_LOC_INDEX", "1414", "1413"]),
    ("a code in ERRORS that failures.def lacks",
     change(page("NVX_RVWS_GetLoc"), "1413 `NVX_ERR_LOC_INDEX`", "1413 `NVX_ERR_LOC_RANGE`"),
     ["NVX_RVWS_GetLoc", "NVX_ERR_LOC_RANGE"]),
    ("an ERRORS item of another form",
     change(page("NVX_RVWS_GetLoc"), "- 1413 `NVX_ERR_LOC_INDEX`:", "- `NVX_ERR_LOC_INDEX`:"),
     ["NVX_RVWS_GetLoc", "ERRORS"]),
    ("a range in ERRORS that is no code",
     change(page("NVX_RVWS_CalcRoute"), "- 5000 to 5212:", "- 5000 to 5299:"),
     ["NVX_RVWS_CalcRoute", "5299"]),
    ("a page without a code the header's comment names",
     change_re(page("NVX_RVWS_GetLoc"), r"^- 1412 `NVX_ERR_NO_LOC`:.*?(?=^- )", ""),
     ["NVX_RVWS_GetLoc", "NVX_ERR_NO_LOC"]),
    ("a wrong number beside a constant in the text",
     change(page("NVX_RVWS_CalcRoute"), "`NVX_ERR_CALC_ROUTE_EMPTY` (4202)",
            "`NVX_ERR_CALC_ROUTE_EMPTY` (4201)"),
     ["NVX_RVWS_CalcRoute", "NVX_ERR_CALC_ROUTE_EMPTY", "4201"]),
    ("headings out of order",
     change(page("NVX_RVWS_AddLoc"), "## RETURN VALUE", "## RETURN_VALUE"),
     ["NVX_RVWS_AddLoc", "headings"]),
    ("an empty section", change_re(page("NVX_RVWS_AddLoc"), r"(## ARGUMENTS\n).*?(?=## RETURN)",
                                   r"\1\n"),
     ["NVX_RVWS_AddLoc", "ARGUMENTS", "empty"]),
    ("a NAME of another function", change(page("NVX_RVWS_AddLoc"), "NVX_RVWS_AddLoc - ",
                                          "NVX_RVWS_AddLocs - "),
     ["NVX_RVWS_AddLoc", "NAME"]),
    ("a message changed in failures.def",
     change(os.path.join("frame", "failures.def"), 'u8"Locがありません"', 'u8"Locが空です"'),
     ["NVX_ERR_NO_LOC", "codes table", "Locが空です"]),
    ("a new line in failures.def",
     change(os.path.join("frame", "failures.def"),
            'FAILURE(kNoLoc, NVX_ERR_NO_LOC, u8"Locがありません")',
            'FAILURE(kNoLoc, NVX_ERR_NO_LOC, u8"Locがありません")\n'
            'FAILURE(kLocFull, NVX_ERR_LOC_FULL, u8"Locが多すぎます")'),
     ["NVX_ERR_LOC_FULL"]),
    ("a row missing from the codes table",
     change_re(os.path.join("docs", "guide.md"), r"^\| 1412 \|.*?\n", ""),
     ["NVX_ERR_NO_LOC", "codes table"]),
    ("a function missing from the guide's index",
     change_re(os.path.join("docs", "guide.md"), r"^- \[`NVX_RVWS_GetCOW4Trd`\].*?\n", ""),
     ["NVX_RVWS_GetCOW4Trd", "Functions"]),
    ("a function the header lacks, named in the text",
     change(page("NVX_RVWS_CalcRoute"), "NVX_RVWS_GetPntsCount()", "NVX_RVWS_GetPointsCount()"),
     ["NVX_RVWS_CalcRoute", "NVX_RVWS_GetPointsCount"]),
    ("a link to no page", change(page("NVX_RVWS_CalcRoute"), "(NVX_RVWS_GetPnts.md)",
                                 "(NVX_RVWS_GetPoints.md)"),
     ["NVX_RVWS_CalcRoute", "NVX_RVWS_GetPoints.md"]),
]


class CheckReference(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = self.scratch.name
        for relative in (os.path.join("include", "kolvarin.h"),
                         os.path.join("frame", "failures.def")):
            os.makedirs(os.path.join(self.root, os.path.dirname(relative)), exist_ok=True)
            shutil.copy(os.path.join(SOURCE, relative), os.path.join(self.root, relative))
        shutil.copytree(os.path.join(SOURCE, "docs"), os.path.join(self.root, "docs"))

    def tearDown(self):
        self.scratch.cleanup()

    def test_the_tree_passes(self):
        self.assertEqual(check_reference.check(self.root), [])

    def test_every_fault_is_reported(self):
        for what, fault, named in FAULTS:
            with self.subTest(fault=what):
                self.tearDown()
                self.setUp()
                fault(self.root)
                report = "\n".join(check_reference.check(self.root))
                self.assertTrue(report, f"{what}: nothing reported")
                for text in named:
                    self.assertIn(text, report, f"{what}: the report does not name {text!r}")


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
    if SOURCE is None:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    unittest.main()
