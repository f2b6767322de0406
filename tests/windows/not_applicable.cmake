# The tests of tests/api and tests/unit that do not apply to the Windows
# build, by name (suite_runner patterns), each group with its reason.
# tests/windows/CMakeLists.txt hands them to the runner, which names them in
# its summary as not run.

set(_api "")
set(_unit "")

# Death tests (EXPECT_EXIT): GoogleTest runs a copy of the test program for
# them, which here is the suite runner, not a test program.
list(APPEND _api "CsvSave.FailedWriteIsReported")
list(APPEND _unit "BodyStorageDeathTest.*")

# POSIX processes, resource limits, owners, permission bits, FIFOs and
# symbolic links (fork, setrlimit, chown, chmod, mkfifo, symlink).
list(APPEND _api "CsvSave.FailedWriteLeavesTheOldFileWhole"
     "CsvSave.ReplacementKeepsThePermissionBits" "CsvSave.SymbolicLinkStaysALink"
     "CsvSave.PlaceThatCannotBeWritten" "CsvLoad.OnlyRegularFilesAreRead"
     "CsvLoad.LineOfMillionsOfFieldsStaysSmall" "*AddressSearchOutOfMemory.*"
     "FieldAtLoad.TraceFileNamedByTheEnvironment" "FieldAtLoad.UnusableTraceFileIsSilent")
list(APPEND _unit "LineReader.ThroughASymbolicLink" "ReplacedFile.WhatCannotBeReplaced"
     "BuiltInTrace.OpensOnlyWhatItShould")

# A file name checked as UTF-8 bytes, the POSIX file system's form (on
# Windows a narrow name is in the ANSI code page): windows_suite's
# CodePage932.ALocationFilesPathIsCodePage932 checks the Windows form.
list(APPEND _api "CsvSave.JapaneseFileName")

# The POSIX settings files (XDG directories, [DefaultProxy], [Discovery],
# [InternetSettings]), the environment's proxies and /proc: on Windows the
# registry and WinHTTP's own proxy settings stand there (windows_suite).
list(APPEND _unit "SettingsLocation.*" "ModuleDirectory.IsTheDirectoryOfThisExecutable"
     "ProxySettingsTest.*" "LoadConfigurationTest.ReadsProxyFromModuleIniAndTimeoutsFromSystemFile"
     "SoapCallTest.SendFailureNamesTheProxyMode")

# The request head byte for byte as libcurl writes it: WinHTTP writes Host
# first and adds Connection: Keep-Alive.
list(APPEND _unit "SoapCallTest.PostsTheHeadersInOrderAndTheEnvelope"
     "SoapCallTest.SoapActionNamesTheServiceOfTheOperation" "CompressionTest.AskedForOnlyWhenOn")

# WinHTTP's own error numbers where libcurl's mapping differs: a connection
# closed without an answer is 12152 (the POSIX layer says 12030), and Wine
# reports a connection refused by a socket that is bound but does not listen
# as 12030, without the connection notifications that would tell it apart.
list(APPEND _unit "SoapCallTest.BrokenAnswers" "TraceTest.FailuresAreTraced")

# WinHTTP answers a proxy's challenge within one call: the trace holds the
# request that carried the credentials, not the one that was challenged.
list(APPEND _unit "TraceTest.ProxyCredentialsAreMasked")

# Wine's WinHTTP keeps finished connections in one pool for the whole
# process, which closing a session does not empty and no option turns off
# (it refuses WINHTTP_OPTION_DISABLE_GLOBAL_POOLING, with which Windows keeps
# a session's connections its own): an exchange without keep-alive right
# after one with it is given the connection that one left.  These tests count
# the connections of such exchanges.
list(APPEND _api "FieldTest.KeepAliveAndCompressionExports" "FieldAtLoad.ConnectionSectionOfTheIni")

list(JOIN _api ":" KOLVARIN_API_NOT_APPLICABLE)
list(JOIN _unit ":" KOLVARIN_UNIT_NOT_APPLICABLE)
