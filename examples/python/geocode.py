#!/usr/bin/env python3
"""Looks addresses up: by text, by position and by postal code.

    python3 geocode.py --url http://127.0.0.1:8080/ 東京都新宿区西新宿2-8-1
    python3 geocode.py --url ... --reverse 139.70,35.69 --postal 160-0021

Without any question it asks one of each kind.  The library is found through
KOLVARIN_LIBRARY, or as the system finds libkolvarin.
"""

import argparse
import os
import sys

import kolvarin


def position(argument):
    try:
        lon, lat = argument.split(",")
        return float(lon), float(lat)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{argument!r} is not LON,LAT") from None


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("texts", nargs="*", metavar="ADDRESS", help="address texts to analyse")
    parser.add_argument("--reverse", type=position, action="append", default=[],
                        metavar="LON,LAT", help="the address nearest to a position")
    parser.add_argument("--postal", action="append", default=[], metavar="CODE",
                        help="the addresses of a postal code")
    parser.add_argument("--url", default=os.environ.get("KOLVARIN_URL"),
                        help="the service's URL (default: $KOLVARIN_URL)")
    parser.add_argument("--user", default="demo-user")
    parser.add_argument("--uuid", default="00000000-0000-0000-0000-000000000000")
    args = parser.parse_args(argv)
    if not args.url:
        parser.error("give --url or set KOLVARIN_URL")
    if not (args.texts or args.reverse or args.postal):
        args.texts = ["東京都新宿区西新宿2-8-1", "大阪府大阪市北区"]
        args.reverse = [(135.5023, 34.6937)]
        args.postal = ["460-0001"]

    try:
        with kolvarin.Client(args.url, user=args.user, uuid=args.uuid) as client:
            for found in client.geocode_all(args.texts) if args.texts else []:
                if not found.found:
                    print(f"{found.search}: not found")
                    continue
                lon, lat = found.position or (float("nan"), float("nan"))
                print(f"{found.search}: {found.full_address} (code {found.code}, level "
                      f"{found.level}) at {lon:.4f},{lat:.4f}; rest {found.rest!r}")
            for lon, lat in args.reverse:
                nearest = client.reverse(lon, lat)
                print(f"{lon},{lat}: nearest {nearest.full_address}"
                      f" ({nearest.address.kana}, {nearest.address.zip})"
                      f" {nearest.distance:.0f} m away")
            for code in args.postal:
                addresses = client.postal_addresses(code)
                if not addresses:
                    print(f"〒{code}: no address")
                for address in addresses:
                    print(f"〒{code}: {address.full_address} (code {address.code})")
    except kolvarin.Error as e:
        print(f"the search failed: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
