#!/usr/bin/env python3
"""Adjusts the exposure until the picture's mean brightness reaches a target.

    python3 examples/python/auto_exposure.py [target 0..255] [--sim]

The SDK has an automatic iris of its own (cam.auto_iris); this loop shows how
a program steers the exposure from what it measures in the frames.
"""

import sys

import tavrin

TOLERANCE = 2.0
ATTEMPTS = 12


def main():
    arguments = [a for a in sys.argv[1:] if a != "--sim"]
    target = float(arguments[0]) if arguments else 60.0
    with tavrin.Camera(simulated="--sim" in sys.argv) as cam:
        cam.color_mode = 8
        info = cam.info
        shortest, longest = 13 * (525 - info.exposure_max), 13 * (525 - info.exposure_min)
        for attempt in range(1, ATTEMPTS + 1):
            mean = float(cam.snap().mean())
            exposure = cam.exposure_us
            print(f"{attempt:2}: exposure {exposure:5} us, mean brightness {mean:6.1f}")
            if abs(mean - target) <= TOLERANCE:
                print(f"reached {target:g} with an exposure of {exposure} us")
                return 0
            # Brightness grows in proportion to the exposure time until it clips.
            wanted = min(max(exposure * target / max(mean, 1.0), shortest), longest)
            if abs(wanted - exposure) < 13:  # no whole line to change
                break
            cam.exposure_us = wanted
        at_limit = cam.exposure_us in (shortest, longest)
    if at_limit:
        reason = "the exposure is at its limit (global_gain changes the brightness further)"
    else:
        reason = "too many attempts"
    print(f"did not reach {target:g}: {reason}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
