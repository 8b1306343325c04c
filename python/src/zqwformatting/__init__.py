"""Values of diagnostic sessions converted by the ZQWFormattingAPI plug-in,
exactly as a host application that loads it shows them.

>>> from zqwformatting import Plugin
>>> with Plugin() as plugin:
...     plugin.format("API_DATE_from_JJMMAA_BCD", "050312")
'05 / 03 / 2012'

See ``Plugin`` for what a call takes and gives, and the exceptions below for
what a refused call raises.
"""

from importlib.metadata import version as _version

from ._errors import CallFailed, FormattingError, PluginClosed, RefusedValue, UnknownFunction
from ._explain import ExplainedValue, Explanation, LibraryIdentity
from ._plugin import ENCODING, LIBRARY_FILE, Plugin

#: The version of the project whose plug-in the package ships.
__version__ = _version(__name__)

__all__ = [
    "ENCODING",
    "LIBRARY_FILE",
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
