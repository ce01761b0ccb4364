"""A tour of the _vorl_ext module.

Run with the built module on the path, for example:
    PYTHONPATH=build/python /usr/bin/python3 examples/demo.py
"""
import numpy as np

import _vorl_ext as vorl

W = vorl.Wavelet
B = vorl.BoundaryCondition

SHAPES = [(64,), (1000,), (512, 512), (100, 20)]


def wavelets():
    return [getattr(W, name) for name in W.__dict__ if isinstance(getattr(W, name), W)]


def show_wavelets():
    print("Wavelets, filter widths and maximum levels")
    header = "{:<14}{:>6}".format("wavelet", "width") + "".join("{:>12}".format(str(s)) for s in SHAPES)
    print(header)
    print("-" * len(header))
    for w in wavelets():
        levels = "".join("{:>12}".format(vorl.max_level_nd(w, s)) for s in SHAPES)
        print("{:<14}{:>6}{}".format(repr(w).split(".")[1], w.width(), levels))
    print()


def synthetic_image(n=256):
    """Smooth regions with sharp edges: a gradient, a disc, a square and a ramp."""
    y, x = np.mgrid[0:n, 0:n] / n
    img = 0.3 * x + 0.2 * y
    img += 1.0 * ((x - 0.35) ** 2 + (y - 0.4) ** 2 < 0.04)
    img -= 0.7 * ((abs(x - 0.72) < 0.12) & (abs(y - 0.7) < 0.15))
    img += 0.5 * np.sin(6 * np.pi * x) * (y > 0.8)
    return img


def approximation_block(shape, level):
    """Shape of the coarsest approximation band after `level` levels."""
    block = list(shape)
    for _ in range(level):
        block = [n - n // 2 if n > 1 else n for n in block]
    return tuple(block)


def lift_image():
    img = synthetic_image()
    rng = np.random.default_rng(0)
    y = rng.standard_normal(img.shape)
    level = 4
    print("Lifting a {}x{} synthetic image, {} levels".format(img.shape[0], img.shape[1], level))
    for w in (W.CDF5_3, W.Bior2_2):
        for bc in (B.Symmetric, B.Periodic, B.Zero):
            try:
                c = vorl.lwt(w, img, bc=bc, level=level)
            except NotImplementedError as e:
                print("  {}: {}".format(w, e))
                break
            r = vorl.ilwt(w, c, bc=bc, level=level)
            err = np.max(np.abs(r - img))
            # <lwt(x), y> against <x, lwt_adj(y)>
            lhs = np.vdot(c, y)
            rhs = np.vdot(img, vorl.lwt_adj(w, y, bc=bc, level=level))
            details = np.ones(c.shape, bool)
            a0, a1 = approximation_block(c.shape, level)
            details[:a0, :a1] = False
            d = np.abs(c[details])
            small = np.count_nonzero(d < 1e-3 * np.abs(c).max())
            print("  {:<16}{:<30} max reconstruction error {:.2e}, inner products {:+.10f} / {:+.10f}, "
                  "{:.1f}% of {} detail coefficients near zero".format(
                      repr(w), repr(bc), err, lhs, rhs, 100.0 * small / d.size, d.size))
    print()


if __name__ == "__main__":
    print(vorl.__doc__.splitlines()[0])
    print()
    show_wavelets()
    lift_image()
