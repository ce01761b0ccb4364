"""A tour of the _vorl_ext module.

Run with the built module on the path, for example:
    PYTHONPATH=build/python /usr/bin/python3 examples/demo.py [DIR]

When matplotlib is importable, a picture of the DWT coefficient layout is
written to DIR/dwt_layout.png (DIR defaults to the current directory).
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
    wavelets = [getattr(W, k) for k in W.__dict__ if not k.startswith("_") and k != "width"]
    cases = [(W.CDF9_7, bc) for bc in (B.Periodic, B.Zero)] + [(w, B.Symmetric) for w in wavelets]
    for w, bc in cases:
        c = vorl.lwt(w, img, bc=bc, level=level)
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
        print("  {:<22}{:<30} max reconstruction error {:.2e}, inner products {:+.10f} / {:+.10f}, "
              "{:.1f}% of {} detail coefficients near zero".format(
                  repr(w), repr(bc), err, lhs, rhs, 100.0 * small / d.size, d.size))
    print()


MODES = ["Zero", "Periodic", "Constant", "Symmetric", "Reflect", "Antisymmetric", "Smooth", "Antireflect"]


def dwt_image(wavelet=W.Daubechies4, level=3, png_dir=None):
    """Multilevel 2-D DWT of the synthetic image in every boundary mode."""
    img = synthetic_image()
    shape = vorl.get_dwt_shape(wavelet, img.shape, level=level)
    print("DWT of the {}x{} synthetic image with {!r}, {} levels: coefficients in one {}x{} array".format(
        img.shape[0], img.shape[1], wavelet, level, shape[0], shape[1]))
    rng = np.random.default_rng(1)
    y = rng.standard_normal(shape)
    layouts = {}
    for name in MODES:
        bc = getattr(B, name)
        c = vorl.dwt(wavelet, img, bc=bc, level=level)
        r = vorl.idwt(wavelet, c, img.shape, bc=bc, level=level)
        # <dwt(x), y> against <x, dwt_adj(y)>
        lhs, rhs = np.vdot(c, y), np.vdot(img, vorl.dwt_adj(wavelet, y, img.shape, bc=bc, level=level))
        small = np.count_nonzero(np.abs(c) < 1e-3 * np.abs(c).max())
        print("  {:<32} max reconstruction error {:.2e}, inner products {:+.8f} / {:+.8f}, "
              "{:.1f}% of the coefficients near zero".format(repr(bc), np.max(np.abs(r - img)), lhs, rhs,
                                                              100.0 * small / c.size))
        layouts[name] = c
    p = vorl.dwt_per(wavelet, img, level=level)
    r = vorl.idwt_per(wavelet, p, level=level)
    print("  {:<32} max reconstruction error {:.2e}, output shape {} (same as the input)".format(
        "periodic transform (dwt_per)", np.max(np.abs(r - img)), p.shape))
    print()
    if png_dir is not None:
        save_layouts(layouts, wavelet, level, png_dir)


def save_layouts(layouts, wavelet, level, png_dir):
    """A PNG of the coefficient layout in each mode (when matplotlib exists)."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no picture of the coefficient layout")
        print()
        return
    import os
    fig, axes = plt.subplots(2, 4, figsize=(16, 9), layout="constrained")
    for ax, (name, c) in zip(axes.ravel(), layouts.items()):
        # log scale, so that detail bands and the zero gaps between them show
        ax.imshow(np.log10(np.abs(c) + 1e-4), cmap="magma")
        ax.set_title(name)
        ax.set_axis_off()
    fig.suptitle("dwt of the synthetic image: {!r}, {} levels, log10 |coefficient|".format(wavelet, level))
    path = os.path.abspath(os.path.join(png_dir, "dwt_layout.png"))
    fig.savefig(path, dpi=80)
    plt.close(fig)
    print("coefficient layout written to {}".format(path))
    print()


if __name__ == "__main__":
    import sys
    print(vorl.__doc__.splitlines()[0])
    print()
    show_wavelets()
    lift_image()
    # The picture goes to the directory given as the first argument, else the
    # current directory.
    dwt_image(png_dir=sys.argv[1] if len(sys.argv) > 1 else ".")
