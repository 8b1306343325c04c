"""Values of diagnostic sessions converted by the ZQWFormattingAPI plug-in,
exactly as a host application that loads it shows them.

>>> from zqwformatting import Plugin
>>> with Plugin() as plugin:
...     plugin.format("API_DATE_from_JJMMAA_BCD", "050312")
'05 / 03 / 2012'

See ``Plugin`` for what a call takes and gives, and the exceptions below for
what a refused call raises. Where pandas can be imported, a Series has the
accessor ``series.zqw.format(function_id, errors=...)``, and
``format_dask_series`` converts a Dask Series on its cluster.
"""

from importlib.metadata import version as _version
from importlib.util import find_spec as _find_spec

from ._errors import CallFailed, FormattingError, PluginClosed, RefusedValue, UnknownFunction
from ._explain import ExplainedValue, Explanation, LibraryIdentity
from ._plugin import ACCELERATED, ENCODING, LIBRARY_FILE, PURE_PYTHON_VARIABLE, Plugin

#: The version of the project whose plug-in the package ships.
__version__ = _version(__name__)

__all__ = [
    "ACCELERATED",
    "ENCODING",
    "LIBRARY_FILE",
    "PURE_PYTHON_VARIABLE",
    "CallFailed",
    "ExplainedValue",
    "Explanation",
    "FormattingError",
    "LibraryIdentity",
    "Plugin",
    "PluginClosed",
    "RefusedValue",
    "UnknownFunction",
    "__version__",
]

# pandas is an optional dependency (the wheel's extra "pandas").
if _find_spec("pandas") is not None:
    from ._pandas import SeriesAccessor, format_dask_series, format_partition

    __all__ += ["SeriesAccessor", "format_dask_series", "format_partition"]
