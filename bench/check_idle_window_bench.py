#!/usr/bin/env python3
"""States the bounds of the idle keyboard window benchmark; exits 1 when one is missed.

    QT_QPA_PLATFORM=offscreen build-bench/bin/bench_idle_window_bench --benchmark_repetitions=3 \\
      --benchmark_enable_random_interleaving=true --benchmark_format=json > idle.json
    bench/check_idle_window_bench.py idle.json

Each page's passes are set against the anchor of the same passes with its key picture hidden,
measured in the same run (the median of three repetitions or more). Bounds: on a page where nothing
changes, CPU per pass within 1.2 times the anchor and no pixel painted; on the animating pages (the
lighting read-back of changing colours, the custom effect editor's live preview, music with a test
tone) CPU per pass within 3 times the anchor.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_bounds import Checker  # noqa: E402

STILL = ["KeyAssign", "Macros", "Lighting", "Screen", "CustomMode", "MusicSilence", "Settings"]
ANIMATING = ["LightingChanging", "CustomEffect", "MusicTone"]


def name(page, shown):
    return "BM_Idle/%s/%s/iterations:1/real_time" % (page, "shown" if shown else "hidden")


def main(path):
    c = Checker(path)
    for page in STILL + ANIMATING:
        c.need_repetitions(name(page, True), 3)
        shown = c.counter(name(page, True), "cpu_us_per_pass")
        anchor = c.counter(name(page, False), "cpu_us_per_pass")
        painted = c.counter(name(page, True), "painted_px_per_pass")
        print("info %-16s cpu us/pass %8.1f anchor %8.1f painted px/pass %10.0f" % (page, shown, anchor, painted))
        c.at_most(page + " cpu over anchor", shown / anchor, 1.2 if page in STILL else 3.0, "%.2f")
        if page in STILL:
            c.at_most(page + " painted px per pass", painted, 0.0, "%.0f")
    return c.exit_code()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
