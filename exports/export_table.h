// The exported functions with their ordinals.  ELF has no ordinals; the table
// is the one place that keeps them, for a module-definition file of a Windows
// build and for the tests that compare it with the library's symbols.
#ifndef KOLVARIN_EXPORTS_EXPORT_TABLE_H_
#define KOLVARIN_EXPORTS_EXPORT_TABLE_H_

namespace kolvarin {

// Pairs a number with the name of an exported symbol as plain constant data, with no code of its
// own; a reader walks the array from end to end. Entries are fixed at compile time and point at
// string literals, so nothing needs setting up before use or freeing afterwards.
struct ExportEntry {
  // A nonzero value is part of the binary interface: a Windows program linked by ordinal finds the
  // function by this number alone, so numbers must stay put when entries are added or removed. A
  // module-definition writer has to leave out 0, since valid ordinals start at 1.
  int ordinal;  // 0: no ordinal (exported on Linux only)
  // Must match the exported symbol letter for letter; the compiler does not check the text.
  const char* name;
};

// The order is not ascending: 280 stands between 189 and 190, and 231 to 242 come before 203. A
// lookup by ordinal therefore has to scan, not bisect. Nonzero ordinals are unique, and a new
// entry must keep them so.
inline constexpr ExportEntry kExportTable[] = {
    {1, "NVX_RVWS_GetLibVersion"},
    {20, "NVX_RVWS_Invoke"},
    {30, "NVX_RVWS_GetEnviron"},
    {31, "NVX_RVWS_SetEnviron"},
    {40, "NVX_RVWS_GetParam"},
    {41, "NVX_RVWS_SetParam"},
    {50, "NVX_RVWS_GetLocsCount"},
    {51, "NVX_RVWS_GetLocs"},
    {52, "NVX_RVWS_SetLocs"},
    {53, "NVX_RVWS_ClearLocs"},
    {54, "NVX_RVWS_GetLoc"},
    {55, "NVX_RVWS_AddLoc"},
    {56, "NVX_RVWS_SaveLocsbyCSV"},
    {57, "NVX_RVWS_LoadLocationbyCSV"},
    {58, "NVX_RVWS_SaveLocationbyCSV"},
    {70, "NVX_RVWS_GetPntsCount"},
    {71, "NVX_RVWS_GetPnts"},
    {72, "NVX_RVWS_GetPnt"},
    {80, "NVX_RVWS_GetRnsCount"},
    {81, "NVX_RVWS_GetRns"},
    {82, "NVX_RVWS_GetRn"},
    {90, "NVX_RVWS_GetTrdsCount"},
    {91, "NVX_RVWS_GetTrds"},
    {92, "NVX_RVWS_GetTrd"},
    {100, "NVX_RVWS_GetNWInfo"},
    {140, "NVX_RVWS_GetGeoEnviron"},
    {141, "NVX_RVWS_SetGeoEnviron"},
    {145, "NVX_RVWS_GetGeoParam"},
    {146, "NVX_RVWS_SetGeoParam"},
    {150, "NVX_RVWS_GetGeoItemsCount"},
    {151, "NVX_RVWS_ClearGeoItems"},
    {152, "NVX_RVWS_GetGeoItem"},
    {153, "NVX_RVWS_AddGeoItem"},
    {154, "NVX_RVWS_GetGeoInfo"},
    {155, "NVX_RVWS_GetGeoItems"},
    {184, "NVX_RVWS_SetProxyInfo2"},
    {185, "NVX_RVWS_SetProxy"},
    {186, "NVX_RVWS_SetProxy2"},
    {187, "NVX_RVWS_SetProxyInfoA"},
    {188, "NVX_RVWS_SetProxyInfoW"},
    {189, "NVX_RVWS_SetProxy3"},
    {280, "NVX_RVWS_SetTimeout"},
    {190, "NVX_RVWS_LastErrorCode"},
    {191, "NVX_RVWS_LastErrorMessage"},
    {192, "NVX_KPWS_LastErrorCode"},
    {193, "NVX_KPWS_LastErrorMessage"},
    {201, "NVX_RVWS_GetCAParam"},
    {202, "NVX_RVWS_SetCAParam"},
    {231, "NVX_RVWS_GetCA2Param"},
    {232, "NVX_RVWS_SetCA2Param"},
    {241, "NVX_RVWS_GetCA3Param"},
    {242, "NVX_RVWS_SetCA3Param"},
    {203, "NVX_RVWS_GetCOWParam"},
    {204, "NVX_RVWS_SetCOWParam"},
    {233, "NVX_RVWS_GetCOW2Param"},
    {234, "NVX_RVWS_SetCOW2Param"},
    {243, "NVX_RVWS_GetCOW3Param"},
    {244, "NVX_RVWS_SetCOW3Param"},
    {247, "NVX_RVWS_GetCOW4Param"},
    {248, "NVX_RVWS_SetCOW4Param"},
    {210, "NVX_RVWS_GetGeoLocsCount"},
    {211, "NVX_RVWS_GetGeoLocs"},
    {212, "NVX_RVWS_SetGeoLocs"},
    {213, "NVX_RVWS_ClearGeoLocs"},
    {214, "NVX_RVWS_GetGeoLoc"},
    {215, "NVX_RVWS_AddGeoLoc"},
    {273, "NVX_RVWS_GetCRParam"},
    {274, "NVX_RVWS_SetCRParam"},
    {276, "NVX_RVWS_GetCSLParam"},
    {277, "NVX_RVWS_SetCSLParam"},
    {0, "NVX_SetMessageBoxHandler"},
};

}  // namespace kolvarin

#endif  // KOLVARIN_EXPORTS_EXPORT_TABLE_H_
