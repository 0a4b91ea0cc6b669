#!/usr/bin/env python3
"""Takes one frame and writes it as a PNG file from the numpy array itself.

    python3 examples/python/snapshot_png.py [snapshot.png] [--sim]

The SDK can save stills itself (cam.save("still.png")); this shows the frame
as an ordinary numpy array that any code can work on before it is written.
"""

import struct
import sys
import zlib

import numpy as np

import tavrin


def write_png(path, rgb):
    """Writes an (h, w, 3) uint8 RGB array as an 8-bit PNG."""
    height, width, _ = rgb.shape
    # Each row starts with its filter byte (0: none).
    rows = np.zeros((height, 1 + width * 3), dtype=np.uint8)
    rows[:, 1:] = rgb.reshape(height, width * 3)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n")
        file.write(chunk(b"IHDR", header))
        file.write(chunk(b"IDAT", zlib.compress(rows.tobytes(), 6)))
        file.write(chunk(b"IEND", b""))


def main():
    arguments = [a for a in sys.argv[1:] if a != "--sim"]
    path = arguments[0] if arguments else "snapshot.png"
    with tavrin.Camera(simulated="--sim" in sys.argv) as cam:
        cam.color_mode = 24
        image = cam.snap(rgb=True)
    write_png(path, image)
    print(f"{path}: {image.shape[1]} x {image.shape[0]}, mean brightness {image.mean():.1f}")


if __name__ == "__main__":
    main()
