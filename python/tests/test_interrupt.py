"""Ctrl-C (SIGINT) stops a long tiling through the library's cancel flag and raises KeyboardInterrupt
from the call, long before the tiling would have ended."""

import signal
import subprocess
import sys

import pytest

# Each takes most of a second or more whole; the first progress call says the library's workers have
# started. A cover on two threads is walked twice; the signal comes in the first walk, which counts.
SCRIPT = """
import sys, multigrid
grid = multigrid.Grid(families=200)
done = [0.0]
def progress(fraction):
    first = done[0] == 0.0
    done[0] = fraction
    if first:
        print("started", flush=True)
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
