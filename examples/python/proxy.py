#!/usr/bin/env python3
"""Reaching the service through a proxy, with time-outs.

    python3 proxy.py --url http://service.example/ --proxy proxy.example:3128 \\
        --proxy-user alice --proxy-password secret --timeout 30

--proxy takes host:port for a named proxy, or one of "direct" (no proxy),
"system" (the machine's default configuration), "user" (the user's Internet
settings) and "auto" (automatic discovery); --proxy-script the URL of a proxy
configuration script instead.  The credentials go to a proxy that asks for
them.  The proxy and time-out settings are the library's, for the whole
process: the client sets its own before each of its calls.

The library is found through KOLVARIN_LIBRARY, or as the system finds
libkolvarin.
"""

import argparse
import os
import sys

import kolvarin

ROUTE = [(139.7036, 35.6938, "新宿区役所"), (139.6318, 35.4505, "横浜市役所")]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--url", default=os.environ.get("KOLVARIN_URL"),
                        help="the service's URL (default: $KOLVARIN_URL)")
    how = parser.add_mutually_exclusive_group(required=True)
    how.add_argument("--proxy", help="host:port, direct, system, user or auto")
    how.add_argument("--proxy-script", help="the URL of a proxy configuration script")
    parser.add_argument("--proxy-user")
    parser.add_argument("--proxy-password")
    parser.add_argument("--timeout", type=float, default=30.0,
                        help="seconds for each of connect, send and receive (0: none)")
    parser.add_argument("--total-timeout", type=float, default=None,
                        help="seconds for a whole exchange (0: no bound)")
    args = parser.parse_args(argv)
    if not args.url:
        parser.error("give --url or set KOLVARIN_URL")

    try:
        client = kolvarin.Client(
            args.url, user="demo-user", uuid="demo",
            proxy=args.proxy, proxy_script=args.proxy_script,
            proxy_user=args.proxy_user, proxy_password=args.proxy_password,
            timeout=args.timeout, total_timeout=args.total_timeout,
        )
    except ValueError as e:
        parser.error(str(e))
    try:
        with client:
            route = client.route(ROUTE, points=0)
            print(f"route: {route.dist} m, {route.time} min")
            account = client.account()
            print(f"account: {account.member_kind}, valid until {account.expiry_date}")
    except kolvarin.TransportError as e:
        print(f"the service could not be reached: {e} (status {e.status})", file=sys.stderr)
        return 1
    except kolvarin.Error as e:
        print(f"the service failed: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
