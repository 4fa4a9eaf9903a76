#!/usr/bin/env python3
# Times multigrid_render from a termination signal to its end: each run shows its progress bar on a
# pseudo-terminal, gets SIGINT, SIGTERM, SIGHUP or SIGQUIT (in turn) once the bar reaches a
# percentage spread over the runs, and must end with status 130 leaving no file. With --summary-phase
# the signal comes after the bar's 100%, while the summary's keys are counted.
# Usage: scripts/signal_to_exit.py [RUNS] [--summary-phase]   (from the project's root, release build)
import os, pty, re, select, signal, sys, tempfile, time

PROGRAM = os.path.abspath("build/release/programs/multigrid_render/multigrid_render")
CASES = {
    "PDF, 2e6 rhombi": ["--preset", "penrose", "--lines", "447", "--edge", "0.5", "-o", "a.pdf"],
    "SVG and summary, 1e7 rhombi": ["--preset", "penrose", "--lines", "1000", "--edge", "0.5",
                                    "--summary", "s.json", "-o", "a.svg"],
    "PNG poster 7680x4320 at 4 px": ["--preset", "penrose", "--size", "7680x4320", "--edge", "4",
                                     "-o", "a.png"],
}
SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]


def one_run(arguments, percent, signal_number, folder, summary_phase):
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execv(PROGRAM, [PROGRAM] + arguments)
    shown = b""
    while True:
        ready, _, _ = select.select([terminal], [], [], 0.01)
        if ready:
            try:
                shown += os.read(terminal, 4096)
            except OSError:
                break
        if summary_phase:
            if b"100%" in shown:
                break
        else:
            found = re.findall(rb"(\d+)%", shown)
            if found and int(found[-1]) >= percent:
                break
    if summary_phase:
        time.sleep(percent % 8 * 0.05)  # spread over the second or so the summary takes
    signalled = time.monotonic()
    os.kill(pid, signal_number)
    while True:
        ended, status = os.waitpid(pid, os.WNOHANG)
        if ended == pid:
            break
        ready, _, _ = select.select([terminal], [], [], 0.001)
        if ready:
            try:
                os.read(terminal, 4096)
            except OSError:
                pass
    seconds = time.monotonic() - signalled
    os.close(terminal)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 130, status
    assert not os.listdir(folder), os.listdir(folder)
    return seconds


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 12
    summary_phase = "--summary-phase" in sys.argv
    cases = {k: v for k, v in CASES.items() if not summary_phase or "--summary" in v}
    with tempfile.TemporaryDirectory() as folder:
        for name, arguments in cases.items():
            times = sorted(one_run(arguments, (run * 37) % 95, SIGNALS[run % 4], folder, summary_phase)
                           for run in range(runs))
            print(f"{name}: {runs} runs, median {times[len(times) // 2] * 1000:.0f} ms, "
                  f"worst {times[-1] * 1000:.0f} ms")


main()
