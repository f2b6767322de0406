# The tests of tests/api and tests/unit that do not apply to the Windows
# build, by name (suite_runner patterns, ':' between them), each group with
# the reason.  tests/windows/CMakeLists.txt hands them to the runner.
set(KOLVARIN_API_NOT_APPLICABLE "")
set(KOLVARIN_UNIT_NOT_APPLICABLE "")
