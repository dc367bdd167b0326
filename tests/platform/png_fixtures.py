#!/usr/bin/python3
# Small PNG files of every layout the reader must get exactly right, with the
# pixels each must give, worked out here from the samples and not by any PNG
# reader:  png_fixtures.py DIR
# writes DIR/NAME.png and DIR/NAME.want for each file that must load (the want
# file: width, height, alpha flag as little-endian 32-bit words, then the
# pixels as 0xAARRGGBB words), and DIR/NAME.bad.png for each that must not.
import os
import struct
import sys
import zlib

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp, kinds=None):
    # Every filter type in turn, so that each is undone somewhere.
    out = bytearray()
    prior = bytes(len(rows[0])) if rows else b""
    for i, row in enumerate(rows):
        kind = kinds[i] if kinds else i % 5
        f = bytearray()
        for x, v in enumerate(row):
            a = row[x - bpp] if x >= bpp else 0
            b = prior[x]
            c = prior[x - bpp] if x >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            f.append((v - pred) & 0xFF)
        out += bytes([kind]) + f
        prior = row
    return bytes(out)


def png_file(width, height, depth, colour, rows, interlace=False, extra=b"", idat_piece=None, plte=None, trns=None):
    # rows: lists of samples (channels per pixel interleaved).
    ch = CHANNELS[colour]
    bpp = max(1, ch * depth // 8)
    if interlace:
        raw = b""
        for sx, sy, dx, dy in ADAM7:
            sub = [[s for x in range(sx, width, dx) for s in rows[y][x * ch:(x + 1) * ch]]
                   for y in range(sy, height, dy)]
            if sub and sub[0]:
                raw += filter_rows([pack_row(r, depth) for r in sub], bpp)
    else:
        raw = filter_rows([pack_row(r, depth) for r in rows], bpp)
    stream = zlib.compress(raw, 9)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                                                  1 if interlace else 0))
    if plte is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in plte))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += extra
    piece = idat_piece or len(stream)
    for i in range(0, len(stream), piece):
        out += chunk(b"IDAT", stream[i:i + piece])
    return out + chunk(b"IEND", b"")


def strips_file(width, height, rows, strip_rows, mode):
    # 8-bit RGBA cut into strips as our encoder does, with the strips' note;
    # mode "good" is that layout, the others are valid files that break one
    # of its rules, so that only the general reader reads them right.
    count = (height + strip_rows - 1) // strip_rows
    packed = [pack_row(r, 8) for r in rows]
    kinds = [1 if y % strip_rows == 0 else y % 5 for y in range(height)]
    if mode == "up_first":
        kinds[strip_rows] = 2
    pieces = []
    shared = zlib.compressobj(6, zlib.DEFLATED, -15)
    for k in range(count):
        y0, y1 = k * strip_rows, min(height, (k + 1) * strip_rows)
        raw = filter_rows(packed[y0:y1], 4, kinds[y0:y1]) if k == 0 else \
            filter_rows([packed[y0 - 1]] + packed[y0:y1], 4, [0] + kinds[y0:y1])[len(packed[0]) + 1:]
        last = k == count - 1
        if mode == "shared_window":
            c = shared
        else:
            c = zlib.compressobj(6, zlib.DEFLATED, -15)
        piece = c.compress(raw) + c.flush(zlib.Z_FINISH if last else zlib.Z_SYNC_FLUSH)
        pieces.append(piece)
    whole = b"".join(pieces)
    if mode == "split_anywhere":
        step = len(whole) // count
        pieces = [whole[i * step:(i + 1) * step] for i in range(count - 1)] + [whole[(count - 1) * step:]]
    raw_all = filter_rows(packed, 4, kinds)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    out += chunk(b"stRP", struct.pack(">II", strip_rows, count)) + chunk(b"IDAT", b"\x78\x9c")
    for piece in pieces:
        out += chunk(b"IDAT", piece)
    out += chunk(b"IDAT", struct.pack(">I", zlib.adler32(raw_all) & 0xFFFFFFFF))
    return out + chunk(b"IEND", b"")


def to8(v, depth):
    # A sample scaled to 8 bits, rounded to the nearest.
    top = (1 << depth) - 1
    return (v * 255 + top // 2) // top


def argb(a, r, g, b):
    return (a << 24) | (r << 16) | (g << 8) | b


def want_pixels(width, height, depth, colour, rows, plte=None, trns_key=None, trns_alpha=None):
    out = []
    ch = CHANNELS[colour]
    for y in range(height):
        for x in range(width):
            s = rows[y][x * ch:(x + 1) * ch]
            if colour == 3:
                r, g, b = plte[s[0]]
                a = trns_alpha[s[0]] if trns_alpha and s[0] < len(trns_alpha) else 255
                out.append(argb(a, r, g, b))
                continue
            if colour in (0, 4):
                v = to8(s[0], depth)
                r = g = b = v
            else:
                r, g, b = (to8(v, depth) for v in s[:3])
            if colour in (4, 6):
                a = to8(s[-1], depth)
            else:
                # The transparent colour is matched on the samples as stored.
                a = 0 if trns_key is not None and tuple(s) == trns_key else 255
            out.append(argb(a, r, g, b))
    return out


class Rng:
    # A fixed sequence, the same on every machine.
    def __init__(self, seed):
        self.state = seed

    def __call__(self, limit):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 33) % limit


def samples(width, height, ch, depth, rng, special=()):
    top = (1 << depth) - 1
    rows = [[rng(top + 1) for _ in range(width * ch)] for _ in range(height)]
    # Chosen samples at the start of the first rows (a tuple of ch values each).
    for i, values in enumerate(special):
        y, x = divmod(i, width)
        rows[y][x * ch:(x + 1) * ch] = list(values)
    return rows


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = Rng(2024)

    def good(name, width, height, depth, colour, rows, interlace=False, plte=None, trns_key=None, trns_alpha=None,
             idat_piece=None, extra=b""):
        trns = None
        if trns_key is not None:
            trns = b"".join(struct.pack(">H", v) for v in trns_key)
        if trns_alpha is not None:
            trns = bytes(trns_alpha)
        data = png_file(width, height, depth, colour, rows, interlace, extra, idat_piece, plte, trns)
        pixels = want_pixels(width, height, depth, colour, rows, plte, trns_key, trns_alpha)
        alpha = colour in (4, 6) or trns is not None
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, name + ".want"), "wb") as f:
            f.write(struct.pack("<III", width, height, int(alpha)))
            f.write(struct.pack("<%dI" % len(pixels), *pixels))
        return data

    def bad(name, data):
        with open(os.path.join(folder, name + ".bad.png"), "wb") as f:
            f.write(data)

    # 16-bit RGB with a transparent colour: the key itself, colours that differ
    # from it only in a low byte (opaque), and the rounding edges of 16 to 8 bits.
    key = (0x1234, 0xABCD, 0x00FF)
    special = [key, (0x1234, 0xABCD, 0x00FE), (0x1200, 0xABCD, 0x00FF), (0x0080, 0x0081, 0x7F7F),
               (0x807F, 0x8080, 0xFFFF), (0, 1, 0xFFFE), key]
    good("rgb16_trns", 13, 5, 16, 2, samples(13, 5, 3, 16, rng, special), trns_key=key)
    good("rgb16_trns_interlaced", 11, 9, 16, 2, samples(11, 9, 3, 16, rng, special), interlace=True, trns_key=key)
    gkey = (0x8001,)
    good("grey16_trns", 9, 4, 16, 0, samples(9, 4, 1, 16, rng, [gkey, (0x8000,), (0x0180,), gkey]), trns_key=gkey)
    good("rgba16", 7, 6, 16, 6, samples(7, 6, 4, 16, rng, [(0x0080, 0x0081, 0x8080, 0x807F)]))
    good("grey_alpha16", 5, 3, 16, 4, samples(5, 3, 2, 16, rng))
    good("rgb8_trns", 10, 3, 8, 2, samples(10, 3, 3, 8, rng, [(1, 2, 3), (1, 2, 4)]), trns_key=(1, 2, 3))
    good("rgba8_many_chunks", 40, 30, 8, 6, samples(40, 30, 4, 8, rng), idat_piece=7)
    good("rgba8_interlaced", 17, 19, 8, 6, samples(17, 19, 4, 8, rng), interlace=True)
    good("grey_alpha8", 6, 2, 8, 4, samples(6, 2, 2, 8, rng))

    # Low bit depths of grey, each with a transparent level; odd widths leave
    # padding bits at the ends of the rows.
    for depth in (1, 2, 4):
        level = (1 << depth) - 2 if depth > 1 else 1
        good("grey%d_trns" % depth, 13, 5, depth, 0, samples(13, 5, 1, depth, rng), trns_key=(level,))
        good("grey%d_trns_interlaced" % depth, 11, 10, depth, 0, samples(11, 10, 1, depth, rng), interlace=True,
             trns_key=(level,))

    # Palettes: transparency for the first entries only (the rest opaque), at
    # every index size.
    for depth in (1, 2, 4, 8):
        entries = min(1 << depth, 20)
        plte = [(rng(256), rng(256), rng(256)) for _ in range(entries)]
        alphas = [rng(256) for _ in range(max(1, entries // 2))]
        rows = [[rng(entries) for _ in range(11)] for _ in range(6)]
        good("palette%d_trns" % depth, 11, 6, depth, 3, rows, plte=plte, trns_alpha=alphas)
    plte = [(rng(256), rng(256), rng(256)) for _ in range(16)]
    good("palette4_interlaced", 9, 9, 4, 3, [[rng(16) for _ in range(9)] for _ in range(9)], interlace=True,
         plte=plte, trns_alpha=[0, 128])
    good("palette8_opaque", 4, 4, 8, 3, [[rng(16) for _ in range(4)] for _ in range(4)], plte=plte)

    # Ancillary chunks that change nothing of the pixels as stored.
    gamma = chunk(b"gAMA", struct.pack(">I", 100000)) + chunk(b"tEXt", b"Comment\0made by a test")
    good("rgb8_gamma_text", 8, 8, 8, 2, samples(8, 8, 3, 8, rng), extra=gamma)

    # Files cut into strips: the layout our reader decodes on several threads,
    # and valid files that only look like it. Rows repeat, as tiles do, so
    # that a shared window refers back across strips.
    tile = samples(16, 4, 4, 8, rng)
    rows = [tile[y % 4] for y in range(23)]
    for mode in ("good", "up_first", "shared_window", "split_anywhere"):
        data = strips_file(16, 23, rows, 5, mode)
        pixels = want_pixels(16, 23, 8, 6, rows)
        with open(os.path.join(folder, "strips_%s.png" % mode), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, "strips_%s.want" % mode), "wb") as f:
            f.write(struct.pack("<III", 16, 23, 1) + struct.pack("<%dI" % len(pixels), *pixels))
    good_strips = strips_file(16, 23, rows, 5, "good")
    adler = bytearray(good_strips[-20:-16])  # the data of the checksum's chunk, before the end chunk
    adler[3] ^= 1
    bad("strips_adler", good_strips[:-28] + chunk(b"IDAT", bytes(adler)) + chunk(b"IEND", b""))

    # Files that must be refused.
    plain = png_file(8, 8, 8, 2, samples(8, 8, 3, 8, rng))
    at = plain.index(b"IDAT")
    bad("idat_crc", plain[:at + 10] + bytes([plain[at + 10] ^ 1]) + plain[at + 11:])
    bad("truncated", plain[:at + 20])
    bad("no_iend_no_data", plain[:at - 4])
    bad("signature", b"\x89PNG\r\n\x1b\n" + plain[8:])
    stream = zlib.compress(filter_rows([pack_row([1, 2, 3] * 8, 8)] * 4, 3))
    short = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0))
    bad("too_few_rows", short + chunk(b"IDAT", stream) + chunk(b"IEND", b""))
    bad("bad_filter", short + chunk(b"IDAT", zlib.compress(bytes([7]) + bytes(24) + bytes(25 * 7))) +
        chunk(b"IEND", b""))
    bad("bad_depth", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 4, 2, 0, 0, 0)) +
        plain[at - 4:])
    bad("palette_missing", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 1, 8, 3, 0, 0, 0)) +
        chunk(b"IDAT", zlib.compress(b"\0\0\0")) + chunk(b"IEND", b""))
    bad("palette_index_out_of_range", png_file(2, 1, 8, 3, [[0, 5]], plte=[(1, 2, 3), (4, 5, 6)]))
    bad("trns_too_long", png_file(2, 1, 8, 3, [[0, 1]], plte=[(1, 2, 3), (4, 5, 6)], trns=b"\0\0\0"))
    bad("huge", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 65535, 65535, 8, 6, 0, 0, 0)) +
        chunk(b"IDAT", zlib.compress(bytes(65535 * 4 + 1) * 4)) + chunk(b"IEND", b""))
    bad("zlib_damaged", short + chunk(b"IDAT", b"\x78\x9c\xff\xff\xff\xff") + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
