"""The life of the process around running transforms: interpreter exit while
daemon threads are inside transforms, and fork while transforms run."""
import os
import subprocess
import sys

import _vorl_ext as m

ENV = dict(os.environ, PYTHONPATH=os.path.dirname(m.__file__))

EXIT_SCRIPT = r"""
import threading, time
import numpy as np
import _vorl_ext as m
W = m.Wavelet
x = np.random.default_rng(0).standard_normal((512, 512))
calls = [lambda: m.lwt(W.CDF9_7, x), lambda: m.dwt_per(W.Daubechies3, x), lambda: m.dwt(W.Symlet4, x)]
started = threading.Barrier(len(calls) + 1)

def loop(call):
    started.wait()
    while True:
        call()

for call in calls:
    threading.Thread(target=loop, args=(call,), daemon=True).start()
started.wait()
time.sleep(0.05)
"""


def test_interpreter_exit_while_daemon_threads_transform():
    # At exit the interpreter ends every daemon thread that tries to re-attach;
    # a thread inside a transform must end as quietly as a pure-Python one.
    for _ in range(5):
        runs = [subprocess.Popen([sys.executable, "-c", EXIT_SCRIPT], env=ENV, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True) for _ in range(4)]
        for p in runs:
            out, err = p.communicate(timeout=60)
            assert (p.returncode, out, err) == (0, "", "")
