"""Ctrl-C (SIGINT) during a tiling sets the library's cancel flag and raises KeyboardInterrupt from the
call, and the program goes on."""

import signal
import subprocess
import sys

import pytest

# The first progress call says the library's workers have started, and holds the work there until the
# signal has come: however fast the tiling, it cannot end first. A cover on two threads is walked
# twice; the signal comes in the first walk, which counts.
SCRIPT = """
import signal, sys, time, multigrid
# Ctrl-C raises KeyboardInterrupt even where the test runs with SIGINT ignored (a background job).
signal.signal(signal.SIGINT, signal.default_int_handler)
grid = multigrid.Grid(families=200)
done = [None]
def progress(fraction):
    first = done[0] is None
    done[0] = fraction
    if first:
        print("started", flush=True)
        waited = time.monotonic()
        while time.monotonic() - waited < 60:
            time.sleep(0.001)
try:
    if sys.argv[1] == "patch":
        grid.patch(20, threads=2, progress=progress)
    else:
        threads = 2 if sys.argv[1] == "cover on two threads" else 1
        grid.cover(-760, -760, 760, 760, threads=threads, progress=progress)
    print("finished")
except KeyboardInterrupt:
    print(f"interrupted {done[0]}")
"""


@pytest.mark.parametrize("region", ["patch", "cover", "cover on two threads"])
def test_sigint_interrupts_a_long_tiling(region):
    child = subprocess.Popen([sys.executable, "-c", SCRIPT, region], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n"
        child.send_signal(signal.SIGINT)
        output, _ = child.communicate(timeout=120)
    finally:
        child.kill()
    assert child.returncode == 0
    word, fraction = output.split()
    assert word == "interrupted"
    assert 0 < float(fraction) < 1
