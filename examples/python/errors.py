#!/usr/bin/env python3
"""How failures reach a Python program: one exception per failure, with the
library's code and its Japanese message.

    python3 errors.py --url http://127.0.0.1:8080/

- kolvarin.Error: a failure the library reported (.code, .name, .message);
  - kolvarin.TransportError: the exchange failed (.status: the HTTP status
    or network error number);
  - kolvarin.ServiceError: the service refused (.result: its result);
- kolvarin.TextError (a ValueError): a text code page 932 cannot carry, or
  too long for its field; nothing is sent.

The library is found through KOLVARIN_LIBRARY, or as the system finds
libkolvarin.
"""

import argparse
import os
import sys

import kolvarin

SHINJUKU = (139.7036, 35.6938, "新宿区役所")
YOKOHAMA = (139.6318, 35.4505, "横浜市役所")


def show(title, attempt):
    """Runs attempt() and prints the exception it raised."""
    try:
        attempt()
    except kolvarin.TransportError as e:
        print(f"{title}: TransportError code={int(e.code)} ({e.name}) status={e.status}")
        print(f"    {e.message}")
    except kolvarin.ServiceError as e:
        print(f"{title}: ServiceError code={int(e.code)} ({e.name}) result={e.result}")
        print(f"    {e.message}")
    except kolvarin.Error as e:
        print(f"{title}: Error code={int(e.code)} ({e.name})")
        print(f"    {e.message}")
    except kolvarin.TextError as e:
        print(f"{title}: {type(e).__name__} field={e.field}")
        print(f"    {e}")
    else:
        print(f"{title}: no failure")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--url", default=os.environ.get("KOLVARIN_URL"),
                        help="the service's URL (default: $KOLVARIN_URL)")
    args = parser.parse_args(argv)
    if not args.url:
        parser.error("give --url or set KOLVARIN_URL")

    with kolvarin.Client(args.url, user="demo-user", uuid="demo") as client:
        # The library returns 0 for an empty list as for a success; the
        # binding tells them apart and raises the empty-list failure.
        show("a route without locations", lambda: client.route([]))
        # A position off the service's road network: the service's result.
        show("a location off the network", lambda: client.route([SHINJUKU, (0.0, 0.0, "海上")]))
        # Refused before anything is sent.
        show("a tag code page 932 cannot carry",
             lambda: client.route([SHINJUKU, (139.6318, 35.4505, "Café ☕")]))
        show("a tag of 127 bytes", lambda: client.route([SHINJUKU, (139.6318, 35.4505, "x" * 127)]))
        # Without a call to make: the failure of a record accessor.
        library = client.library

        def no_such_location():
            location = kolvarin.records.Loc()
            with library.lock:
                library.cdll.NVX_RVWS_ClearLocs()
                if not library.cdll.NVX_RVWS_GetLoc(location, 0):
                    raise library.error()

        show("reading a location of an empty list", no_such_location)

    # The URL is no http or https URL: nothing is sent.
    with kolvarin.Client("ftp://127.0.0.1/RVWS/Service.asmx") as broken:
        show("a URL of another scheme", lambda: broken.route([SHINJUKU, YOKOHAMA]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
