"""The wheel's version and its compiled loops, which pyproject.toml cannot state."""

import os

from setuptools import Extension, setup

version = os.environ.get("ZQW_VERSION")
if not version:
    raise SystemExit("setup.py: ZQW_VERSION is not set; build the wheel with scripts/python-wheel.sh")

# The loops of format_column and format_many. Optional: where it cannot be
# compiled the package converts in Python, slower, with the same results.
# Without debugging information and stripped, so that two builds of one
# commit give the same bytes wherever they run.
loops = Extension(
    "zqwformatting._loops",
    sources=["extension/loops.c"],
    extra_compile_args=["-std=c11", "-pthread", "-Wall", "-Wextra", "-Werror", "-O2", "-g0"],
    extra_link_args=["-s", "-pthread"],
    optional=True,
)

setup(version=version, ext_modules=[loops])
