// Location lists in CSV files: a full form of fifteen columns and a short
// form of four (Node, Lon, Lat, Tag), both code page 932 text with CR LF line
// ends, no header and no quoting.
#ifndef KOLVARIN_CSV_LOCATION_FILE_H_
#define KOLVARIN_CSV_LOCATION_FILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace kolvarin::csv {

// Writes every location in the full form.  1, or 0 with 1901 to 1903.
int SaveLocsbyCSV(const char* path);
// Writes every location in the short form.  1, or 0 with 1911 to 1913.
int SaveLocationbyCSV(const char* path);
// Replaces the locations by those of a short-form file; returns their count,
// or -1 with 1921 to 1924.
int LoadLocationbyCSV(const char* path);

// Splits a line into fields: runs of commas, blanks and tabs separate them,
// so empty fields vanish.
std::vector<std::string_view> SplitFields(std::string_view line);

}  // namespace kolvarin::csv

#endif  // KOLVARIN_CSV_LOCATION_FILE_H_
