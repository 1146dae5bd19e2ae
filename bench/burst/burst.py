#!/usr/bin/env python3
"""Bursts of decodes through the whole program, as the operator runs it.

Installs BUILD into a scratch folder and starts the program under an X server (a private Xvfb),
then sends bursts of 100 decodes on loopback with the build's wsjtx-sim (one "WSJT-X", fixed
source port), each burst in a new 15 s period. For each burst it reports
  - the main thread's processor time (from /proc, less its idle rate measured before), and
  - the wall time from the first decode sent to the end of the main thread's work on the burst
    (its last busy moment before a pause of 50 ms or more: the last tile painted).
More installed program folders (e.g. an older build) are measured in the same run, in turns.
The program binds the UDP ports: the run holds /tmp/kelvoran-gui.lock.

Usage: bench/burst/burst.py BUILD [BURSTS=5] [ROUNDS=2] [PROGRAM_FOLDER...]
"""
import fcntl
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_PORT = "52237"


def cpu_ns(pid):
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def wait_for_window(pid):
    for _ in range(1500):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True).stdout.split()
        if out:
            return
        time.sleep(0.2)
    raise SystemExit("the main window never showed")


def one_burst(pid, sim, idle_rate):
    # The next 15 s period, one second in.
    now = time.time()
    time.sleep(15 - (now % 15) + 1)
    c0, t0 = cpu_ns(pid), time.time()
    proc = subprocess.Popen([sim, "--burst", "100", "--port", "2237", "--source-port", SOURCE_PORT,
                             "--linger", "0"], stdout=subprocess.PIPE, text=True)
    samples = []  # (wall time, processor ns)
    last = c0
    ended = None
    while True:
        c = cpu_ns(pid)
        t = time.time()
        if c != last:
            samples.append((t, c))
            last = c
        if proc.poll() is not None:
            ended = ended or t
            # Quiet for 0.6 s, or 10 s after the sender ended (timers keep the thread ticking).
            if not samples or t - samples[-1][0] > 0.6 or t - ended > 10:
                break
        time.sleep(0.001)
    out = proc.stdout.read()
    sent_ms = None
    for line in out.splitlines():
        if line.startswith("burst:") and " from " in line:
            sent_ms = int(line.split(" from ")[1].split()[0])
    first = sent_ms / 1000 if sent_ms else t0
    # The burst's work: the busy samples after the first decode, until a pause of 50 ms.
    end = first
    for ts, _ in samples:
        if ts < first:
            continue
        if ts - end > 0.05 and end != first:
            break
        end = ts
    c1 = cpu_ns(pid)
    t1 = time.time()
    cpu_ms = (c1 - c0 - idle_rate * (t1 - t0)) / 1e6
    return cpu_ms, (end - first) * 1000


def session(folder, sim, bursts):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    prog = subprocess.Popen([os.path.join(folder, "kelvoran")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for_window(prog.pid)
        time.sleep(3)
        c0, t0 = cpu_ns(prog.pid), time.time()
        time.sleep(2)
        idle_rate = (cpu_ns(prog.pid) - c0) / (time.time() - t0)
        return [one_burst(prog.pid, sim, idle_rate) for _ in range(bursts)], idle_rate
    finally:
        prog.terminate()
        prog.wait()


def main():
    if not os.environ.get("KELVORAN_BENCH_X"):
        os.environ["KELVORAN_BENCH_X"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24 -nolisten tcp",
                               sys.executable] + sys.argv)
    build = os.path.abspath(sys.argv[1])
    bursts = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    sim = os.path.join(build, "tools", "wsjtx-sim", "wsjtx-sim")
    scratch = tempfile.mkdtemp()
    try:
        programs = [(build, os.path.join(scratch, "p0"))]
        subprocess.run(["cmake", "--install", build, "--prefix", programs[0][1]], check=True,
                       stdout=subprocess.DEVNULL)
        for i, other in enumerate(sys.argv[4:], 1):
            shutil.copytree(os.path.abspath(other), os.path.join(scratch, f"p{i}"), symlinks=True)
            programs.append((other, os.path.join(scratch, f"p{i}")))
        lock = open("/tmp/kelvoran-gui.lock", "w")
        fcntl.flock(lock, fcntl.LOCK_EX)
        print("load before:", open("/proc/loadavg").read().split()[:3])
        results = {name: [] for name, _ in programs}
        idle = {name: [] for name, _ in programs}
        for _ in range(rounds):
            for name, folder in programs:
                r, rate = session(folder, sim, bursts)
                results[name] += r
                idle[name].append(rate / 1e6)
        print(f"bursts of 100 decodes on loopback, {bursts} bursts x {rounds} rounds per program, under Xvfb")
        for name, r in results.items():
            cpu = [c for c, _ in r]
            wall = [w for _, w in r]
            print(f"{name}: main-thread CPU per 100 decodes median {statistics.median(cpu):.1f} ms "
                  f"(min {min(cpu):.1f}, max {max(cpu):.1f}); wall to the last tile painted median "
                  f"{statistics.median(wall):.0f} ms (min {min(wall):.0f}, max {max(wall):.0f}); "
                  f"idle main thread {statistics.median(idle[name]):.2f} ms/s")
            print("   every burst (CPU ms / wall ms): " + " ".join(f"{c:.1f}/{w:.0f}" for c, w in r))
        print("load after:", open("/proc/loadavg").read().split()[:3])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
