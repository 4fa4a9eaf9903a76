"""The example script runs as a reader would run it and finds the Penrose tiling's seven vertex
configurations (by angle; matching arrows would tell sun from star as an eighth)."""

import subprocess
import sys

from conftest import ROOT


def test_penrose_example(tmp_path):
    picture = tmp_path / "penrose.png"
    result = subprocess.run([sys.executable, ROOT / "examples" / "python" / "penrose_vertices.py", picture],
                            capture_output=True, text=True, cwd=tmp_path, timeout=300)
    assert result.returncode == 0, result.stderr
    assert "7 vertex configurations among" in result.stdout
    for configuration in ["2 2 2 2 2", "3 3 4", "2 4 4", "1 2 1 3 3", "2 2 2 4", "1 1 2 1 1 2 2", "1 1 2 2 2 2"]:
        assert f"\n  {configuration} " in result.stdout, configuration
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
