"""What scripts/check_lifting_schemes.py runs, one module per job.

report: the failure list the checks add to; parse: reading the lifting tables
in src/lwt/*.hpp; transcription: the schemes typed a second time, literal by
literal; filters: the equivalent filters and filter banks the schemes must
produce; reference: a lifting written apart from the C++ engine, in float64
and in exact rationals; checks: the checks of the parsed tables.
"""
