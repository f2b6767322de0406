// Location lists in CSV files: a full form of fifteen columns and a short
// form of four (Node, Lon, Lat, Tag), both code page 932 text with CR LF line
// ends, no header and no quoting.
#ifndef KOLVARIN_CSV_LOCATION_FILE_H_
#define KOLVARIN_CSV_LOCATION_FILE_H_

namespace kolvarin::csv {

// A save writes a new file and puts it in the place of the old one only when
// every line reached the disk: a save that fails leaves the old file whole.
// A symbolic link stays a link; the file it leads to is what is replaced.

// Writes every location in the full form.  1, or 0 with 1901 to 1903.
int SaveLocsbyCSV(const char* path);
// Writes every location in the short form.  1, or 0 with 1911 to 1913.
int SaveLocationbyCSV(const char* path);
// Replaces the locations by those of a short-form file, which must be a
// regular file (a device or a FIFO is refused at once); returns their count,
// or -1 with 1921 to 1924.
int LoadLocationbyCSV(const char* path);

}  // namespace kolvarin::csv

#endif  // KOLVARIN_CSV_LOCATION_FILE_H_
