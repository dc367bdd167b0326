#!/usr/bin/python3
# A peer's PNG writer and reader on the same sheet, at their default settings:
#   pillow_png.py SHEET.bmp OUT.png REPEATS
# prints "save SECONDS", "size BYTES" and "load SECONDS" (medians); exits with 3
# when the library is not installed.
import statistics
import sys
import time

try:
    from PIL import Image
except ImportError:
    sys.exit(3)

sheet, out, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
image = Image.open(sheet)
image.load()
saves, loads = [], []
for _ in range(repeats):
    start = time.perf_counter()
    image.save(out)
    saves.append(time.perf_counter() - start)
for _ in range(repeats):
    start = time.perf_counter()
    with Image.open(out) as loaded:
        loaded.load()
    loads.append(time.perf_counter() - start)
with open(out, "rb") as f:
    size = len(f.read())
print(f"save {statistics.median(saves):.6f}")
print(f"size {size}")
print(f"load {statistics.median(loads):.6f}")
