#!/usr/bin/python3
# A peer's PNG writer and reader on the same sheet, at their default settings:
#   pillow_png.py SHEET.bmp OUT.png REPEATS
# prints "save SECONDS", "size BYTES" and "load SECONDS" (medians);
#   pillow_png.py --serve
# times one operation per line read, for benchmarks that alternate with
# other writers: "open KEY SHEET.bmp" (not timed), "save KEY OUT.png" and
# "load IN.png" each answer with the seconds taken. Exits with 3 when the
# library is not installed.
import statistics
import sys
import time

try:
    from PIL import Image
except ImportError:
    sys.exit(3)


def serve():
    images = {}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "open":
            image = Image.open(words[2])
            image.load()
            images[words[1]] = image
            print("ok", flush=True)
        elif words[0] == "save":
            start = time.perf_counter()
            images[words[1]].save(words[2])
            print(f"{time.perf_counter() - start:.6f}", flush=True)
        elif words[0] == "load":
            start = time.perf_counter()
            with Image.open(words[1]) as loaded:
                loaded.load()
            print(f"{time.perf_counter() - start:.6f}", flush=True)


if len(sys.argv) == 2 and sys.argv[1] == "--serve":
    serve()
    sys.exit(0)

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
