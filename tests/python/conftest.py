# Shared fixtures of the module's tests: where the build's programs and the sample data are.
import os
import pathlib
import subprocess

import pytest


def _path(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.skip(f"{variable} is not set (the tests run under ctest, which sets it)")
    return pathlib.Path(value)


@pytest.fixture
def tools_dir():
    """The directory of the build's programs."""
    return _path("RECIO_TOOLS_DIR")


@pytest.fixture
def examples_dir():
    """The sample data shipped with the kit."""
    return _path("RECIO_SOURCE_DIR") / "examples"


@pytest.fixture
def gen_bigtrn():
    """The sample head file generator."""
    return _path("RECIO_GEN_BIGTRN")


def sanitized():
    """Whether the module runs under the address sanitizer (which takes no memory limit)."""
    return os.environ.get("RECIO_SANITIZED") == "1"


def run_python(code, cwd, user=None, env_extra=None):
    """Runs `code` in a fresh interpreter that imports the same module, as `user` (a uid)
    when given; returns the completed process."""
    import sys

    env = dict(os.environ)
    env.update(env_extra or {})
    command = [sys.executable, "-c", code]
    if user is not None:
        command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + command
    return subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=300)
