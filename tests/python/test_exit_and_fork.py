"""The life of the process around running transforms: interpreter exit while
daemon threads are inside transforms, and fork while transforms run."""
import os
import subprocess
import sys

import pytest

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


FORK_SCRIPT = r"""
import os, sys, threading, time
import numpy as np
import _vorl_ext as m
W = m.Wavelet
when = sys.argv[1]
if when == "running":
    x = np.random.default_rng(0).standard_normal((1024, 1024))
    warm = threading.Barrier(5)
    def loop():
        m.dwt(W.Daubechies3, x)
        warm.wait()
        while True:
            m.dwt(W.Daubechies3, x)
    for _ in range(4):
        threading.Thread(target=loop, daemon=True).start()
    warm.wait()  # the pool has run
    time.sleep(0.1)  # and the threads are inside transforms again
elif when == "idle":
    m.dwt_per(W.Daubechies2, np.random.default_rng(0).standard_normal((512, 512)))


# Runs body() in a forked child, which exits normally; returns the child's
# exit code, or fails when the child does not finish in time.
def in_child(body):
    pid = os.fork()
    if pid == 0:
        body()
        sys.exit(0)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    sys.exit("the forked child hung")


def transforms():
    y = np.random.default_rng(1).standard_normal((512, 512))
    assert np.allclose(m.idwt_per(W.Daubechies2, m.dwt_per(W.Daubechies2, y)), y)
    assert np.allclose(m.ilwt(W.CDF9_7, m.lwt(W.CDF9_7, y)), y)


def child():
    transforms()
    sys.exit(in_child(transforms))  # and a grandchild


sys.exit(in_child(child))
"""


@pytest.mark.parametrize("when", ["running", "idle", "unused"])
def test_forked_child_transforms(when):
    # A child forked while transforms run, after they ran, or before any ran.
    p = subprocess.run([sys.executable, "-W", "ignore::DeprecationWarning", "-c", FORK_SCRIPT, when], env=ENV, capture_output=True, text=True,
                       timeout=60)
    assert (p.returncode, p.stderr) == (0, "")
