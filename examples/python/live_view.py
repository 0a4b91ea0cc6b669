#!/usr/bin/env python3
"""Shows the camera live in an OpenCV window; Esc or q ends it.

    python3 examples/python/live_view.py [--sim]

Needs OpenCV's Python module (Debian: apt-get install python3-opencv) and a
display.
"""

import sys

import tavrin

try:
    import cv2
except ImportError:
    sys.exit("This example needs OpenCV: apt-get install python3-opencv")


def main():
    with tavrin.Camera(simulated="--sim" in sys.argv) as cam:
        cam.color_mode = 24  # B, G, R: OpenCV's own order
        for frame in cam.stream(queue_size=2):
            image = frame.image
            text = f"frame {frame.index}  {frame.frame_rate:.1f} fps"
            cv2.putText(image, text, (10, 24), cv2.FONT_HERSHEY_SIMPLEX, 0.6, (0, 255, 0), 1)
            cv2.imshow("Tavrin 730QV", image)
            if cv2.waitKey(1) & 0xFF in (27, ord("q")):
                break
        print(f"delivered {cam.stats.delivered}, dropped {cam.stats.dropped} frames")
    cv2.destroyAllWindows()


if __name__ == "__main__":
    main()
