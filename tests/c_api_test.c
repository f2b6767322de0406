/*
 * c_api_test.c - the C interface as a C program sees it.
 *
 * Sets and reads back every record the interface has functions for, through
 * nothing but kolvarin.h, and checks one failure.  Prints each mismatch and
 * exits non-zero when there is any.
 */
#include <stdio.h>
#include <string.h>

#include "kolvarin.h"

/* A failed check only adds to this count and the run goes on, so one wrong value can bring further
   FAIL lines after it. main turns the total into the exit status. */
static int failures = 0;

/* The line number comes in as an argument because __LINE__ has to expand where the check is
   written; read in here it would name this function for every failure. */
static void fail(int line, const char *what) {
  printf("FAIL line %d: %s\n", line, what);
  failures++;
}

/* The do/while (0) makes the macro a single statement, so it can stand as the body of an unbraced
   if or for. The condition is evaluated once, and its source text becomes the message. */
#define CHECK(cond)                     \
  do {                                  \
    if (!(cond)) fail(__LINE__, #cond); \
  } while (0)

/* Each argument is evaluated once, into a_ or e_, so a call that changes the library's state, such
   as NVX_RVWS_AddGeoItem, can be passed directly. Both sides are widened to long long before
   comparing, so signed and unsigned operands of different widths compare by value: -15 read back
   through an unsigned 32-bit field would show as 4294967281 and fail. */
#define CHECK_INT(actual, expected)                                                   \
  do {                                                                                \
    long long a_ = (long long)(actual), e_ = (long long)(expected);                   \
    if (a_ != e_) {                                                                   \
      printf("FAIL line %d: %s is %lld, expected %lld\n", __LINE__, #actual, a_, e_); \
      failures++;                                                                     \
    }                                                                                 \
  } while (0)

/* Unlike CHECK_INT this evaluates its arguments a second time when they differ, to print them, so
   pass fields and buffers and not calls with side effects. Both must be zero-terminated, as strcmp
   stops at nothing else. */
#define CHECK_TEXT(actual, expected)                                                       \
  do {                                                                                     \
    if (strcmp((actual), (expected)) != 0) {                                               \
      printf("FAIL line %d: %s is \"%s\", expected \"%s\"\n", __LINE__, #actual, (actual), \
             (expected));                                                                  \
      failures++;                                                                          \
    }                                                                                      \
  } while (0)

/* True when all n bytes at p are zero. */
static int all_zero(const void *p, size_t n) {
  /* Reading through unsigned char is allowed for an object of any type, so the same loop serves
     text fields and whole records. With n equal to 0 the loop does not run and the result is true. */
  const unsigned char *b = p;
  size_t i;
  for (i = 0; i < n; ++i) {
    if (b[i] != 0) return 0;
  }
  return 1;
}
/* The argument has to be the field itself: for a pointer, sizeof would give the size of the
   pointer and the check would look at the pointer's own bytes. */
#define CHECK_ZERO(field) CHECK(all_zero(&(field), sizeof(field)))

/* Copies text into a fixed field; the field is zeroed first. */
static void put(char *field, size_t width, const char *text) {
  size_t n = strlen(text);
  memset(field, 0, width);
  /* Text shorter than the field is copied without its terminator, which the memset has already
     supplied. Longer text is cut to width - 1 bytes so that the last byte stays zero: with a width
     of 4, "abcdef" is stored as "abc", and "abcd", where n equals width, is also stored as "abc".
     The cut counts bytes, so it could split a two-byte character of code page 932. */
  memcpy(field, text, n < width ? n : width - 1);
}
/* Works only on arrays, since the width is taken with sizeof; a char pointer would give the
   pointer's size. */
#define PUT(field, text) put((field), sizeof(field), (text))

/* ---- Environ -------------------------------------------------------------- */

static void fill_environ(Environ *e, const char *user, int port) {
  memset(e, 0x55, sizeof *e); /* stray bytes in Reserved */
  PUT(e->UserID, user);
  PUT(e->UUID, "0f8e1c2a-uuid");
  PUT(e->HWUID, "hw-1");
  PUT(e->WSURL, "http://127.0.0.1:8080/RVAdmin/Admin.asmx");
  PUT(e->Host, "127.0.0.1");
  e->Port = port;
}

/* Counterpart of fill_environ: the literals here and there must be changed together. Only the user
   and port vary, which is enough to tell the main environment from the geo one. */
static void check_environ(const Environ *e, const char *user, int port) {
  CHECK_TEXT(e->UserID, user);
  CHECK_TEXT(e->UUID, "0f8e1c2a-uuid");
  CHECK_TEXT(e->HWUID, "hw-1");
  CHECK_TEXT(e->WSURL, "http://127.0.0.1:8080/RVAdmin/Admin.asmx");
  CHECK_TEXT(e->Host, "127.0.0.1");
  CHECK_INT(e->Port, port);
  /* The input held 0x55 in these bytes and the output buffer 0x77 before the later reads, so zeros
     can only have been written by the library, neither copied from the input nor left untouched. */
  CHECK_ZERO(e->Reserved);
}

static void test_environ(void) {
  Environ in, out;
  /* Has to come before the first NVX_RVWS_SetEnviron of the process, because it expects the
     built-in defaults. The port is checked twice, inside the URL and as a number, and both must
     say 33333. */
  CHECK_INT(NVX_RVWS_GetEnviron(&out), 1);
  CHECK_TEXT(out.WSURL, "http://127.0.0.1:33333/RVAdmin/Admin.asmx");
  CHECK_INT(out.Port, 33333);

  fill_environ(&in, "user-1", 8080);
  CHECK_INT(NVX_RVWS_SetEnviron(&in), 1);
  /* The output is filled with 0x77 before a read so that a field the library fails to write cannot
     pass on an old value. The byte differs from both zero and the 0x55 used for input, which makes
     the source of a wrong byte recognisable. */
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetEnviron(&out), 1);
  check_environ(&out, "user-1", 8080);
  memset(&out, 0x77, sizeof out);
  /* No geo environment has been set yet, and the values given to NVX_RVWS_SetEnviron are expected
     here too. This must therefore stay ahead of the NVX_RVWS_SetGeoEnviron call below. */
  CHECK_INT(NVX_RVWS_GetGeoEnviron(&out), 1);
  check_environ(&out, "user-1", 8080);

  fill_environ(&in, "geo-user", 8081);
  CHECK_INT(NVX_RVWS_SetGeoEnviron(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetGeoEnviron(&out), 1);
  check_environ(&out, "geo-user", 8081);
  memset(&out, 0x77, sizeof out);
  /* Once set, the geo environment is separate: the main one must still hold user-1 and 8080 after
     geo-user and 8081 were stored. */
  CHECK_INT(NVX_RVWS_GetEnviron(&out), 1);
  check_environ(&out, "user-1", 8080);
}

/* ---- Param ---------------------------------------------------------------- */

static void test_param(void) {
  Param in, out;
  /* Every integer below gets a value of its own, 1 to 14 and then -15, so two fields swapped or
     shifted on the way through the library give a mismatch. The 0x55 fill leaves nonzero bytes in
     Reserved1 and Reserved2, which are expected back as zero. */
  memset(&in, 0x55, sizeof in);
  in.Datum = 1;
  in.CoordinateFormat = 2;
  in.CalcKind = 3;
  in.NotUseHiway = 4;
  in.LocsOutput = 5;
  in.PntsOutput = 6;
  in.RnsOutput = 7;
  in.TrdsOutput = 8;
  in.CalcRoute_HighwayOutput = 9;
  in.CalcRoute_TollOutput = 10;
  in.CalcRoute_RouteKind = 11;
  PUT(in.CalcArea_StartNode, "N-1");
  PUT(in.CalcArea_StartLon, "139.7671");
  PUT(in.CalcArea_StartLat, "35.6812");
  in.CalcArea_AreaKind = 12;
  in.CalcArea_Range = 13;
  in.CalcArea_PolygonLevel = 14;
  /* The one negative value in this record shows that the sign survives the round trip. */
  in.CalcArea_AreaDirection = -15;
  CHECK_INT(NVX_RVWS_SetParam(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetParam(&out), 1);
  CHECK_INT(out.Datum, 1);
  CHECK_INT(out.CoordinateFormat, 2);
  CHECK_INT(out.CalcKind, 3);
  CHECK_INT(out.NotUseHiway, 4);
  CHECK_INT(out.LocsOutput, 5);
  CHECK_INT(out.PntsOutput, 6);
  CHECK_INT(out.RnsOutput, 7);
  CHECK_INT(out.TrdsOutput, 8);
  CHECK_INT(out.CalcRoute_HighwayOutput, 9);
  CHECK_INT(out.CalcRoute_TollOutput, 10);
  CHECK_INT(out.CalcRoute_RouteKind, 11);
  CHECK_ZERO(out.Reserved1);
  CHECK_TEXT(out.CalcArea_StartNode, "N-1");
  CHECK_TEXT(out.CalcArea_StartLon, "139.7671");
  CHECK_TEXT(out.CalcArea_StartLat, "35.6812");
  CHECK_INT(out.CalcArea_AreaKind, 12);
  CHECK_INT(out.CalcArea_Range, 13);
  CHECK_INT(out.CalcArea_PolygonLevel, 14);
  CHECK_INT(out.CalcArea_AreaDirection, -15);
  CHECK_ZERO(out.Reserved2);
}

/* ---- Loc ------------------------------------------------------------------ */

static void fill_loc(Loc *l, int id) {
  /* Large enough for the longest text made here: "node-" with a 32-bit id takes at most 5 + 11
     characters and a terminator, 17 bytes. */
  char text[32];
  memset(l, 0x55, sizeof *l);
  sprintf(text, "node-%d", id);
  PUT(l->Node, text);
  PUT(l->Lon, "139.7671");
  PUT(l->Lat, "35.6812");
  /* The numbers are derived from id so that both the field and the record can be told from a wrong
     value. For id 2, Time is 21, DSec 22 and so on up to Toll_M at 29, while id 3 starts at 31. */
  l->Time = id * 10 + 1;
  l->DSec = id * 10 + 2;
  l->Dist = id * 10 + 3;
  l->HighwayTime = id * 10 + 4;
  l->HighwayDSec = id * 10 + 5;
  l->HighwayDist = id * 10 + 6;
  l->Toll_SS = id * 10 + 7;
  l->Toll_S = id * 10 + 8;
  l->Toll_M = id * 10 + 9;
  /* Counting on upwards would soon run into the next record's numbers, so the last two are negated
     instead: for id 2 they are -21 and -22. This also covers negative values. */
  l->Toll_L = -(id * 10 + 1);
  l->Toll_LL = -(id * 10 + 2);
  sprintf(text, "tag-%d", id);
  PUT(l->Tag, text);
}

/* Recomputes the expected values from id with the same formulas as fill_loc, so a change in one
   has to be made in the other. Calling it with the wrong id fails on Node, the numbers and Tag. */
static void check_loc(const Loc *l, int id) {
  char text[32];
  sprintf(text, "node-%d", id);
  CHECK_TEXT(l->Node, text);
  CHECK_TEXT(l->Lon, "139.7671");
  CHECK_TEXT(l->Lat, "35.6812");
  CHECK_INT(l->Time, id * 10 + 1);
  CHECK_INT(l->DSec, id * 10 + 2);
  CHECK_INT(l->Dist, id * 10 + 3);
  CHECK_INT(l->HighwayTime, id * 10 + 4);
  CHECK_INT(l->HighwayDSec, id * 10 + 5);
  CHECK_INT(l->HighwayDist, id * 10 + 6);
  CHECK_INT(l->Toll_SS, id * 10 + 7);
  CHECK_INT(l->Toll_S, id * 10 + 8);
  CHECK_INT(l->Toll_M, id * 10 + 9);
  CHECK_INT(l->Toll_L, -(id * 10 + 1));
  CHECK_INT(l->Toll_LL, -(id * 10 + 2));
  CHECK_ZERO(l->Reserved);
  sprintf(text, "tag-%d", id);
  CHECK_TEXT(l->Tag, text);
}

static void test_locs(void) {
  Loc in[3], out[3];
  int i;
  /* The list is expected to be empty at this point, which is why the record added next is read
     back at index 0. */
  fill_loc(&in[0], 0);
  CHECK_INT(NVX_RVWS_AddLoc(&in[0]), 1);
  memset(&out[0], 0x77, sizeof out[0]);
  CHECK_INT(NVX_RVWS_GetLoc(&out[0], 0), 1);
  check_loc(&out[0], 0);

  /* Ids 1 to 3 are used so that none of the new records equals the one with id 0 that is already
     in the list. */
  for (i = 0; i < 3; ++i) fill_loc(&in[i], i + 1);
  CHECK_INT(NVX_RVWS_SetLocs(in, 3), 1);
  /* A count of 3 and not 4 shows that NVX_RVWS_SetLocs replaces the list, dropping the record
     added before. */
  CHECK_INT(NVX_RVWS_GetLocsCount(), 3);
  memset(out, 0x77, sizeof out);
  /* The call takes no size, so the array must have room for as many records as
     NVX_RVWS_GetLocsCount reports, here 3. */
  CHECK_INT(NVX_RVWS_GetLocs(out), 1);
  for (i = 0; i < 3; ++i) check_loc(&out[i], i + 1);
  /* Besides testing the clear call, this leaves the list empty again for whatever runs afterwards. */
  CHECK_INT(NVX_RVWS_ClearLocs(), 1);
  CHECK_INT(NVX_RVWS_GetLocsCount(), 0);
}

/* ---- Start points --------------------------------------------------------- */

static void fill_start_geo_pnt(StartGeoPnt *p) {
  /* "東京都港区" in code page 932 */
  PUT(p->SearchString, "\x93\x8c\x8b\x9e\x93\x73\x8d\x60\x8b\xe6");
  /* Reserved is not touched by this function. The callers fill the whole enclosing record with
     0x55 first, and that is what gives the zero check in check_start_geo_pnt its meaning. */
  p->GeoLevel = 5;
  PUT(p->AddrCode, "13103");
  PUT(p->Address, "addr");
  PUT(p->RestAddress, "1-2-3");
  PUT(p->ZipCode, "1050011");
  PUT(p->Lon, "139.7454");
  PUT(p->Lat, "35.6586");
  PUT(p->Node, "node-s");
}

/* Shared by the CA, CA2, COW and COW2 tests, so a mismatch is reported with a line in here; the
   FAIL lines around it tell which record was being checked only if that record has other
   mismatches. */
static void check_start_geo_pnt(const StartGeoPnt *p) {
  CHECK_TEXT(p->SearchString, "\x93\x8c\x8b\x9e\x93\x73\x8d\x60\x8b\xe6");
  CHECK_INT(p->GeoLevel, 5);
  CHECK_ZERO(p->Reserved);
  CHECK_TEXT(p->AddrCode, "13103");
  CHECK_TEXT(p->Address, "addr");
  CHECK_TEXT(p->RestAddress, "1-2-3");
  CHECK_TEXT(p->ZipCode, "1050011");
  CHECK_TEXT(p->Lon, "139.7454");
  CHECK_TEXT(p->Lat, "35.6586");
  CHECK_TEXT(p->Node, "node-s");
}

static void fill_start_pnt(StartPnt *p) {
  /* Blank-filled to its last byte, without a terminator: trimmed. */
  memset(p->Lon, ' ', sizeof p->Lon);
  /* Copies the five characters without a terminator, so the field is "139.7" followed by blanks to
     its end, with no zero byte anywhere. It must not be read as a string until a Set call has
     trimmed it. */
  memcpy(p->Lon, "139.7", 5);
  PUT(p->Lat, "35.6");
  PUT(p->Node, "node-p");
}

static void check_start_pnt(const StartPnt *p) {
  CHECK_TEXT(p->Lon, "139.7");
  CHECK_TEXT(p->Lat, "35.6");
  CHECK_TEXT(p->Node, "node-p");
}

/* ---- The nine parameter records ------------------------------------------- */

static void test_cr_param(void) {
  /* The tests of this group share one course: fill the input with 0x55 where Reserved is checked,
     give each integer its own number, store, fill the output with 0x77, read back and compare. A
     field added to a record needs a line in both halves. */
  CRParam in, out;
  memset(&in, 0x55, sizeof in);
  in.Datum = 1;
  in.CoordinateFormat = 2;
  in.CalcKind = 3;
  in.Transport = 4;
  in.PntsOutput = 5;
  in.RnsOutput = 6;
  in.TrdsOutput = 7;
  in.HighwayOutput = 8;
  in.TollOutput = 9;
  in.RouteKind = 10;
  CHECK_INT(NVX_RVWS_SetCRParam(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetCRParam(&out), 1);
  CHECK_INT(out.Datum, 1);
  CHECK_INT(out.CoordinateFormat, 2);
  CHECK_INT(out.CalcKind, 3);
  CHECK_INT(out.Transport, 4);
  CHECK_INT(out.PntsOutput, 5);
  CHECK_INT(out.RnsOutput, 6);
  CHECK_INT(out.TrdsOutput, 7);
  CHECK_INT(out.HighwayOutput, 8);
  CHECK_INT(out.TollOutput, 9);
  CHECK_INT(out.RouteKind, 10);
  CHECK_ZERO(out.Reserved);
}

static void test_csl_param(void) {
  CSLParam in, out;
  in.Datum = 2;
  /* A negative value, to see the sign kept. Both fields are assigned and no reserved bytes are
     checked, so the input needs no fill beforehand. */
  in.CoordinateFormat = -3;
  CHECK_INT(NVX_RVWS_SetCSLParam(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetCSLParam(&out), 1);
  CHECK_INT(out.Datum, 2);
  CHECK_INT(out.CoordinateFormat, -3);
}

static void test_ca_param(void) {
  CAParam in, out;
  memset(&in, 0x55, sizeof in);
  in.Datum = 1;
  in.CoordinateFormat = 2;
  in.CalcKind = 3;
  in.NotUseHiway = 4;
  in.PolygonKind = 5;
  /* The nested record is filled in place, after the memset, which would otherwise wipe it out. */
  fill_start_geo_pnt(&in.StartGeoPnt);
  in.AreaKind = 6;
  in.AreaRange = 7;
  in.PolygonLevel = 8;
  in.DonutPolygonLevel = 9;
  in.AreaDirection = 10;
  CHECK_INT(NVX_RVWS_SetCAParam(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetCAParam(&out), 1);
  CHECK_INT(out.Datum, 1);
  CHECK_INT(out.CoordinateFormat, 2);
  CHECK_INT(out.CalcKind, 3);
  CHECK_INT(out.NotUseHiway, 4);
  CHECK_INT(out.PolygonKind, 5);
  CHECK_ZERO(out.Reserved1);
  check_start_geo_pnt(&out.StartGeoPnt);
  CHECK_INT(out.AreaKind, 6);
  CHECK_INT(out.AreaRange, 7);
  CHECK_INT(out.PolygonLevel, 8);
  CHECK_INT(out.DonutPolygonLevel, 9);
  CHECK_INT(out.AreaDirection, 10);
  CHECK_ZERO(out.Reserved2);
}

static void test_ca2_param(void) {
  CA2Param in, out;
  memset(&in, 0x55, sizeof in);
  /* The numbers start at 11 where the CAParam test used 1 to 10, so values left over from that
     record cannot pass for these. The later tests go on in the same way from 21, 31, 41, 51 and
     61. */
  in.Datum = 11;
  in.CoordinateFormat = 12;
  in.CalcKind = 13;
  in.NotUseHiway = 14;
  in.PolygonKind = 15;
  fill_start_geo_pnt(&in.StartGeoPnt);
  in.AreaKind = 16;
  in.AreaRange = 17;
  in.PolygonLevel = 18;
  in.DonutPolygonLevel = 19;
  in.AreaDirection = 20;
  /* The field this test has beyond those of the CAParam test. */
  in.PolygonDetail = 21;
  CHECK_INT(NVX_RVWS_SetCA2Param(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetCA2Param(&out), 1);
  CHECK_INT(out.Datum, 11);
  CHECK_INT(out.CoordinateFormat, 12);
  CHECK_INT(out.CalcKind, 13);
  CHECK_INT(out.NotUseHiway, 14);
  CHECK_INT(out.PolygonKind, 15);
  CHECK_ZERO(out.Reserved1);
  check_start_geo_pnt(&out.StartGeoPnt);
  CHECK_INT(out.AreaKind, 16);
  CHECK_INT(out.AreaRange, 17);
  CHECK_INT(out.PolygonLevel, 18);
  CHECK_INT(out.DonutPolygonLevel, 19);
  CHECK_INT(out.AreaDirection, 20);
  CHECK_INT(out.PolygonDetail, 21);
  CHECK_ZERO(out.Reserved2);
}

static void test_ca3_param(void) {
  CA3Param in, out;
  memset(&in, 0x55, sizeof in);
  in.Datum = 21;
  in.CoordinateFormat = 22;
  in.CalcKind = 23;
  in.Transport = 24;
  in.PolygonKind = 25;
  /* Here Transport and StartPnt take the places that NotUseHiway and StartGeoPnt have in the
     CAParam and CA2Param tests. */
  fill_start_pnt(&in.StartPnt);
  in.AreaKind = 26;
  in.AreaRange = 27;
  in.PolygonLevel = 28;
  in.DonutPolygonLevel = 29;
  in.AreaDirection = 30;
  in.PolygonDetail = 31;
  /* The call writes to its argument: in.StartPnt.Lon has no terminator before it and is a proper
     string after it. The check on the input below must therefore follow this line. */
  CHECK_INT(NVX_RVWS_SetCA3Param(&in), 1);
  CHECK_TEXT(in.StartPnt.Lon, "139.7"); /* trimmed in the caller's record */
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetCA3Param(&out), 1);
  CHECK_INT(out.Datum, 21);
  CHECK_INT(out.CoordinateFormat, 22);
  CHECK_INT(out.CalcKind, 23);
  CHECK_INT(out.Transport, 24);
  CHECK_INT(out.PolygonKind, 25);
  CHECK_ZERO(out.Reserved1);
  check_start_pnt(&out.StartPnt);
  CHECK_INT(out.AreaKind, 26);
  CHECK_INT(out.AreaRange, 27);
  CHECK_INT(out.PolygonLevel, 28);
  CHECK_INT(out.DonutPolygonLevel, 29);
  CHECK_INT(out.AreaDirection, 30);
  CHECK_INT(out.PolygonDetail, 31);
  CHECK_ZERO(out.Reserved2);
}

static void test_cow_param(void) {
  COWParam in, out;
  memset(&in, 0x55, sizeof in);
  in.Datum = 31;
  in.CoordinateFormat = 32;
  in.CalcKind = 33;
  in.NotUseHiway = 34;
  fill_start_geo_pnt(&in.StartGeoPnt);
  in.AreaKind = 35;
  in.AreaRange = 36;
  in.AreaDirection = 37;
  CHECK_INT(NVX_RVWS_SetCOWParam(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetCOWParam(&out), 1);
  CHECK_INT(out.Datum, 31);
  CHECK_INT(out.CoordinateFormat, 32);
  CHECK_INT(out.CalcKind, 33);
  CHECK_INT(out.NotUseHiway, 34);
  check_start_geo_pnt(&out.StartGeoPnt);
  CHECK_INT(out.AreaKind, 35);
  CHECK_INT(out.AreaRange, 36);
  CHECK_INT(out.AreaDirection, 37);
  CHECK_ZERO(out.Reserved);
}

static void test_cow2_param(void) {
  COW2Param in, out;
  memset(&in, 0x55, sizeof in);
  in.Datum = 41;
  in.CoordinateFormat = 42;
  in.CalcKind = 43;
  in.NotUseHiway = 44;
  fill_start_geo_pnt(&in.StartGeoPnt);
  in.AreaKind = 45;
  in.AreaRange = 46;
  in.AreaDirection = 47;
  /* HighwayOutput and TollOutput are what this test adds to the fields of the COWParam test. */
  in.HighwayOutput = 48;
  in.TollOutput = 49;
  CHECK_INT(NVX_RVWS_SetCOW2Param(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetCOW2Param(&out), 1);
  CHECK_INT(out.Datum, 41);
  CHECK_INT(out.CoordinateFormat, 42);
  CHECK_INT(out.CalcKind, 43);
  CHECK_INT(out.NotUseHiway, 44);
  check_start_geo_pnt(&out.StartGeoPnt);
  CHECK_INT(out.AreaKind, 45);
  CHECK_INT(out.AreaRange, 46);
  CHECK_INT(out.AreaDirection, 47);
  CHECK_INT(out.HighwayOutput, 48);
  CHECK_INT(out.TollOutput, 49);
  CHECK_ZERO(out.Reserved);
}

static void test_cow3_param(void) {
  COW3Param in, out;
  memset(&in, 0x55, sizeof in);
  in.Datum = 51;
  in.CoordinateFormat = 52;
  in.CalcKind = 53;
  in.Transport = 54;
  /* Must follow the memset, and again leaves Lon blank-filled without a terminator;
     check_start_pnt expects it back trimmed. */
  fill_start_pnt(&in.StartPnt);
  in.AreaKind = 55;
  in.AreaRange = 56;
  in.AreaDirection = 57;
  in.HighwayOutput = 58;
  in.TollOutput = 59;
  CHECK_INT(NVX_RVWS_SetCOW3Param(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetCOW3Param(&out), 1);
  CHECK_INT(out.Datum, 51);
  CHECK_INT(out.CoordinateFormat, 52);
  CHECK_INT(out.CalcKind, 53);
  CHECK_INT(out.Transport, 54);
  check_start_pnt(&out.StartPnt);
  CHECK_INT(out.AreaKind, 55);
  CHECK_INT(out.AreaRange, 56);
  CHECK_INT(out.AreaDirection, 57);
  CHECK_INT(out.HighwayOutput, 58);
  CHECK_INT(out.TollOutput, 59);
  CHECK_ZERO(out.Reserved);
}

static void test_cow4_param(void) {
  COW4Param in, out;
  memset(&in, 0x55, sizeof in);
  in.Datum = 61;
  in.CoordinateFormat = 62;
  in.CalcKind = 63;
  in.Transport = 64;
  fill_start_pnt(&in.StartPnt);
  in.AreaKind = 65;
  in.AreaRange = 66;
  in.AreaDirection = 67;
  in.HighwayOutput = 68;
  in.TollOutput = 69;
  /* These four fields, up to RouteKind, go beyond the COW3Param test. They are numbered 70 to 73,
     on from the 69 of TollOutput. */
  in.PntsOutput = 70;
  in.RnsOutput = 71;
  in.TrdsOutput = 72;
  in.RouteKind = 73;
  CHECK_INT(NVX_RVWS_SetCOW4Param(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetCOW4Param(&out), 1);
  CHECK_INT(out.Datum, 61);
  CHECK_INT(out.CoordinateFormat, 62);
  CHECK_INT(out.CalcKind, 63);
  CHECK_INT(out.Transport, 64);
  check_start_pnt(&out.StartPnt);
  CHECK_INT(out.AreaKind, 65);
  CHECK_INT(out.AreaRange, 66);
  CHECK_INT(out.AreaDirection, 67);
  CHECK_INT(out.HighwayOutput, 68);
  CHECK_INT(out.TollOutput, 69);
  CHECK_INT(out.PntsOutput, 70);
  CHECK_INT(out.RnsOutput, 71);
  CHECK_INT(out.TrdsOutput, 72);
  CHECK_INT(out.RouteKind, 73);
  CHECK_ZERO(out.Reserved);
}

/* ---- GeoLoc --------------------------------------------------------------- */

static void fill_geo_loc(GeoLoc *g, int id) {
  char text[32];
  memset(g, 0x55, sizeof *g);
  PUT(g->SearchString, "\x93\x8c\x8b\x9e\x93\x73\x8d\x60\x8b\xe6");
  /* One more than id, so that the record with id 0 still carries a nonzero level and each record
     has a different one. */
  g->GeoLevel = id + 1;
  PUT(g->AddrCode, "13103");
  PUT(g->Address, "addr");
  PUT(g->RestAddress, "4-2-8");
  PUT(g->ZipCode, "1050011");
  sprintf(text, "geo-node-%d", id);
  PUT(g->Node, text);
  PUT(g->Lon, "139.7454");
  PUT(g->Lat, "35.6586");
  g->Time = id * 10 + 1;
  g->DSec = id * 10 + 2;
  g->Dist = id * 10 + 3;
  g->HighwayTime = id * 10 + 4;
  g->HighwayDSec = id * 10 + 5;
  g->HighwayDist = id * 10 + 6;
  g->Toll_SS = id * 10 + 7;
  g->Toll_S = id * 10 + 8;
  g->Toll_M = id * 10 + 9;
  g->Toll_L = -(id * 10 + 1);
  g->Toll_LL = -(id * 10 + 2);
  /* The same for every id; records are told apart by Node, GeoLevel and the numbers. */
  PUT(g->Tag, "geo-tag");
}

/* Must match fill_geo_loc formula by formula. Unlike in Loc there are two reserved areas, and both
   are expected back as zero. */
static void check_geo_loc(const GeoLoc *g, int id) {
  char text[32];
  CHECK_TEXT(g->SearchString, "\x93\x8c\x8b\x9e\x93\x73\x8d\x60\x8b\xe6");
  CHECK_INT(g->GeoLevel, id + 1);
  CHECK_ZERO(g->Reserved1);
  CHECK_TEXT(g->AddrCode, "13103");
  CHECK_TEXT(g->Address, "addr");
  CHECK_TEXT(g->RestAddress, "4-2-8");
  CHECK_TEXT(g->ZipCode, "1050011");
  sprintf(text, "geo-node-%d", id);
  CHECK_TEXT(g->Node, text);
  CHECK_TEXT(g->Lon, "139.7454");
  CHECK_TEXT(g->Lat, "35.6586");
  CHECK_INT(g->Time, id * 10 + 1);
  CHECK_INT(g->DSec, id * 10 + 2);
  CHECK_INT(g->Dist, id * 10 + 3);
  CHECK_INT(g->HighwayTime, id * 10 + 4);
  CHECK_INT(g->HighwayDSec, id * 10 + 5);
  CHECK_INT(g->HighwayDist, id * 10 + 6);
  CHECK_INT(g->Toll_SS, id * 10 + 7);
  CHECK_INT(g->Toll_S, id * 10 + 8);
  CHECK_INT(g->Toll_M, id * 10 + 9);
  CHECK_INT(g->Toll_L, -(id * 10 + 1));
  CHECK_INT(g->Toll_LL, -(id * 10 + 2));
  CHECK_ZERO(g->Reserved2);
  CHECK_TEXT(g->Tag, "geo-tag");
}

static void test_geo_locs(void) {
  GeoLoc in[2], out[2];
  fill_geo_loc(&in[0], 0);
  CHECK_INT(NVX_RVWS_AddGeoLoc(&in[0]), 1);
  memset(&out[0], 0x77, sizeof out[0]);
  CHECK_INT(NVX_RVWS_GetGeoLoc(&out[0], 0), 1);
  check_geo_loc(&out[0], 0);

  /* Reuses in[0], which held id 0, so the stored list must now begin with a record different from
     the one added above. */
  fill_geo_loc(&in[0], 1);
  fill_geo_loc(&in[1], 2);
  CHECK_INT(NVX_RVWS_SetGeoLocs(in, 2), 1);
  /* The count is 2 and not 3: setting the list drops the record added before, as with
     NVX_RVWS_SetLocs. */
  CHECK_INT(NVX_RVWS_GetGeoLocsCount(), 2);
  memset(out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetGeoLocs(out), 1);
  check_geo_loc(&out[0], 1);
  check_geo_loc(&out[1], 2);
  CHECK_INT(NVX_RVWS_ClearGeoLocs(), 1);
  CHECK_INT(NVX_RVWS_GetGeoLocsCount(), 0);
}

/* ---- GeoParam and GeoItem ------------------------------------------------- */

static void test_geo_param(void) {
  GeoParam in, out;
  memset(&in, 0, sizeof in);
  in.Datum = 1;
  in.CoordinateFormat = 2;
  in.AddressLevel = 3;
  in.SearchFlag = 4;
  /* The first three characters, six bytes, of the search text used in the records above. */
  PUT(in.SearchEnumString, "\x93\x8c\x8b\x9e\x93\x73");
  CHECK_INT(NVX_RVWS_SetGeoParam(&in), 1);
  memset(&out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetGeoParam(&out), 1);
  CHECK_INT(out.Datum, 1);
  CHECK_INT(out.CoordinateFormat, 2);
  CHECK_INT(out.AddressLevel, 3);
  CHECK_INT(out.SearchFlag, 4);
  CHECK_TEXT(out.SearchEnumString, "\x93\x8c\x8b\x9e\x93\x73");

  PUT(in.SearchEnumString, " "); /* a lone blank is stored empty */
  CHECK_INT(NVX_RVWS_SetGeoParam(&in), 1);
  /* The output is not refilled here. It still holds the longer text from the first read, so the
     empty string expected next shows that the field was overwritten. */
  CHECK_INT(NVX_RVWS_GetGeoParam(&out), 1);
  CHECK_TEXT(out.SearchEnumString, "");
}

static void test_geo_items(void) {
  GeoItem in, out[2];
  memset(&in, 0x55, sizeof in);
  PUT(in.SearchString, "\x93\x8c\x8b\x9e\x93\x73\x8d\x60\x8b\xe6");
  /* The two ends of the signed 16-bit range, -32768 here and 32767 below, so a narrower or
     unsigned step on the way would change them. */
  in.ResultLevel = -32768;
  in.UpperLevel = 32767;
  in.LowerLevel = 7;
  PUT(in.ResultCode, "13103");
  PUT(in.ResultAddress, "addr");
  PUT(in.ResultRestAddress, "rest");
  PUT(in.ResultKana, "kana");
  PUT(in.ResultKataKana, "katakana");
  PUT(in.ResultZip, "1050011");
  PUT(in.Lon, "139.7454");
  PUT(in.Lat, "35.6586");
  PUT(in.Tag, "item-tag");
  CHECK_INT(NVX_RVWS_AddGeoItem(&in), 1);
  /* The same record is accepted twice, and the result goes from 1 to 2: the number of items after
     the call, not a plain success flag. */
  CHECK_INT(NVX_RVWS_AddGeoItem(&in), 2);
  CHECK_INT(NVX_RVWS_GetGeoItemsCount(), 2);
  memset(out, 0x77, sizeof out);
  /* Indexes start at 0, so 1 is the second and last item. It is read into out[0], leaving out[1]
     untouched. */
  CHECK_INT(NVX_RVWS_GetGeoItem(&out[0], 1), 1);
  CHECK_TEXT(out[0].SearchString, "\x93\x8c\x8b\x9e\x93\x73\x8d\x60\x8b\xe6");
  CHECK_INT(out[0].ResultLevel, -32768);
  CHECK_INT(out[0].UpperLevel, 32767);
  CHECK_INT(out[0].LowerLevel, 7);
  CHECK_ZERO(out[0].Reserved1);
  CHECK_TEXT(out[0].ResultCode, "13103");
  CHECK_TEXT(out[0].ResultAddress, "addr");
  CHECK_ZERO(out[0].Reserved2);
  CHECK_TEXT(out[0].ResultRestAddress, "rest");
  CHECK_TEXT(out[0].ResultKana, "kana");
  CHECK_TEXT(out[0].ResultKataKana, "katakana");
  CHECK_TEXT(out[0].ResultZip, "1050011");
  CHECK_TEXT(out[0].Lon, "139.7454");
  CHECK_TEXT(out[0].Lat, "35.6586");
  CHECK_TEXT(out[0].Tag, "item-tag");
  /* Without this fill the checks on out[0] could pass on what the single read above left there. */
  memset(out, 0x77, sizeof out);
  CHECK_INT(NVX_RVWS_GetGeoItems(out), 1);
  CHECK_TEXT(out[0].Tag, "item-tag");
  CHECK_TEXT(out[1].Tag, "item-tag");
  CHECK_INT(out[1].ResultLevel, -32768);
  CHECK_INT(NVX_RVWS_ClearGeoItems(), 1);
  CHECK_INT(NVX_RVWS_GetGeoItemsCount(), 0);
}

/* ---- A failure ------------------------------------------------------------ */

static void test_failure(void) {
  Loc loc;
  char message[512];
  memset(&loc, 0, sizeof loc);
  /* Needs an empty list, so it must run before any test adds a Loc or after the list was cleared. */
  CHECK_INT(NVX_RVWS_GetLoc(&loc, 0), 0); /* the list is empty */
  CHECK_INT(NVX_KPWS_LastErrorCode(), 1412);
  /* Returns the code again and writes the text into the caller's buffer. That it is still 1412
     shows that reading the code did not reset it. */
  CHECK_INT(NVX_KPWS_LastErrorMessage(message), 1412);
  /* "Locがありません" in code page 932 */
  CHECK_TEXT(message, "Loc\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
  /* Adding reports failure with -1, where the Get calls in this test report it with 0. The code
     read next must be the new one, 1421, in place of 1412. */
  CHECK_INT(NVX_RVWS_AddLoc(NULL), -1);
  CHECK_INT(NVX_KPWS_LastErrorCode(), 1421);
  /* Zero is the expected count here, whereas the zero from NVX_RVWS_GetGeoInfo below means
     failure, as the code 2901 after it confirms. */
  CHECK_INT(NVX_RVWS_GetPntsCount(), 0);
  CHECK_INT(NVX_RVWS_GetGeoInfo(NULL), 0);
  CHECK_INT(NVX_KPWS_LastErrorCode(), 2901);
}

int main(void) {
  CHECK_INT(NVX_RVWS_GetLibVersion(), 2600);
  /* The library keeps its state between the tests, so order matters: this one needs the Loc list
     still empty, and test_environ needs an environment that nobody has set. */
  test_failure();
  test_environ();
  test_param();
  test_locs();
  test_cr_param();
  test_csl_param();
  test_ca_param();
  test_ca2_param();
  test_ca3_param();
  test_cow_param();
  test_cow2_param();
  test_cow3_param();
  test_cow4_param();
  test_geo_locs();
  test_geo_param();
  test_geo_items();
  if (failures != 0) {
    printf("%d check(s) failed\n", failures);
    /* A fixed 1 and not the count, because POSIX systems pass on only the low eight bits of an
       exit status: 256 failures would look like 0. */
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
