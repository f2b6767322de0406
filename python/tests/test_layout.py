"""The binding against kolvarin.h: every record laid out as the C compiler
lays it out, every field in its place with its type, every failure code and
every function prototype as the header declares them."""

from __future__ import annotations

import ctypes
import os
import pathlib
import re
import shutil
import subprocess
from typing import Dict, List, Tuple

import pytest

from kolvarin import ErrorCode
from kolvarin._library import (
    PROTOTYPES, MessageBoxHandler, ProgressHandler, TraceHandler,
)
from kolvarin.records import RECORDS, Text

from conftest import SOURCE_TREE

# The version header is made by the build; without a build directory the
# layout needs none of it.
VERSION_STUB = "#define KOLVARIN_VERSION 0\n"


@pytest.fixture(scope="session")
def include_dirs(tmp_path_factory) -> List[pathlib.Path]:
    given = os.environ.get("KOLVARIN_INCLUDE")
    dirs = ([pathlib.Path(d) for d in given.split(os.pathsep) if d] if given
            else [SOURCE_TREE / "include"])
    if not any((d / "kolvarin_version.h").exists() for d in dirs):
        stub = tmp_path_factory.mktemp("version")
        (stub / "kolvarin_version.h").write_text(VERSION_STUB)
        dirs.append(stub)
    return dirs


@pytest.fixture(scope="session")
def header(include_dirs) -> str:
    for d in include_dirs:
        if (d / "kolvarin.h").exists():
            text = (d / "kolvarin.h").read_text(encoding="utf-8")
            return re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    pytest.fail(f"no kolvarin.h in {include_dirs}")


def header_records(header: str) -> Dict[str, List[Tuple[str, str, int]]]:
    """Each typedef struct of the header: its fields (name, type, array
    width or 0) in order."""
    records = {}
    for name, body, alias in re.findall(r"typedef struct (\w+) \{(.*?)\} (\w+);", header, re.S):
        assert name == alias
        fields = []
        for declaration in body.split(";"):
            declaration = " ".join(declaration.replace("*", " * ").split())
            if not declaration:
                continue
            match = re.fullmatch(r"((?:const )?(?:struct )?\w+(?: \*)?) (\w+)(?:\[(\d+)\])?",
                                 declaration)
            assert match, f"{name}: cannot read {declaration!r}"
            fields.append((match.group(2), match.group(1), int(match.group(3) or 0)))
        records[name] = fields
    return records


C_SCALARS = {
    "int32_t": ctypes.c_int32,
    "int16_t": ctypes.c_int16,
    "double": ctypes.c_double,
    "int": ctypes.c_int,
    "size_t": ctypes.c_size_t,
    "const char *": ctypes.POINTER(ctypes.c_char),
}


def test_every_record_of_the_header_has_a_class(header):
    assert sorted(header_records(header)) == sorted(RECORDS)


@pytest.mark.parametrize("record", sorted(RECORDS))
def test_fields_are_the_headers_in_order_and_type(header, record):
    expected = header_records(header)[record]
    fields = RECORDS[record]._fields_
    assert [name for name, _ in fields] == [name for name, _, _ in expected]
    for (name, ctype), (_, c_type, width) in zip(fields, expected):
        if width:
            assert c_type == "char", f"{record}.{name}"
            assert issubclass(ctype, ctypes.Array) and ctype._type_ is ctypes.c_char, name
            assert ctype._length_ == width, f"{record}.{name}"
        elif c_type.startswith("struct "):
            assert ctype is RECORDS[c_type.split()[1]], f"{record}.{name}"
        else:
            assert ctype is C_SCALARS[c_type], f"{record}.{name}"


@pytest.fixture(scope="session")
def compiled_layout(include_dirs, tmp_path_factory) -> Dict[str, int]:
    """sizeof, _Alignof, offsetof and field sizeof of every record and field
    of the ctypes classes, as the C compiler computes them from kolvarin.h."""
    compiler = shutil.which("cc")
    if compiler is None:
        pytest.fail("no C compiler (cc) to check the layouts with")
    lines = []
    for record, cls in sorted(RECORDS.items()):
        lines.append(f'  printf("%s %zu\\n", "{record}", sizeof({record}));')
        lines.append(f'  printf("%s %zu\\n", "{record}/align", _Alignof({record}));')
        for name, _ in cls._fields_:
            lines.append(f'  printf("%s %zu\\n", "{record}.{name}", offsetof({record}, {name}));')
            lines.append(f'  printf("%s %zu\\n", "{record}.{name}/size", '
                         f"sizeof((({record} *)0)->{name}));")
    source = ("#include <stddef.h>\n#include <stdio.h>\n#include \"kolvarin.h\"\n"
              "int main(void) {\n" + "\n".join(lines) + "\n  return 0;\n}\n")
    work = tmp_path_factory.mktemp("layout")
    (work / "layout.c").write_text(source)
    command = [compiler, "-std=c11", "-Wall", "-Werror",
               *(f"-I{d}" for d in include_dirs), "layout.c", "-o", "layout"]
    built = subprocess.run(command, cwd=work, capture_output=True, text=True, timeout=120)
    assert built.returncode == 0, built.stderr
    ran = subprocess.run([str(work / "layout")], capture_output=True, text=True, timeout=30,
                         check=True)
    return {key: int(value) for key, value in (line.split() for line in ran.stdout.splitlines())}


@pytest.mark.parametrize("record", sorted(RECORDS))
def test_layout_is_the_compilers(compiled_layout, record):
    cls = RECORDS[record]
    assert ctypes.sizeof(cls) == compiled_layout[record]
    assert ctypes.alignment(cls) == compiled_layout[f"{record}/align"]
    for name, ctype in cls._fields_:
        field = cls.__dict__[name]
        assert (field.offset, field.size) == (
            compiled_layout[f"{record}.{name}"], compiled_layout[f"{record}.{name}/size"]
        ), f"{record}.{name}"


def test_text_fields_are_text_and_the_rest_is_not():
    for record, cls in RECORDS.items():
        for name, ctype in cls._fields_:
            is_text = (issubclass(ctype, ctypes.Array) and ctype._type_ is ctypes.c_char
                       and not name.startswith("Reserved"))
            assert isinstance(cls.__dict__[name], Text) == is_text, f"{record}.{name}"


def test_failure_codes_are_the_headers(header):
    enum = re.search(r"enum NVX_ErrorCode \{(.*?)\};", header, re.S).group(1)
    declared = {name: int(value) for name, value in re.findall(r"NVX_ERR_(\w+) = (\d+)", enum)}
    assert len(declared) == enum.count("NVX_ERR_")
    bound = {name: int(member) for name, member in ErrorCode.__members__.items()}
    assert bound == declared


def c_to_ctypes(c_type: str):
    """The ctypes type the binding must give a parameter or result of the
    header's type."""
    c_type = " ".join(c_type.replace("*", " * ").split())
    simple = {
        "int": ctypes.c_int,
        "void": None,
        "const char *": ctypes.c_char_p,
        "char *": ctypes.POINTER(ctypes.c_char),
        "int *": ctypes.POINTER(ctypes.c_int),
        "void *": ctypes.c_void_p,
        "const NVX_Char16 *": ctypes.POINTER(ctypes.c_uint16),
        "NVX_MessageBoxHandler": MessageBoxHandler,
        "NVX_TraceHandler": TraceHandler,
        "NVX_ProgressHandler": ProgressHandler,
    }
    if c_type in simple:
        return simple[c_type]
    record = re.fullmatch(r"(\w+) \*", c_type)
    assert record and record.group(1) in RECORDS, f"no ctypes type for {c_type!r}"
    return ctypes.POINTER(RECORDS[record.group(1)])


def header_functions(header: str) -> Dict[str, Tuple[str, List[str]]]:
    functions = {}
    for result, name, params in re.findall(r"NVX_API\s+(\w+)\s+(\w+)\s*\(([^)]*)\)\s*;", header):
        params = " ".join(params.split())
        types = [] if params == "void" else [
            re.sub(r"\s*\b\w+$", "", p.strip()) for p in params.split(",")
        ]
        functions[name] = (result, types)
    return functions


def test_every_function_of_the_header_is_prototyped(header):
    assert sorted(header_functions(header)) == sorted(PROTOTYPES)


@pytest.mark.parametrize("name", sorted(PROTOTYPES))
def test_prototype_is_the_headers(header, name):
    result, params = header_functions(header)[name]
    restype, argtypes = PROTOTYPES[name]
    assert restype is c_to_ctypes(result)
    assert argtypes == [c_to_ctypes(p) for p in params]


def test_every_prototype_is_set_on_the_loaded_library(lib):
    for name, (restype, argtypes) in PROTOTYPES.items():
        function = getattr(lib.cdll, name)
        assert (function.restype, function.argtypes) == (restype, argtypes), name
