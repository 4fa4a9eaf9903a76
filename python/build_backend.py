"""The project's own build backend (PEP 517): builds the module with CMake and pybind11 and packs it
into a wheel with the standard library alone, so `pip install .` needs nothing from a package index.

The CMake build tree is build/python-<interpreter> at the project's top, kept between builds so a
rebuild compiles only what changed. `pip install -C cmake-args="-DWARNINGS_AS_ERRORS=ON" .` passes
arguments on to CMake; CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (default: every core).
"""

import base64
import hashlib
import io
import os
import re
import shlex
import subprocess
import sys
import sysconfig
import tarfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
NAME = "multigrid"
PACKAGE_FILES = ["__init__.py", "_multigrid.pyi", "py.typed"]


def _version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(\w+ VERSION ([0-9.]+)", text).group(1)


def _tag():
    interpreter = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{interpreter}-{interpreter}-{platform}"


def _metadata():
    return (
        "Metadata-Version: 2.1\n"
        f"Name: {NAME}\n"
        f"Version: {_version()}\n"
        "Summary: Exact rhombus tilings of any multigrid (de Bruijn's dual method) as numpy arrays\n"
        "Requires-Python: >=3.9\n"
        "Requires-Dist: numpy\n"
    )


def _wheel_text():
    return f"Wheel-Version: 1.0\nGenerator: {NAME} build_backend\nRoot-Is-Purelib: false\nTag: {_tag()}\n"


def _dist_info():
    return f"{NAME}-{_version()}.dist-info"


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    folder = Path(metadata_directory) / _dist_info()
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "METADATA").write_text(_metadata())
    (folder / "WHEEL").write_text(_wheel_text())
    return folder.name


def _build_module(config_settings):
    build = ROOT / "build" / f"python-{sys.implementation.cache_tag}"
    arguments = shlex.split((config_settings or {}).get("cmake-args", ""))
    generator = ["-G", "Ninja"] if _has("ninja") else []
    subprocess.run(
        ["cmake", "-S", str(ROOT), "-B", str(build), *generator, "-DCMAKE_BUILD_TYPE=Release",
         "-DBUILD_PROGRAMS=OFF", "-DBUILD_TESTING=OFF", "-DBUILD_PYTHON_MODULE=ON",
         f"-DPython_EXECUTABLE={sys.executable}", *arguments],
        check=True, stdout=sys.stderr)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
    subprocess.run(["cmake", "--build", str(build), "--target", "_multigrid", "-j", jobs],
                   check=True, stdout=sys.stderr)
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    return build / "python" / NAME / f"_multigrid{suffix}"


def _has(program):
    return any((Path(folder) / program).exists() for folder in os.environ.get("PATH", "").split(os.pathsep))


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}\n"


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    module = _build_module(config_settings)
    files = {f"{NAME}/{module.name}": module.read_bytes()}
    for name in PACKAGE_FILES:
        files[f"{NAME}/{name}"] = (ROOT / "python" / NAME / name).read_bytes()
    files[f"{_dist_info()}/METADATA"] = _metadata().encode()
    files[f"{_dist_info()}/WHEEL"] = _wheel_text().encode()
    record_name = f"{_dist_info()}/RECORD"
    record = "".join(_record_line(name, data) for name, data in files.items()) + f"{record_name},,\n"
    files[record_name] = record.encode()
    wheel_name = f"{NAME}-{_version()}-{_tag()}.whl"
    with zipfile.ZipFile(Path(wheel_directory) / wheel_name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in files.items():
            wheel.writestr(name, data)
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    """The project's tracked files (the module builds from the whole project's sources)."""
    base = f"{NAME}-{_version()}"
    listed = subprocess.run(["git", "ls-files"], cwd=ROOT, check=True, capture_output=True, text=True)
    name = f"{base}.tar.gz"
    with tarfile.open(Path(sdist_directory) / name, "w:gz") as sdist:
        for path in listed.stdout.splitlines():
            sdist.add(ROOT / path, arcname=f"{base}/{path}")
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = _metadata().encode()
        info.size = len(data)
        sdist.addfile(info, io.BytesIO(data))
    return name
