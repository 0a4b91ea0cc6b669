"""``python3 -m tavrin``: the cameras found and their settings."""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional

from . import Camera, TavrinError, list_cameras, sdk_version


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m tavrin", description="Lists the cameras and their settings."
    )
    parser.add_argument(
        "--sim", action="store_true", help="attach the simulated camera when none is present"
    )
    options = parser.parse_args(argv)

    try:
        version = sdk_version()
        names = list_cameras(simulated=options.sim)
    except OSError as error:
        print(error, file=sys.stderr)
        return 1
    print(f"Tavrin SDK 0x{version:08X}: {len(names)} camera(s)")
    if not names:
        print("No camera found; --sim attaches the simulated camera.", file=sys.stderr)
        return 2
    status = 0
    for index, name in enumerate(names):
        print(f"\n[{index}] {name}")
        try:
            with Camera(index) as camera:
                info = camera.info
                print(f"  frame size          {info.width} x {info.height}")
                print(f"  global gain range   {info.global_gain_min}..{info.global_gain_max}")
                print(f"  exposure range      {info.exposure_min}..{info.exposure_max}")
                print(f"  colour gain range   {info.color_gain_min}..{info.color_gain_max}")
                for setting, value in camera.settings().items():
                    if isinstance(value, bool):
                        value = "on" if value else "off"
                    elif hasattr(value, "name"):
                        value = value.name.lower()
                    print(f"  {setting:<19} {value}")
        except TavrinError as error:
            print(f"  {error}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
