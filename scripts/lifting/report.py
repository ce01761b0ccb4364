"""The failures found so far, shared by every check."""

FAILURES = []
QUIET = [False]  # set while the mutation check runs the checks on altered tables


def fail(msg):
    FAILURES.append(msg)
    if not QUIET[0]:
        print("FAIL:", msg)
