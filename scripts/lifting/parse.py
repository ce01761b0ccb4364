"""Reads every `template <> struct LiftingScheme<W>` in src/lwt/*.hpp: the
predict({...})/update({...}) steps, each tap's offset and literal as written,
and the scale pair."""

import re
from pathlib import Path

from .report import fail

ROOT = Path(__file__).resolve().parent.parent.parent
TABLE_DIR = ROOT / "src" / "lwt"

# The two step kinds, as the tables spell them.
P, U = "predict", "update"

NUM = r"[-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?"


def strip_comments(text):
    return re.sub(r"//[^\n]*", "", text)


def parse_tables():
    """Returns {wavelet: {'steps': [(kind, [(o, 'literal'), ...])], 'scale': ('K_s', 'K_d'), 'file': name}}."""
    tables = {}
    for path in sorted(TABLE_DIR.glob("*.hpp")):
        text = strip_comments(path.read_text())
        for m in re.finditer(r"template\s*<>\s*struct\s+LiftingScheme<(\w+)>\s*\{(.*?)\n\};", text, re.S):
            name, body = m.group(1), m.group(2)
            if name in tables:
                fail(f"{name}: scheme defined twice ({tables[name]['file']} and {path.name})")
                continue
            arr = re.search(r"steps\s*=\s*std::to_array<LiftingStep>\(\{(.*)\}\);", body, re.S)
            scale = re.search(r"LiftingScale\s+scale\s*\{\s*(" + NUM + r")\s*,\s*(" + NUM + r")\s*\}", body)
            if not arr or not scale:
                fail(f"{name}: cannot parse the steps or the scale pair in {path.name}")
                continue
            steps = []
            rest = arr.group(1)
            for sm in re.finditer(r"(predict|update)\(\{((?:\s*\{[^{}]*\}\s*,?)*)\s*\}\)", rest):
                taps = [(int(o), c) for o, c in re.findall(r"\{\s*([-+]?\d+)\s*,\s*(" + NUM + r")\s*\}", sm.group(2))]
                steps.append((sm.group(1), taps))
            # Anything left over that looks like a step or a tap means the parser missed it.
            leftover = re.sub(r"(predict|update)\(\{((?:\s*\{[^{}]*\}\s*,?)*)\s*\}\)", "", rest)
            if re.search(r"[{}()]|predict|update", leftover):
                fail(f"{name}: unparsed text in the step list: {leftover.strip()!r}")
            tables[name] = {"steps": steps, "scale": (scale.group(1), scale.group(2)), "file": path.name}
    return tables
