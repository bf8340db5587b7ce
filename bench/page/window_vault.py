#!/usr/bin/env python3
"""A large vault in the real window under Xvfb, as a person meets it.

For each given program, on a fresh home whose vault holds N entries (every fifth a
one-time-code entry, paging off): the password is typed into the login screen and Enter
pressed; then the time until the vault's first screen of cards has settled (the first frame
from which the picture stays within a small share of the final one: the countdowns of the
codes on screen still tick), and over an idle half minute after that the processor time of
the program and its web processes and the web process's resident memory. The idle window
starts --settle seconds after the cards settled, once the rest of the list has joined the
document in the background (the web process is busy with that for a while after the first
screen). Rounds alternate between the programs.

    bench/page/window_vault.py --entries 10000 build/korvane /path/to/baseline/build/korvane
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_start import PASSWORD, Home, alternate, median, program_env, set_up_vault, settled_at, watch  # noqa: E402

TICK = os.sysconf('SC_CLK_TCK')


def family(root):
    """The process and all its descendants, as {pid: name}."""
    parents = {}
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open(f'/proc/{pid}/stat') as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index('(') + 1:text.rindex(')')]
        ppid = int(text[text.rindex(')') + 2:].split()[1])
        parents[int(pid)] = (ppid, name)
    out, grew = {root: parents.get(root, (0, '?'))[1]}, True
    while grew:
        grew = False
        for pid, (ppid, name) in parents.items():
            if ppid in out and pid not in out:
                out[pid] = name
                grew = True
    return out


def cpu_seconds(pid):
    try:
        with open(f'/proc/{pid}/stat') as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK
    except OSError:
        return 0.0


def rss_mib(pid):
    try:
        with open(f'/proc/{pid}/status') as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def ink(samples):
    """The share of grid points darker than the page's light background."""
    return sum(1 for r, g, b in samples if r + g + b < 600) / len(samples)


def entries(n):
    out = []
    for i in range(1, n + 1):
        base = {'id': f'e{i}', 'website': f'Site {i}', 'username': f'user{i}', 'notes': f'note {i}'}
        if i % 5 == 0:
            out.append({**base, 'type': 'mfa', 'dataType': 'mfa', 'secret': 'JBSWY3DPEHPK3PXP'})
        else:
            out.append({**base, 'type': 'password', 'dataType': 'password', 'password': f'pw-{i}'})
    return out


def one_run(program, display, screen, n, idle_s, settle_s):
    home = Home()
    try:
        set_up_vault(program, home, entries(n))
        proc = subprocess.Popen([program], env=program_env(home, display), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            _, frames = watch(screen, proc, 6)
            window = screen.mapped_window()
            if not frames or window is None:
                return None
            w, width, height = window
            # The pointer over the window gives it the keyboard; the login field has the focus.
            screen.move(width // 2, height - 20)
            time.sleep(0.3)
            screen.type_text(PASSWORD)
            entered = time.monotonic()
            screen.key('\n')
            after = []
            while time.monotonic() - entered < 120:
                s = screen.samples(w, width, height)
                if s is None:
                    break
                after.append((time.monotonic() - entered, None, s))
                # Settled for 5 s in a row once the login screen has gone and cards show (the
                # loading screen in between is nearly blank).
                if len(after) > 10 and settled_at(after, 0.04) < after[-1][0] - 5 and ink(s) > 0.02 and \
                        sum(1 for p, q in zip(after[-1][2], frames[-1][2]) if p != q) > 0.3 * len(s):
                    break
                time.sleep(0.02)
            cards = settled_at(after, 0.04)
            time.sleep(max(0.0, settle_s - (time.monotonic() - entered - cards)))
            pids = family(proc.pid)
            before = {p: cpu_seconds(p) for p in pids}
            time.sleep(idle_s)
            used = {p: cpu_seconds(p) - before[p] for p in pids}
            web = [p for p, name in pids.items() if name.startswith('WebKitWebProces')]
            return {
                'cards': cards,
                'cpu': 100 * sum(used.values()) / idle_s,
                'web_cpu': 100 * sum(used[p] for p in web) / idle_s,
                'web_rss': sum(rss_mib(p) for p in web),
            }
        finally:
            proc.terminate()
            proc.wait(timeout=30)
    finally:
        home.remove()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--rounds', type=int, default=1)
    parser.add_argument('--entries', type=int, default=10000)
    parser.add_argument('--idle', type=int, default=30)
    parser.add_argument('--settle', type=int, default=45)
    parser.add_argument('programs', nargs='+')
    args = parser.parse_args()
    results = alternate(args.programs, args.rounds,
                        lambda program, display, screen: one_run(program, display, screen, args.entries, args.idle, args.settle), str)
    print(f'\n{args.entries} entries, paging off, load {os.getloadavg()[0]:.1f}; medians of {args.rounds} rounds; '
          f'idle {args.idle} s from {args.settle} s after the cards settled')
    print('| program | Enter to settled cards | idle CPU, program and web processes | of it the web process | web process memory |')
    print('|---|---|---|---|---|')
    for p, runs in results.items():
        if not runs:
            print(f'| {p} | - | - | - | - |')
            continue
        print(f'| {p} | {median([x["cards"] for x in runs]):.2f} s | {median([x["cpu"] for x in runs]):.0f} % | '
              f'{median([x["web_cpu"] for x in runs]):.0f} % | {median([x["web_rss"] for x in runs]):.0f} MiB |')


if __name__ == '__main__':
    main()
