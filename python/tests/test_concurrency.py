"""Clients in several threads of one process: the library has one state for
the process, and each client's sequence of calls (identity, parameters,
list, calculation, results) runs whole under the library's lock."""

from __future__ import annotations

import threading

import kolvarin

from conftest import NAGOYA, OSAKA, SHIBUYA, SHINJUKU, YOKOHAMA

ROUNDS = 25


def test_clients_in_threads_never_see_each_others_state(simulators, make_client):
    tokyo = make_client(simulators(), user="tokyo")
    kansai = make_client(simulators("--threads", "4"), user="kansai")
    refused = make_client(simulators("--fail-result", "3"), user="refused")
    work = {
        "tokyo": (tokyo, [(*SHINJUKU, "t1"), (*SHIBUYA, "t2"), (*YOKOHAMA, "t3")]),
        "kansai": (kansai, [(*OSAKA, "k1"), (*NAGOYA, "k2")]),
    }
    problems = []
    start = threading.Barrier(3, timeout=30)

    def calculate(name):
        client, places = work[name]
        start.wait()
        for _ in range(ROUNDS):
            try:
                route = client.route(places, points=0)
                tags = [loc.tag for loc in route.locations]
                if tags != [tag for _, _, tag in places]:
                    problems.append(f"{name} got the locations {tags}")
                user = client.account().expand_str[1]
                if user != name:
                    problems.append(f"{name} was answered as {user}")
            except kolvarin.Error as e:
                problems.append(f"{name} failed: {e}")

    def refuse():
        start.wait()
        for _ in range(ROUNDS):
            try:
                refused.route([(*SHINJUKU, "r1"), (*OSAKA, "r2")], points=0)
                problems.append("the refusing service answered")
            except kolvarin.ServiceError:
                pass
            except kolvarin.Error as e:
                problems.append(f"refused failed otherwise: {e}")

    threads = [threading.Thread(target=calculate, args=("tokyo",)),
               threading.Thread(target=calculate, args=("kansai",)),
               threading.Thread(target=refuse)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    assert not any(thread.is_alive() for thread in threads)
    assert problems == []
