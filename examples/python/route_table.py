#!/usr/bin/env python3
"""Prints the table of a route: one line per location with the figures of
the leg that reaches it, the totals, the toll sections and the network.

    python3 route_table.py --url http://127.0.0.1:8080/ \\
        139.7036,35.6938,新宿区役所 139.6318,35.4505,横浜市役所

Each location is LON,LAT,TAG; without any, a route from Shinjuku to Nagoya
is calculated.  --optimise asks for the optimised order.  The library is
found through KOLVARIN_LIBRARY, or as the system finds libkolvarin.
"""

import argparse
import os
import sys
import unicodedata

import kolvarin

DEFAULT_ROUTE = [
    (139.7036, 35.6938, "新宿区役所"),
    (139.6318, 35.4505, "横浜市役所"),
    (138.3828, 34.9756, "静岡市役所"),
    (136.9066, 35.1815, "名古屋市役所"),
]


def width(text):
    """Columns the text takes on a terminal: wide characters take two."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def left(text, columns):
    return text + " " * max(columns - width(text), 0)


def right(text, columns):
    return " " * max(columns - width(text), 0) + text


def location(argument):
    try:
        lon, lat, tag = argument.split(",", 2)
        return (float(lon), float(lat), tag)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{argument!r} is not LON,LAT,TAG") from None


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("locations", nargs="*", type=location, metavar="LON,LAT,TAG")
    parser.add_argument("--url", default=os.environ.get("KOLVARIN_URL"),
                        help="the service's URL (default: $KOLVARIN_URL)")
    parser.add_argument("--user", default="demo-user")
    parser.add_argument("--uuid", default="00000000-0000-0000-0000-000000000000")
    parser.add_argument("--optimise", action="store_true", help="let the service choose the order")
    args = parser.parse_args(argv)
    if not args.url:
        parser.error("give --url or set KOLVARIN_URL")

    with kolvarin.Client(args.url, user=args.user, uuid=args.uuid) as client:
        calculate = client.opt_route if args.optimise else client.route
        try:
            route = calculate(args.locations or DEFAULT_ROUTE, points=0)
        except kolvarin.Error as e:
            print(f"the route could not be calculated: {e}", file=sys.stderr)
            return 1

    tag_columns = max([width("Location")] + [width(loc.tag) for loc in route.locations])
    header = (f"{'No':>3}  {left('Location', tag_columns)}  {'Dist (m)':>10}  {'Time (min)':>10}"
              f"  {'Highway (m)':>11}  {'Toll M':>7}")
    print(header)
    print("-" * width(header))
    for number, loc in enumerate(route.locations, 1):
        print(f"{number:>3}  {left(loc.tag, tag_columns)}  {loc.dist:>10}  {loc.time:>10}"
              f"  {loc.highway_dist:>11}  {loc.tolls.m:>7}")
    print("-" * width(header))
    highway = sum(loc.highway_dist for loc in route.locations)
    print(f"{'':>3}  {left('Total', tag_columns)}  {route.dist:>10}  {route.time:>10}"
          f"  {highway:>11}  {route.tolls.m:>7}")

    if route.toll_sections:
        print()
        print("Toll sections:")
        for section in route.toll_sections:
            print(f"  {section.in_interchange} -> {section.out_interchange}"
                  f"  {section.dist} m  toll M {section.tolls.m}")
    if route.network is not None:
        print()
        print(f"Network: {route.network.folder} ({route.network.note})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
