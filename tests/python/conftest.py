import os
import sys

# The built module lives in build/python unless PYTHONPATH says otherwise.
_here = os.path.dirname(os.path.abspath(__file__))
_build = os.path.join(_here, "..", "..", "build", "python")
if os.path.isdir(_build) and _build not in sys.path:
    sys.path.append(_build)
