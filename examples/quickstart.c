/*
 * quickstart.c - a first look at libkolvarin without the network.
 *
 * Sets the caller's identity, builds a list of three locations, saves it as
 * a CSV file and loads it back, and shows how a failure is reported.  Every
 * step prints what it checks; the program exits 0 only when all of them
 * behaved as expected.
 *
 * Text in the records is code page 932 (Shift-JIS); this example keeps to
 * ASCII.  The short CSV form has no quoting, so the texts written there hold
 * no comma, blank or tab, and none of them is empty.
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kolvarin.h"

static int failures = 0;

static void check(int ok, const char *what) {
  printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) failures++;
}

/* Copies text into a fixed-width field; the field is zeroed first. */
static void put(char *field, size_t width, const char *text) {
  memset(field, 0, width);
  strncpy(field, text, width - 1);
}
#define PUT(field, text) put((field), sizeof(field), (text))

/* Counts the message boxes the library shows and answers each with OK. */
struct box_log {
  int shown;
  int last_buttons;
};

static int answer_ok(const char *text, const char *caption, int buttons, void *context) {
  struct box_log *log = context;
  (void)text;
  (void)caption;
  log->shown++;
  log->last_buttons = buttons;
  return 1; /* OK */
}

static const struct {
  const char *node, *lon, *lat, *tag;
} kPlaces[3] = {
    {"N0001", "139.767125", "35.681236", "Central-Station"},
    {"N0002", "139.700464", "35.689729", "West-Exit"},
    {"N0003", "139.773016", "35.698683", "North-Market"},
};

static int same_place(const Loc *loc, int i) {
  return strcmp(loc->Node, kPlaces[i].node) == 0 && strcmp(loc->Lon, kPlaces[i].lon) == 0 &&
         strcmp(loc->Lat, kPlaces[i].lat) == 0 && strcmp(loc->Tag, kPlaces[i].tag) == 0;
}

int main(void) {
  char line[160];
  struct box_log boxes = {0, -1};
  NVX_SetMessageBoxHandler(answer_ok, &boxes);

  /* 1. Version. */
  int version = NVX_RVWS_GetLibVersion();
  printf("libkolvarin version %d\n", version);
  check(version == 2600, "NVX_RVWS_GetLibVersion returns 2600");

  /* 2. Identity: set it and read it back.  Nothing is sent anywhere. */
  Environ env;
  memset(&env, 0, sizeof env);
  PUT(env.UserID, "demo-user");
  PUT(env.UUID, "00000000-0000-0000-0000-000000000001");
  PUT(env.WSURL, "http://127.0.0.1:8080/distance/service.asmx");
  PUT(env.Host, "127.0.0.1");
  env.Port = 8080;
  check(NVX_RVWS_SetEnviron(&env) == 1, "NVX_RVWS_SetEnviron returns 1");

  Environ back;
  memset(&back, 0xAB, sizeof back);
  check(NVX_RVWS_GetEnviron(&back) == 1, "NVX_RVWS_GetEnviron returns 1");
  check(strcmp(back.UserID, "demo-user") == 0 && strcmp(back.UUID, env.UUID) == 0 &&
            strcmp(back.WSURL, env.WSURL) == 0 && strcmp(back.Host, "127.0.0.1") == 0 &&
            back.Port == 8080,
        "the identity reads back as it was set");

  /* 3. Three locations, added one by one. */
  check(NVX_RVWS_ClearLocs() == 1, "NVX_RVWS_ClearLocs returns 1");
  for (int i = 0; i < 3; i++) {
    Loc loc;
    memset(&loc, 0, sizeof loc);
    PUT(loc.Node, kPlaces[i].node);
    PUT(loc.Lon, kPlaces[i].lon);
    PUT(loc.Lat, kPlaces[i].lat);
    PUT(loc.Tag, kPlaces[i].tag);
    int count = NVX_RVWS_AddLoc(&loc);
    snprintf(line, sizeof line, "NVX_RVWS_AddLoc(%s) returns the new count %d", kPlaces[i].tag,
             i + 1);
    check(count == i + 1, line);
  }
  check(NVX_RVWS_GetLocsCount() == 3, "NVX_RVWS_GetLocsCount returns 3");

  Loc second;
  memset(&second, 0, sizeof second);
  check(NVX_RVWS_GetLoc(&second, 1) == 1 && same_place(&second, 1),
        "NVX_RVWS_GetLoc(1) gives back the second location");
  printf("     location 1: %s %s,%s %s\n", second.Node, second.Lon, second.Lat, second.Tag);

  /* 4. Save as CSV in a fresh directory, then load it back. */
  char dir[] = "/tmp/kolvarin-quickstart-XXXXXX";
  char path[sizeof dir + 16];
  int have_dir = mkdtemp(dir) != NULL;
  check(have_dir, "mkdtemp made a directory for the CSV file");
  if (have_dir) {
    snprintf(path, sizeof path, "%s/locs.csv", dir);
    check(NVX_RVWS_SaveLocationbyCSV(path) == 1, "NVX_RVWS_SaveLocationbyCSV writes the list");
    check(boxes.shown == 0, "saving to a new file asks nothing");

    FILE *f = fopen(path, "r");
    int lines = 0;
    if (f) {
      char buf[512];
      while (fgets(buf, sizeof buf, f)) lines++;
      fclose(f);
    }
    check(lines == 3, "the CSV file holds one line per location");

    /* Saving again over the file asks first; our handler answers OK. */
    check(NVX_RVWS_SaveLocationbyCSV(path) == 1, "saving again over the file succeeds");
    check(boxes.shown == 1 && boxes.last_buttons == 1,
          "replacing the file asked once, with OK and Cancel");

    NVX_RVWS_ClearLocs();
    check(NVX_RVWS_GetLocsCount() == 0, "the list is empty after ClearLocs");
    check(NVX_RVWS_LoadLocationbyCSV(path) == 3, "NVX_RVWS_LoadLocationbyCSV returns 3");

    Loc loaded[3];
    memset(loaded, 0, sizeof loaded);
    int all_same = NVX_RVWS_GetLocs(loaded) == 1;
    for (int i = 0; i < 3; i++) all_same = all_same && same_place(&loaded[i], i);
    check(all_same, "the loaded locations equal the saved ones, in order");

    unlink(path);
    rmdir(dir);
  }

  /* 5. A failure: index 3 of a three-location list does not exist. */
  Loc none;
  check(NVX_RVWS_GetLoc(&none, 3) == 0, "NVX_RVWS_GetLoc(3) returns 0");
  int code = NVX_KPWS_LastErrorCode();
  printf("     last error code: %d\n", code);
  check(code == 1413, "the last error code is 1413 (no location at index)");
  char message[512];
  check(NVX_KPWS_LastErrorMessage(message) == 1413 && message[0] != '\0',
        "NVX_KPWS_LastErrorMessage returns 1413 and a message");

  NVX_RVWS_ClearLocs();
  NVX_SetMessageBoxHandler(NULL, NULL);

  if (failures) {
    printf("%d check(s) failed\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
