#!/usr/bin/env python3
"""Entry commands end to end through korvane-test-bridge, as the page sends them, one request
at a time: load_passwords, search_passwords, password_statistics and add_password on vaults of
0, 1,000, 10,000 and 50,000 entries of about 460 bytes. Several bridges (for example an older
build and this one) are measured in the same run, their rounds interleaved, so their figures
compare as ratios on a noisy machine.

  bench/bridge_vault.py NAME=BRIDGE [NAME=BRIDGE ...] [--sizes 0,1000,10000,50000]
                        [--rounds 5] [--clients python,curl]

Every build gets one bridge per vault size, and each round visits every size and build in
turn, so a burst of load elsewhere on the machine falls on all of them alike. Each request is
timed by two clients: Python's urllib (from sending the request to the last
byte of the reply) and curl (its own total time for the transfer, which leaves out the start
of the curl process). Prints the median milliseconds of each command per bridge, client and
size, and the cost per 1,000 entries: (median at N - median at 0) / N * 1000. The key
derivations cancel out in that difference.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

MASTER = "bench master password"


def entry(i):
    n = str(i)
    return {
        "id": "00000000-0000-4000-8000-" + n.zfill(12),
        "type": "mfa" if i % 5 == 0 else "password",
        "dataType": "mfa" if i % 5 == 0 else "password",
        "website": "Site-" + n + ".Example.com",
        "username": "user" + n + "@example.org",
        "password": "pw-" + n + "-Xq7!zK2#mR9",
        "url": "https://site-" + n + ".example.com/login",
        "notes": ("备注 第" + n + "条 Ärger " if i % 8 == 0 else "note " + n + " ") + "n" * 120,
        "groupId": "group-a" if i % 3 == 0 else None,
        "usageCount": i % 17,
        "createdAt": "2025-01-01T00:00:00.123456700+00:00",
        "updatedAt": "2025-%02d-%02dT12:00:00+00:00" % (i % 12 + 1, 10 + i % 18),
    }


class Bridge:
    def __init__(self, binary):
        self.home = tempfile.mkdtemp(prefix="korvane-bridge-bench-")
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=self.home + "/data",
                   XDG_CONFIG_HOME=self.home + "/config", XDG_CACHE_HOME=self.home + "/cache")
        self.proc = subprocess.Popen([binary, "--data-dir", self.home + "/data"], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline().decode().split()
        self.url, self.token = line[2], line[4]

    def call(self, cmd, args):
        body = json.dumps({"cmd": cmd, "args": args}, ensure_ascii=False).encode()
        request = urllib.request.Request(self.url + "/__ipc", data=body, method="POST",
                                         headers={"X-Korvane-Test-Token": self.token})
        with urllib.request.urlopen(request) as reply:
            envelope = json.loads(reply.read())
        if not envelope.get("ok"):
            raise RuntimeError(cmd + ": " + str(envelope.get("error")))
        return envelope["value"]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)
        shutil.rmtree(self.home, ignore_errors=True)


def timed(bridge, cmd, args):
    """Milliseconds from sending the request to the last byte of the reply (the request body
    is encoded before, the reply parsed after)."""
    body = json.dumps({"cmd": cmd, "args": args}, ensure_ascii=False).encode()
    request = urllib.request.Request(bridge.url + "/__ipc", data=body, method="POST",
                                     headers={"X-Korvane-Test-Token": bridge.token})
    start = time.perf_counter()
    with urllib.request.urlopen(request) as reply:
        text = reply.read()
    elapsed = (time.perf_counter() - start) * 1000
    envelope = json.loads(text)
    if not envelope.get("ok"):
        raise RuntimeError(cmd + " failed")
    return elapsed, envelope["value"]


def timed_curl(bridge, cmd, args):
    """The same request sent by curl; its total transfer time in milliseconds. The reply goes
    to a file and is checked after."""
    body = json.dumps({"cmd": cmd, "args": args}, ensure_ascii=False).encode()
    with open(os.path.join(bridge.home, "request.json"), "wb") as f:
        f.write(body)
    reply_file = os.path.join(bridge.home, "reply.json")
    out = subprocess.run(
        ["curl", "-sS", "--fail", "-o", reply_file, "-w", "%{time_total}",
         "-H", "X-Korvane-Test-Token: " + bridge.token, "-H", "Content-Type: application/json",
         "-H", "Expect:", "--data-binary", "@" + os.path.join(bridge.home, "request.json"),
         bridge.url + "/__ipc"], check=True, capture_output=True, text=True).stdout
    with open(reply_file, "rb") as f:
        envelope = json.loads(f.read())
    if not envelope.get("ok"):
        raise RuntimeError(cmd + " failed")
    return float(out) * 1000, envelope["value"]


CLIENTS = {"python": timed, "curl": timed_curl}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bridges", nargs="+", help="NAME=PATH of a korvane-test-bridge")
    parser.add_argument("--sizes", default="0,1000,10000,50000")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--clients", default="python,curl")
    options = parser.parse_args()
    sizes = [int(s) for s in options.sizes.split(",")]
    if 0 not in sizes:
        sizes.insert(0, 0)
    clients = options.clients.split(",")
    for client in clients:
        if client not in CLIENTS:
            sys.exit("unknown client " + client)
    names = [b.split("=", 1)[0] for b in options.bridges]
    paths = [b.split("=", 1)[1] for b in options.bridges]
    commands = [("load_passwords", {}), ("search_passwords", {"keyword": "ärger"}),
                ("password_statistics", {}),
                ("add_password", {"password": {"website": "new.example.com", "password": "x"}})]
    bridges = {}
    samples = {}
    try:
        for size in sizes:
            vault = [entry(i) for i in range(size)]
            for name, path in zip(names, paths):
                bridge = bridges[(name, size)] = Bridge(path)
                bridge.call("setup_master_password", {"password": MASTER})
                bridge.call("verify_master_password", {"password": MASTER})
                bridge.call("save_passwords", {"passwords": vault, "masterPassword": MASTER})
        for _ in range(options.rounds):
            for size in sizes:
                for name in names:
                    bridge = bridges[(name, size)]
                    for cmd, args in commands:
                        args = dict(args, masterPassword=MASTER)
                        for client in clients:
                            ms, value = CLIENTS[client](bridge, cmd, args)
                            samples.setdefault((name, client, cmd, size), []).append(ms)
                            if cmd == "add_password":
                                # The vault keeps its size: the new entry goes again.
                                bridge.call("delete_password",
                                            {"id": value["id"], "masterPassword": MASTER})
    finally:
        for bridge in bridges.values():
            bridge.close()
    medians = {key: statistics.median(values) for key, values in samples.items()}
    print("%-20s %-10s %-7s" % ("command", "bridge", "client")
          + "".join("%12s" % ("N=%d ms" % s) for s in sizes)
          + "".join("%15s" % ("per 1000 @%d" % s) for s in sizes if s))
    for cmd, _ in commands:
        for client in clients:
            for name in names:
                row = [medians[(name, client, cmd, s)] for s in sizes]
                slopes = [(medians[(name, client, cmd, s)] - medians[(name, client, cmd, 0)])
                          / s * 1000 for s in sizes if s]
                print("%-20s %-10s %-7s" % (cmd, name, client)
                      + "".join("%12.1f" % v for v in row)
                      + "".join("%15.2f" % v for v in slopes))
    if len(names) > 1:
        print("\nper-1000 ratio %s / %s" % (names[-1], names[0]))
        for cmd, _ in commands:
            for client in clients:
                ratios = []
                for s in sizes:
                    if not s:
                        continue
                    slope = lambda n: (medians[(n, client, cmd, s)]
                                       - medians[(n, client, cmd, 0)]) / s * 1000
                    before, after = slope(names[0]), slope(names[-1])
                    ratios.append("%15s" % ("%.2f" % (after / before) if before > 0 else "-"))
                print("%-20s %-18s" % (cmd, client) + "".join(ratios))


if __name__ == "__main__":
    main()
