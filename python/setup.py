"""The wheel's version and platform tag, which pyproject.toml cannot state."""

import os

from setuptools import Distribution, setup
from wheel.bdist_wheel import bdist_wheel


class PlatformDistribution(Distribution):
    """The package holds a native library, which it loads through ctypes: it
    installs beside the platform's modules, as an extension would."""

    def has_ext_modules(self) -> bool:
        return True


class PlatformWheel(bdist_wheel):
    """The wheel is tied to the platform the library was built for, not to a
    Python version or ABI: the library is no Python extension."""

    def get_tag(self) -> tuple:
        return "py3", "none", super().get_tag()[2]


version = os.environ.get("ZQW_VERSION")
if not version:
    raise SystemExit("setup.py: ZQW_VERSION is not set; build the wheel with scripts/python-wheel.sh")
setup(version=version, distclass=PlatformDistribution, cmdclass={"bdist_wheel": PlatformWheel})
