#!/usr/bin/env python3
"""Soak test: the headless console against a generated station with N link faults of every kind
interleaved with events of every kind. Checks that every opened event has its record in
protocol.dat, that no record is torn, and prints the recovery time per fault kind.

    scripts/soak.py [--faults N] [--parallel P] [--spacing SECONDS] [--console build/default/bin/kestal]

Each fault takes --spacing seconds of station time (10 by default), so 1000 faults take about
three hours on one console, or 21 minutes with --parallel 8.
"""
import argparse
import os
import random
import re
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

FAULTS = ["disconnect", "stall", "short", "noterm", "garbage"]
KINDS = ["NoConnect", "DetectorDc", "DetectorAc", "Dect", "Gsm", "Bluetooth", "Wlan", "Reserved", "Scanner"]
RECORD = 80
SETTINGS_SIZE = 3868
MODULES = 4
FLUSH_PERIOD_S = 10  # EventLog::AutoFlushPeriodSec
TIME_PREFIX = re.compile(r"\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} ")  # before each of the console's lines


def untimed(line):
    """A line of the headless console without the local time it starts with."""
    line = line.rstrip("\n")
    return line[20:] if TIME_PREFIX.match(line) else line


def scenario(faults, spacing, rng):
    """The station's timeline: one fault every `spacing` seconds, events of every kind between."""
    lines = [f"modules {MODULES}", "cycle-ms 50", "adapt-s 1"]
    events = [
        lambda t, m: [f"at {t:.2f} dc {m} +60", f"at {t + 2.5:.2f} dc {m} +0"],
        lambda t, m: [f"at {t:.2f} ac {m} +60", f"at {t + 2.5:.2f} ac {m} +0"],
        lambda t, m: [f"at {t:.2f} ident {m} {rng.choice(['gsm', 'dect', 'bt', 'wlan'])}",
                      f"at {t + 2.5:.2f} ident {m} none"],
        lambda t, m: [f"at {t:.2f} signal {m} {rng.uniform(80, 1190):.1f} width 3 level 170",
                      f"at {t + 2.5:.2f} signal {m} off"],
        lambda t, m: [f"at {t:.2f} lost {m}", f"at {t + 2.5:.2f} back {m}"],
        lambda t, m: [f"at {t:.2f} battery {m} 180", f"at {t + 2.5:.2f} mains {m}"],
    ]
    start = 8.0  # adaptation and the switch to Detecting
    injected = []
    for i in range(faults):
        t = start + i * spacing
        kind = FAULTS[i % len(FAULTS)]
        arg = {"disconnect": " 0.5", "stall": " 0.5", "garbage": f" {rng.randint(1, 600)}"}.get(kind, "")
        lines.append(f"at {t:.2f} fault {kind}{arg}")
        injected.append((t, kind))
        lines += events[i % len(events)](t + spacing - 4, rng.randrange(MODULES))  # once the link polls again
    return "\n".join(lines) + "\n", injected, start + faults * spacing + 5


def settings(console, workdir):
    """current.cfg as the console writes it, then set for a quick, fully armed run."""
    p = subprocess.Popen([console, "--headless", "--link", "sim"], cwd=workdir,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    p.send_signal(signal.SIGTERM)
    p.wait(timeout=30)
    path = os.path.join(workdir, "current.cfg")
    b = bytearray(open(path, "rb").read())
    for offset, value in [(4, 1), (8, 1), (12, 0), (16, 0), (20, 0), (40, 1), (44, 1), (56, 1)]:
        struct.pack_into("<i", b, offset, value)  # no-show, done, no scans, pulse and ident alarms, auto detect
    b[25] = MODULES
    b[60] = 1   # adaptationLength
    b[2810] = 1  # identOnDelay
    b[2814] = 4  # logOffDelay: two seconds
    for m in range(32):
        struct.pack_into("<i", b, 2284 + 4 * m, 1 if m < MODULES else 0)
        struct.pack_into("<i", b, 2668 + 4 * m, 0 if m < MODULES else 1)
    open(path, "wb").write(b)
    os.remove(os.path.join(workdir, "protocol.dat")) if os.path.exists(os.path.join(workdir, "protocol.dat")) else None


def soak(a, faults, seed):
    """One console against its own station; returns what it found."""
    rng = random.Random(seed)
    workdir = tempfile.mkdtemp(prefix="kestal-soak-")
    text, injected, length = scenario(faults, a.spacing, rng)
    open(os.path.join(workdir, "station.txt"), "w").write(text)
    settings(a.console, workdir)

    lines = []  # (monotonic time, line)
    p = subprocess.Popen([a.console, "--headless", "--link", "sim:" + os.path.join(workdir, "station.txt")],
                         cwd=workdir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    errors = []
    threading.Thread(target=lambda: errors.extend(p.stderr), daemon=True).start()
    print(f"soak: {faults} faults, {length:.0f} s of station time, in {workdir}", flush=True)
    def read_output():
        for line in p.stdout:
            lines.append((time.monotonic(), untimed(line)))
    reader = threading.Thread(target=read_output, daemon=True)
    reader.start()
    # The station's clock starts with the first order, just after the link first polls.
    t0 = None
    limit = time.monotonic() + 60
    while t0 is None and time.monotonic() < limit:
        t0 = next((w for w, l in list(lines) if l == "link: polling"), None)
        time.sleep(0.1)
    if t0 is None:
        return {"status": -1, "opened": 0, "records": 0, "torn": 0, "missing": [], "wrong": [], "bad": [],
                "recovery": {k: [] for k in FAULTS}, "kept": {k: 0 for k in FAULTS},
                "injected": {k: sum(1 for _, kind in injected if kind == k) for k in FAULTS}, "errors": errors}
    time.sleep(max(0.0, t0 + length - time.monotonic()))
    p.send_signal(signal.SIGTERM)
    status = p.wait(timeout=60)
    reader.join(timeout=5)

    # Recovery: from a fault to polling again, for faults that dropped the link.
    recovery = {k: [] for k in FAULTS}
    kept = {k: 0 for k in FAULTS}
    for t, kind in injected:
        at = t0 + t
        window = [(w, l) for w, l in lines if at <= w < at + a.spacing]
        closed = next((w for w, l in window if l == "link: closed"), None)
        back = next((w for w, l in lines if closed is not None and w > closed and l == "link: polling"), None)
        if closed is None:
            kept[kind] += 1
        elif back is not None:
            recovery[kind].append(back - at)

    opened = {}
    for _, l in lines:
        if l.startswith("event opened: record "):
            parts = l.split()
            # "record N" counts from 1: the record's place in protocol.dat is N - 1.
            opened[int(parts[3]) - 1] = (int(parts[5]) - 1, parts[6].split(","))
    data = open(os.path.join(workdir, "protocol.dat"), "rb").read() if os.path.exists(
        os.path.join(workdir, "protocol.dat")) else b""
    torn = len(data) % RECORD
    records = [data[i:i + RECORD] for i in range(0, len(data) - torn, RECORD)]
    missing, wrong, bad = [], [], []
    for index, (module, kinds) in opened.items():
        if index >= len(records):
            missing.append(index)
            continue
        r = records[index]
        flags = struct.unpack_from("<9I", r, 4)
        if r[0] != module or any(flags[KINDS.index(k)] != 1 for k in kinds if k in KINDS):
            wrong.append(index)
    kinds = {k: 0 for k in KINDS}
    for i, r in enumerate(records):
        flags = struct.unpack_from("<9I", r, 4)
        for k, f in zip(KINDS, flags):
            kinds[k] += 1 if f == 1 else 0
        duration = struct.unpack_from("<q", r, 48)[0]
        if r[0] >= MODULES or any(f > 1 for f in flags) or duration < 0:
            bad.append(i)

    return {"status": status, "kinds": kinds, "opened": len(opened), "records": len(records), "torn": torn, "missing": missing,
            "wrong": wrong, "bad": bad, "recovery": recovery, "kept": kept,
            "injected": {k: sum(1 for _, kind in injected if kind == k) for k in FAULTS}, "errors": errors}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--faults", type=int, default=1000)
    ap.add_argument("--spacing", type=float, default=10.0)  # a dropped link takes up to 6 s to poll again
    ap.add_argument("--parallel", type=int, default=1, help="consoles run side by side, sharing the faults")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--console", default=os.path.join(os.path.dirname(__file__), "..", "build", "default", "bin", "kestal"))
    a = ap.parse_args()
    shares = [a.faults // a.parallel + (1 if i < a.faults % a.parallel else 0) for i in range(a.parallel)]
    results = [None] * a.parallel
    threads = [threading.Thread(target=lambda i=i: results.__setitem__(i, soak(a, shares[i], a.seed + i)))
               for i in range(a.parallel)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    total = lambda key: sum(r[key] if isinstance(r[key], int) else len(r[key]) for r in results)
    print(f"exit status {[r['status'] for r in results]}; {total('opened')} events opened, {total('records')} records, "
          f"torn tails {total('torn')} bytes; missing {total('missing')}, mismatched {total('wrong')}, "
          f"malformed {total('bad')}")
    print("records by kind: " + ", ".join(
        f"{k} {sum(r.get('kinds', {}).get(k, 0) for r in results)}" for k in KINDS if k != "Reserved"))
    print(f"{'fault':<11}{'injected':>9}{'link kept':>10}{'recovered':>10}{'min s':>8}{'median s':>10}{'max s':>8}")
    unrecovered = 0
    for k in FAULTS:
        v = [x for r in results for x in r["recovery"][k]]
        n = sum(r["injected"][k] for r in results)
        kept = sum(r["kept"][k] for r in results)
        unrecovered += n - kept - len(v)
        if v:
            print(f"{k:<11}{n:>9}{kept:>10}{len(v):>10}{min(v):>8.2f}{statistics.median(v):>10.2f}{max(v):>8.2f}")
        else:
            print(f"{k:<11}{n:>9}{kept:>10}{0:>10}{'-':>8}{'-':>10}{'-':>8}")
    print(f"a SIGKILL loses at most the events of the last {FLUSH_PERIOD_S} s (the log's flush period)")
    for r in results:
        if r["errors"]:
            print("stderr:", "".join(r["errors"][-3:]), end="")
    ok = all(r["status"] == 0 for r in results) and not any(
        total(key) for key in ("torn", "missing", "wrong", "bad")) and unrecovered == 0
    print("soak: PASS" if ok else f"soak: FAIL ({unrecovered} faults not recovered)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
