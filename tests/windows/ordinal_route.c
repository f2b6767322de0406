/*
 * An application's view of Kolvarin.dll: load it with LoadLibrary, find its
 * functions by ordinal alone (GetProcAddress with the ordinal), and
 * calculate a route against a scripted server on 127.0.0.1.  Plain C, with
 * nothing of the library but its public header.
 *
 *   ordinal_route [PATH-OF-Kolvarin.dll]
 *
 * Exit status 0 when every check passed; each failed check is printed.
 */
/* Winsock's headers before windows.h, which would bring the old ones. */
/* clang-format off */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
/* clang-format on */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kolvarin.h"

/* Drives Kolvarin.dll through one route calculation and checks both ends of the exchange. main
   resolves each function with ByOrdinal, starts a server thread that returns a canned answer,
   calls through the pointers, then compares the captured request and the stored results with what
   it expects. The server must be listening before the environment record is filled, because the
   record carries its port, and its thread must have ended before the request is examined. CHECK
   and ByOrdinal add to this one counter, which decides the exit status. */
static int g_failures = 0;

/* Evaluates the condition once, so calls with side effects can stand inside it. A failure is
   counted and the program goes on; the do/while wrapper makes the macro a single statement. */
#define CHECK(cond)                                                   \
  do {                                                                \
    if (!(cond)) {                                                    \
      printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++g_failures;                                                   \
    }                                                                 \
  } while (0)

/* ---- The scripted server: one connection, one request, one answer. ---- */

static const char kAnswer[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<CalcRouteResponse xmlns=\"http://example.invalid/RVWS\">"
    "<CalcRouteResult>0</CalcRouteResult><Locs>"
    "<Loc><Node>N1</Node><Lon>139.10</Lon><Lat>35.60</Lat><Time>0</Time><DSec>0</DSec>"
    "<Dist>0</Dist><HighwayTime>0</HighwayTime><HighwayDSec>0</HighwayDSec>"
    "<HighwayDist>0</HighwayDist><Toll_SS>0</Toll_SS><Toll_S>0</Toll_S><Toll_M>0</Toll_M>"
    "<Toll_L>0</Toll_L><Toll_LL>0</Toll_LL><Tag>Depot</Tag></Loc>"
    "<Loc><Node>N2</Node><Lon>139.70</Lon><Lat>35.68</Lat><Time>1234</Time><DSec>5</DSec>"
    "<Dist>5678</Dist><HighwayTime>11</HighwayTime><HighwayDSec>12</HighwayDSec>"
    "<HighwayDist>13</HighwayDist><Toll_SS>1</Toll_SS><Toll_S>2</Toll_S><Toll_M>3</Toll_M>"
    "<Toll_L>4</Toll_L><Toll_LL>5</Toll_LL><Tag>Customer</Tag></Loc></Locs>"
    "<Pnts><Pnt><Lon>139.10</Lon><Lat>35.60</Lat></Pnt><Pnt><Lon>139.40</Lon><Lat>35.64</Lat></Pnt>"
    "<Pnt><Lon>139.70</Lon><Lat>35.68</Lat></Pnt></Pnts>"
    "</CalcRouteResponse></soap:Body></soap:Envelope>";

/* Shared by main and the Serve thread without a lock. StartServer fills it before the thread
   exists, and main reads the request after waiting for the thread. */
struct Server {
  SOCKET listener;
  int port;
  char request[65536];
  int request_size;
};

/* Thread body: returns 1 when no client could be accepted, 0 once an answer has been attempted. */
static DWORD WINAPI Serve(void* context) {
  struct Server* server = (struct Server*)context;
  fd_set readable;
  struct timeval wait = {30, 0}; /* bounded: the program never hangs */
  FD_ZERO(&readable);
  FD_SET(server->listener, &readable);
  /* Winsock ignores the first argument. The result is 1 when the listener has a connection, 0
     after the 30 seconds and negative on failure, so anything but 1 ends the thread. */
  if (select(0, &readable, NULL, NULL, &wait) != 1) return 1;
  SOCKET client = accept(server->listener, NULL, NULL);
  if (client == INVALID_SOCKET) return 1;
  /* Winsock takes this option as a DWORD of milliseconds, not as a timeval. It limits each recv by
     itself. */
  DWORD timeout = 30000;
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
  /* The head, then as many body bytes as it announces. */
  int expected = -1;
  /* One byte of the buffer stays free for the terminator that strstr needs, so at most 65535 bytes
     are kept. */
  while (server->request_size < (int)sizeof server->request - 1) {
    int n = recv(client, server->request + server->request_size,
                 (int)sizeof server->request - 1 - server->request_size, 0);
    /* Zero means the client closed its side, negative an error or the time-out. The answer is sent
       even then, and the checks in main judge whatever arrived. */
    if (n <= 0) break;
    server->request_size += n;
    server->request[server->request_size] = '\0';
    const char* end = strstr(server->request, "\r\n\r\n");
    /* Runs once, when the blank line after the head has arrived. With a head of 300 bytes, blank
       line included, and an announced length of 900, expected becomes 1200. The 15 skips the
       header's name and colon; without that header the body counts as empty. */
    if (end != NULL && expected < 0) {
      const char* length = strstr(server->request, "Content-Length:");
      if (length == NULL) length = strstr(server->request, "content-length:");
      expected = (int)(end + 4 - server->request) + (length ? atoi(length + 15) : 0);
    }
    if (expected >= 0 && server->request_size >= expected) break;
  }
  char head[256];
  snprintf(head, sizeof head,
           "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
           "Content-Length: %u\r\nConnection: close\r\n\r\n",
           (unsigned)strlen(kAnswer));
  send(client, head, (int)strlen(head), 0);
  send(client, kAnswer, (int)strlen(kAnswer), 0);
  /* Ends the sending side after the queued answer, matching the "Connection: close" in the head. */
  shutdown(client, SD_SEND);
  closesocket(client);
  return 0;
}

/* Returns 1 with the listener and port set, 0 on failure. The record is zeroed first, so
   request_size starts at 0 for Serve. */
static int StartServer(struct Server* server) {
  struct sockaddr_in address;
  int length = sizeof address;
  memset(server, 0, sizeof *server);
  server->listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (server->listener == INVALID_SOCKET) return 0;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  /* sin_port is still 0 here, so the system picks a free port and getsockname tells which. After
     listen succeeds, a client can connect before Serve reaches accept, because the connection
     waits in the queue. */
  if (bind(server->listener, (struct sockaddr*)&address, sizeof address) != 0 ||
      listen(server->listener, 1) != 0 ||
      getsockname(server->listener, (struct sockaddr*)&address, &length) != 0) {
    return 0;
  }
  server->port = ntohs(address.sin_port);
  return 1;
}

/* ---- The functions, by ordinal. ---- */

typedef int (*IntOfVoid)(void);
/* These types must match the exported functions exactly: the cast from AnyFunction is unchecked,
   so a wrong signature shows up only as a bad call at run time. */
typedef int (*IntOfEnviron)(Environ*);
typedef int (*IntOfCRParam)(CRParam*);
typedef int (*IntOfLoc)(Loc*);
typedef int (*IntOfLocIndex)(Loc*, int);
typedef int (*IntOfPntIndex)(Pnt*, int);
typedef int (*IntOfText)(char*);
typedef void (*SetHandler)(NVX_MessageBoxHandler, void*);

/* Any function; cast to the function's own type before the call. */
typedef void (*AnyFunction)(void);

/* The function of ordinal `ordinal`, which must be the one its name gives. */
static AnyFunction ByOrdinal(HMODULE module, WORD ordinal, const char* name) {
  /* MAKEINTRESOURCEA places the number in the low word of a pointer whose upper part is zero,
     which is how GetProcAddress tells an ordinal from a name. */
  FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  FARPROC by_name = GetProcAddress(module, name);
  /* A missing ordinal fails even when the name is missing too. The pointer is returned in either
     case, so the caller has to look at g_failures before using it. */
  if (by_ordinal == NULL || by_ordinal != by_name) {
    printf("ordinal %u %s, but not the function of %s\n", ordinal,
           by_ordinal == NULL ? "is missing" : "is there", name);
    ++g_failures;
  }
  return (AnyFunction)by_ordinal;
}

/* Counts calls through the context pointer, which is the address of main's boxes, and shows
   nothing on the screen. */
static int CountBoxes(const char* text, const char* caption, int buttons, void* context) {
  (void)text;
  (void)caption;
  (void)buttons;
  ++*(int*)context;
  return 1;
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "Kolvarin.dll";
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;

  HMODULE module = LoadLibraryA(path);
  if (module == NULL) {
    printf("cannot load %s: error %lu\n", path, (unsigned long)GetLastError());
    return 2;
  }
  /* The ordinals are plain numbers here, as a program linked to nothing but the DLL would hold
     them. */
  IntOfVoid version = (IntOfVoid)ByOrdinal(module, 1, "NVX_RVWS_GetLibVersion");
  IntOfEnviron set_environ = (IntOfEnviron)ByOrdinal(module, 31, "NVX_RVWS_SetEnviron");
  IntOfCRParam set_cr_param = (IntOfCRParam)ByOrdinal(module, 274, "NVX_RVWS_SetCRParam");
  IntOfLoc add_loc = (IntOfLoc)ByOrdinal(module, 55, "NVX_RVWS_AddLoc");
  IntOfVoid calc_route = (IntOfVoid)ByOrdinal(module, 271, "NVX_RVWS_CalcRoute");
  IntOfVoid locs_count = (IntOfVoid)ByOrdinal(module, 50, "NVX_RVWS_GetLocsCount");
  IntOfLocIndex get_loc = (IntOfLocIndex)ByOrdinal(module, 54, "NVX_RVWS_GetLoc");
  IntOfVoid pnts_count = (IntOfVoid)ByOrdinal(module, 70, "NVX_RVWS_GetPntsCount");
  IntOfPntIndex get_pnt = (IntOfPntIndex)ByOrdinal(module, 72, "NVX_RVWS_GetPnt");
  IntOfVoid last_code = (IntOfVoid)ByOrdinal(module, 190, "NVX_RVWS_LastErrorCode");
  IntOfText last_message = (IntOfText)ByOrdinal(module, 193, "NVX_KPWS_LastErrorMessage");
  SetHandler set_handler = (SetHandler)ByOrdinal(module, 1000, "NVX_SetMessageBoxHandler");
  /* Stops before the first call, since a pointer may be null. Looking up the whole set first lets
     one run print each mismatch. */
  if (g_failures != 0) return 1;

  CHECK(version() == 2600);

  /* The last-error reader of the distance side shows a box first: through
   * the handler the application installed. */
  int boxes = 0;
  set_handler(CountBoxes, &boxes);
  CHECK(last_code() == 0);
  CHECK(boxes == 1);
  /* Takes the handler out again, so the calls below no longer count into boxes. */
  set_handler(NULL, NULL);

  struct Server server;
  CHECK(StartServer(&server));
  /* Must follow StartServer, which clears the record and creates the listener that the thread
     waits on. */
  HANDLE thread = CreateThread(NULL, 0, Serve, &server, 0, NULL);
  CHECK(thread != NULL);

  Environ environ_record;
  memset(&environ_record, 0, sizeof environ_record);
  strcpy(environ_record.UserID, "demo-user");
  /* The port was chosen by the system a moment ago, so the URL can't be a constant. */
  snprintf(environ_record.WSURL, sizeof environ_record.WSURL,
           "http://127.0.0.1:%d/RVWS/Service.asmx", server.port);
  CHECK(set_environ(&environ_record) == 1);
  CRParam param;
  memset(&param, 0, sizeof param);
  param.PntsOutput = 1;
  CHECK(set_cr_param(&param) == 1);
  const char* tags[] = {"Depot", "Customer"};
  for (int i = 0; i < 2; ++i) {
    Loc loc;
    memset(&loc, 0, sizeof loc);
    /* For i = 0 this gives 139.10 and 35.60, for i = 1 139.70 and 35.68: the same positions that
       kAnswer returns. */
    snprintf(loc.Lon, sizeof loc.Lon, "139.%d0", 1 + 6 * i);
    snprintf(loc.Lat, sizeof loc.Lat, "35.6%d", 8 * i);
    strcpy(loc.Tag, tags[i]);
    /* The result is the number of locations so far: 1, then 2. */
    CHECK(add_loc(&loc) == i + 1);
  }

  int result = calc_route();
  if (result != 0) {
    char message[512];
    printf("CalcRoute: %d, last error %d\n", result, last_message(message));
  }
  CHECK(result == 0);
  /* Makes the request complete and stable before the checks below read it from this thread. */
  CHECK(WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0);

  /* 34 is the length of the request line with its line end, so nothing may stand between the
     version and the line break. */
  CHECK(strncmp(server.request, "POST /RVWS/Service.asmx HTTP/1.1\r\n", 34) == 0);
  CHECK(strstr(server.request, "/RVWS/CalcRoute\"") != NULL);
  CHECK(strstr(server.request, "<Tag>Customer</Tag>") != NULL);

  /* Two locations were added and two came back. A count of 2 shows that the answer's took their
     place instead of being appended. */
  CHECK(locs_count() == 2);
  Loc second;
  /* Indexes start at 0, so 1 is the second location, N2, and the values below are those of
     kAnswer. */
  CHECK(get_loc(&second, 1) == 1);
  CHECK(strcmp(second.Node, "N2") == 0);
  CHECK(second.Time == 1234);
  CHECK(second.Dist == 5678);
  CHECK(second.Toll_LL == 5);
  CHECK(pnts_count() == 3);
  Pnt middle;
  CHECK(get_pnt(&middle, 1) == 1);
  CHECK(strcmp(middle.Lon, "139.40") == 0);

  /* The function pointers are invalid from here on, so no call may be moved below this line. */
  CHECK(FreeLibrary(module));
  if (thread != NULL) CloseHandle(thread);
  closesocket(server.listener);
  WSACleanup();
  printf("%s: %s\n", path, g_failures == 0 ? "every check passed" : "FAILED");
  return g_failures == 0 ? 0 : 1;
}
