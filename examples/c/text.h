/*
 * text.h - the two conversions every program using libkolvarin needs: the
 * library's texts are code page 932 (Shift-JIS), a terminal's are UTF-8.
 * Shared by the examples; glibc's iconv does the work.
 */
#ifndef KOLVARIN_EXAMPLES_TEXT_H_
#define KOLVARIN_EXAMPLES_TEXT_H_

#include <iconv.h>
#include <stdio.h>
#include <string.h>

/* Converts the NUL-terminated `in` from code page `from` to `to` into
 * out[size]; returns 0, or -1 when a character has no place in `to` or out
 * is too small (out then holds an empty text). */
static inline int convert(const char *to, const char *from, const char *in, char *out,
                          size_t size) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1 || size == 0) return -1;
  char *src = (char *)in;
  size_t src_left = strlen(in);
  char *dst = out;
  size_t dst_left = size - 1;
  size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (done == (size_t)-1) {
    out[0] = '\0';
    return -1;
  }
  *dst = '\0';
  return 0;
}

/* UTF-8 to a field of a record, in code page 932. */
static inline int to_field(char *field, size_t width, const char *utf8) {
  return convert("CP932", "UTF-8", utf8, field, width);
}

/* A field of a record, in code page 932, printed as UTF-8. */
static inline const char *shown(const char *field) {
  static char buffers[4][1024];
  static int next = 0;
  char *out = buffers[next++ % 4];
  if (convert("UTF-8", "CP932", field, out, sizeof buffers[0]) != 0) snprintf(out, 1024, "?");
  return out;
}

/* Prints the library's last failure, its code and message, to stderr. */
static inline void print_failure(const char *what) {
  char message[512];
  int code = NVX_KPWS_LastErrorMessage(message);
  fprintf(stderr, "%s failed: %d %s\n", what, code, shown(message));
}

#endif /* KOLVARIN_EXAMPLES_TEXT_H_ */
