#!/usr/bin/env python3
"""Start-up of the real window under Xvfb, as a person sees it.

Runs each given program (for example the build of today and of a baseline) in turn on a
fresh home whose vault is already set up, and watches the X server: when the window maps,
what its pixels show from then on (black, grey, white, the splash colour alone, the splash,
the page), when the splash first shows, when the first screen first shows and when it has
settled (the first frame from which the picture no longer changes). Rounds alternate between the programs so both see the same load.

    bench/page/window_start.py --rounds 5 build/korvane /path/to/baseline/build/korvane

Each program's test bridge (korvane-test-bridge beside it) sets up the vault.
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xscreen import Screen, difference, kind_of  # noqa: E402

APP_ID = 'com.korvane.password-manager'
PASSWORD = 'window-start'


def start_xvfb():
    read, write = os.pipe()
    proc = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1400x1000x24', '-nolisten', 'tcp'],
                            pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = b''
    while not number.endswith(b'\n'):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError('Xvfb did not start')
        number += chunk
    os.close(read)
    return proc, ':' + number.decode().strip()


class Home:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix='korvane-bench-')
        self.env = {k: os.path.join(self.root, v) for k, v in
                    (('HOME', 'home'), ('XDG_DATA_HOME', 'data'), ('XDG_CONFIG_HOME', 'config'), ('XDG_CACHE_HOME', 'cache'))}
        for d in self.env.values():
            os.makedirs(d)
        self.data_dir = os.path.join(self.env['XDG_DATA_HOME'], APP_ID)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Bridge:
    """The program's test bridge on a home, for setting up the vault before the window starts."""

    def __init__(self, program, home):
        bridge = os.path.join(os.path.dirname(program), 'korvane-test-bridge')
        self.proc = subprocess.Popen([bridge, '--data-dir', home.data_dir], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env={'PATH': os.environ['PATH'], 'LANG': 'C.UTF-8', **home.env})
        words = self.proc.stdout.readline().decode().split()
        self.url, self.token = words[2], words[4]

    def invoke(self, cmd, args):
        request = urllib.request.Request(self.url + '/__ipc', data=json.dumps({'cmd': cmd, 'args': args}).encode(),
                                         headers={'X-Korvane-Test-Token': self.token})
        reply = json.loads(urllib.request.urlopen(request, timeout=600).read())
        if not reply.get('ok'):
            raise RuntimeError(f'{cmd}: {reply.get("error")}')
        return reply['value']

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def set_up_vault(program, home, entries=()):
    bridge = Bridge(program, home)
    try:
        bridge.invoke('setup_master_password', {'password': PASSWORD})
        if entries:
            bridge.invoke('process_import_with_resolution', {'passwords': list(entries), 'resolution': {'mode': 'add', 'conflicts': {}},
                                                             'masterPassword': PASSWORD})
    finally:
        bridge.stop()


def program_env(home, display):
    env = {k: v for k, v in os.environ.items() if not k.startswith(('XDG_', 'WAYLAND'))}
    env.update(home.env)
    env.update({'DISPLAY': display, 'LANG': 'C.UTF-8', 'LANGUAGE': 'en'})
    return env


def watch(screen, proc, seconds, on_frame=None):
    """Frames of the program's window as (seconds since spawn, kind, samples) until `seconds`
    after the window maps; also the map time."""
    spawned = time.monotonic()
    mapped_at, frames, window = None, [], None
    while time.monotonic() - spawned < 60 and proc.poll() is None:
        now = time.monotonic()
        if window is None:
            window = screen.mapped_window()
            if window is None:
                time.sleep(0.005)
                continue
            mapped_at = now - spawned
        if now - spawned - mapped_at > seconds:
            break
        samples = screen.samples(*window)
        if samples is None:
            break
        frames.append((now - spawned, kind_of(samples), samples))
        if on_frame:
            on_frame(frames)
        time.sleep(0.01)
    return mapped_at, frames


def settled_at(frames, tolerance=0.02):
    """The time of the first frame from which every later frame looks like the last one."""
    last = frames[-1][2]
    t = frames[-1][0]
    for when, _, samples in reversed(frames):
        if difference(samples, last) > tolerance:
            break
        t = when
    return t


def timeline(frames, mapped_at):
    out, previous = [], None
    for when, kind, _ in frames:
        if kind != previous:
            out.append(f'{kind}@{when - mapped_at:.2f}')
            previous = kind
    return ' '.join(out)


def one_run(program, display, screen):
    home = Home()
    try:
        set_up_vault(program, home)
        proc = subprocess.Popen([program], env=program_env(home, display), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            mapped_at, frames = watch(screen, proc, 8)
        finally:
            proc.terminate()
            proc.wait(timeout=30)
        if not frames:
            return None
        splash = next((w for w, k, _ in frames if k == 'splash'), None)
        page = next((w for w, k, _ in frames if k == 'page'), None)
        return {
            'map': mapped_at,
            'splash': None if splash is None else splash - mapped_at,
            'page': None if page is None else page - mapped_at,
            'first_screen': settled_at(frames) - mapped_at,
            'timeline': timeline(frames, mapped_at),
        }
    finally:
        home.remove()


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def show(v):
    return '-' if v is None else f'{v:.2f} s'


def alternate(programs, rounds, measure, describe):
    """Runs `measure(program, display, screen)` for each program in turn, `rounds` times, on one
    Xvfb display; prints each run through `describe` and returns the runs that gave a result,
    by program. `measure` hands back None when the window never showed."""
    xvfb, display = start_xvfb()
    try:
        screen = Screen(display)
        results = {p: [] for p in programs}
        for r in range(rounds):
            for p in programs:
                run = measure(os.path.abspath(p), display, screen)
                print(f'round {r + 1} {p}: {describe(run) if run else "no window"}', flush=True)
                if run:
                    results[p].append(run)
        return results
    finally:
        xvfb.terminate()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('programs', nargs='+')
    args = parser.parse_args()
    results = alternate(args.programs, args.rounds, one_run,
                        lambda run: f'map {run["map"]:.2f} s after spawn; {run["timeline"]}; '
                                    f'first screen settled {run["first_screen"]:.2f} s after map')
    print(f'\nmedians of {args.rounds} rounds (load {os.getloadavg()[0]:.1f}), seconds after the window maps:')
    print('| program | window maps after spawn | splash shows | first screen shows | first screen settled |')
    print('|---|---|---|---|---|')
    for p, runs in results.items():
        print(f'| {p} | {show(median(x["map"] for x in runs))} | {show(median(x["splash"] for x in runs))} | '
              f'{show(median(x["page"] for x in runs))} | {show(median(x["first_screen"] for x in runs))} |')


if __name__ == '__main__':
    main()
