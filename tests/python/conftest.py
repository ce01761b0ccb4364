import os
import sys

# The built module lives in build/python unless PYTHONPATH says otherwise;
# VORL_PYTHON_DIR names another build's python directory and wins over both.
_here = os.path.dirname(os.path.abspath(__file__))
_override = os.environ.get("VORL_PYTHON_DIR")
if _override:
    sys.path.insert(0, os.path.abspath(_override))
_build = os.path.join(_here, "..", "..", "build", "python")
if os.path.isdir(_build) and _build not in sys.path:
    sys.path.append(_build)
