import _vorl_ext


def test_import():
    assert _vorl_ext.__name__ == "_vorl_ext"
