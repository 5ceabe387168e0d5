#!/usr/bin/python3
"""Writes the codec test fixtures and, beside each, the pixels a correct
decoder gives (one r.g.b.t tuple per pixel, t = transparency, 0 opaque).

PNG, BMP and GIF files come from small writers here (every PNG colour type
and depth, filters, Adam7; BMP depths and RLE; GIF frames and LZW) and from
Pillow; JPEG files from cjpeg.  Where Pillow can read a file, its pixels are
checked against the expected ones before anything is written, so the
expectations do not rest on the writers alone.  Run again after changing
it: /usr/bin/python3 make-fixtures.py (needs python3-pil and cjpeg)."""
import io, os, struct, subprocess, sys, zlib, random
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "codecs")
os.makedirs(OUT, exist_ok=True)
rnd = random.Random(7)
listing = []

def emit(name, data, pixels):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    listing.append((name, pixels))

def tup(r, g, b, t):
    return "%d.%d.%d.%d" % (r, g, b, t)

# ---- PNG -------------------------------------------------------------------
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)

def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)

def filter_rows(rows, bpp):
    out = b""
    prev = bytes(len(rows[0])) if rows else b""
    for i, row in enumerate(rows):
        ft = i % 5
        f = bytearray()
        for x in range(len(row)):
            a = row[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][ft]
            f.append((row[x] - pred) & 255)
        out += bytes([ft]) + bytes(f)
        prev = row
    return out

def pack_samples(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, n = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        n += depth
        if n == 8:
            out.append(acc); acc = n = 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)

def png(w, h, ctype, depth, samples, interlace=False, extra=b""):
    """samples[y][x] is a tuple of channel samples."""
    ch = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    bpp = max(1, ch * depth // 8)
    def raw(xs, ys):
        rows = [pack_samples([s for x in xs for s in samples[y][x]], depth) for y in ys]
        return filter_rows(rows, bpp) if rows and rows[0] else b""
    if not interlace:
        data = raw(range(w), range(h))
    else:
        data = b""
        for x0, dx, y0, dy in [(0, 8, 0, 8), (4, 8, 0, 8), (0, 4, 4, 8), (2, 4, 0, 4), (0, 2, 2, 4), (1, 2, 0, 2), (0, 1, 1, 2)]:
            xs, ys = list(range(x0, w, dx)), list(range(y0, h, dy))
            if xs and ys:
                data += raw(xs, ys)
    ihdr = struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, 1 if interlace else 0)
    z = zlib.compress(data, 9)
    # The stream split over several IDAT chunks, with an ancillary chunk before.
    idats = b"".join(chunk(b"IDAT", z[i:i + 7]) for i in range(0, len(z), 7))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"gAMA", b"\0\0\xb1\x8f") + extra + idats + chunk(b"IEND", b"")

def grey_level(v, d):
    return v if d == 8 else (v >> 8 if d == 16 else v * (255 // ((1 << d) - 1)))

def alpha_t(a, d):
    A = a if d == 16 else a * 257
    if A == 65535: return 0
    if A == 0: return None
    return 255 - (A >> 8)

def expect_png(w, h, ctype, depth, samples, palette=None, opac=None, key=None):
    px = []
    for y in range(h):
        for x in range(w):
            s = samples[y][x]
            if ctype == 0:
                if key is not None and s[0] == key: px.append(tup(0, 0, 0, 255)); continue
                g = grey_level(s[0], depth); px.append(tup(g, g, g, 0))
            elif ctype == 2:
                if key is not None and tuple(s) == key: px.append(tup(0, 0, 0, 255)); continue
                r, g, b = [v >> 8 if depth == 16 else v for v in s]; px.append(tup(r, g, b, 0))
            elif ctype == 3:
                r, g, b = palette[s[0]]
                t = alpha_t(opac[s[0]] if opac and s[0] < len(opac) else 255, 8)
                px.append(tup(0, 0, 0, 255) if t is None else tup(r, g, b, t))
            elif ctype in (4, 6):
                c = s[:-1] if ctype == 6 else (s[0], s[0], s[0])
                r, g, b = [v >> 8 if depth == 16 else v for v in c]
                t = alpha_t(s[-1], depth)
                px.append(tup(0, 0, 0, 255) if t is None else tup(r, g, b, t))
    return px

def pillow_rgba(data):
    im = Image.open(io.BytesIO(data))
    im.load()
    return im

def rand_samples(w, h, ch, depth, maxv=None):
    m = (1 << depth) - 1 if maxv is None else maxv
    return [[tuple(rnd.randint(0, m) for _ in range(ch)) for x in range(w)] for y in range(h)]

def check_8bit(name, data, exp):
    im = pillow_rgba(data).convert("RGBA")
    got = []
    for (r, g, b, a) in im.getdata():
        got.append(tup(0, 0, 0, 255) if a == 0 else tup(r, g, b, 255 - a))
    assert got == exp, (name, got[:4], exp[:4])

for interlace in (False, True):
    w, h = (11, 9) if interlace else (7, 3)
    sfx = "-i" if interlace else ""
    for ctype, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)), (6, (8, 16))):
        for d in depths:
            name = "png-c%d-d%d%s.png" % (ctype, d, sfx)
            ch = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
            extra, palette, opac, key = b"", None, None, None
            if ctype == 3:
                n = min(1 << d, 6)
                palette = [(rnd.randint(0, 255), rnd.randint(0, 255), rnd.randint(0, 255)) for _ in range(n)]
                opac = [0, 128, 255][: min(3, n)]
                extra = chunk(b"PLTE", bytes(v for c in palette for v in c)) + chunk(b"tRNS", bytes(opac))
                samples = rand_samples(w, h, 1, d, n - 1)
            else:
                samples = rand_samples(w, h, ch, d)
                if ctype == 6 or ctype == 4:
                    samples[0][0] = samples[0][0][:-1] + ((1 << d) - 1,)
                    samples[0][1] = samples[0][1][:-1] + (0,)
                    if d == 16: samples[0][2] = samples[0][2][:-1] + (1,)
            if ctype == 0 and d <= 8:
                key = samples[1][1][0]
                extra = chunk(b"tRNS", struct.pack(">H", key))
            if ctype == 2 and d == 8:
                key = samples[1][1]
                extra = chunk(b"tRNS", struct.pack(">HHH", *key))
            data = png(w, h, ctype, d, samples, interlace, extra)
            exp = expect_png(w, h, ctype, d, samples, palette, opac, key)
            if d == 8 or (ctype == 3):
                check_8bit(name, data, exp)
            else:
                im = pillow_rgba(data)
                assert im.size == (w, h), name
            emit(name, data, exp)

# A Pillow-written RGBA file (its own deflate settings and filters).
im = Image.new("RGBA", (5, 4))
im.putdata([(x * 50, y * 60, (x + y) * 20, 255 if x != 2 else 100) for y in range(4) for x in range(5)])
b = io.BytesIO(); im.save(b, "PNG"); data = b.getvalue()
emit("png-pillow-rgba.png", data, [tup(r, g, b, 255 - a) for (r, g, b, a) in im.getdata()])

# ---- BMP -------------------------------------------------------------------
def bmp_file(w, h, bits, palette, body, comp=0, os2=False):
    if os2:
        info = struct.pack("<IHHHH", 12, w, h, 1, bits)
        pal = b"".join(bytes((c[2], c[1], c[0])) for c in palette)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, comp, len(body), 0, 0, len(palette), 0)
        pal = b"".join(bytes((c[2], c[1], c[0], 0)) for c in palette)
    off = 14 + len(info) + len(pal)
    return struct.pack("<2sIHHI", b"BM", off + len(body), 0, 0, off) + info + pal + body

def bmp_rows(w, h, bits, idx):
    body = b""
    for y in reversed(range(h)):
        row = pack_samples(idx[y], bits) if bits < 24 else bytes(v for x in range(w) for v in idx[y][x])
        body += row + bytes((-len(row)) % 4)
    return body

w, h = 5, 3
for bits in (1, 4, 8, 24):
    if bits < 24:
        palette = [(rnd.randint(0, 255), rnd.randint(0, 255), rnd.randint(0, 255)) for _ in range(1 << bits)]
        idx = [[rnd.randint(0, (1 << bits) - 1) for x in range(w)] for y in range(h)]
        exp = [tup(*palette[idx[y][x]], 0) for y in range(h) for x in range(w)]
        bgr = idx
    else:
        palette = []
        cols = [[(rnd.randint(0, 255), rnd.randint(0, 255), rnd.randint(0, 255)) for x in range(w)] for y in range(h)]
        bgr = [[(c[2], c[1], c[0]) for c in row] for row in cols]
        exp = [tup(*cols[y][x], 0) for y in range(h) for x in range(w)]
    for os2 in (False, True):
        data = bmp_file(w, h, bits, palette, bmp_rows(w, h, bits, bgr), os2=os2)
        got = [tup(r, g, b, 0) for (r, g, b) in pillow_rgba(data).convert("RGB").getdata()]
        assert got == exp, ("bmp", bits, os2)
        emit("bmp-%d%s.bmp" % (bits, "-os2" if os2 else ""), data, exp)

# Pillow's own 24-bit and 8-bit files.
im = Image.new("RGB", (3, 2)); im.putdata([(1, 2, 3), (40, 50, 60), (255, 0, 9), (7, 8, 9), (0, 0, 0), (200, 100, 50)])
for mode in ("RGB", "P"):
    b = io.BytesIO(); im.convert(mode).save(b, "BMP")
    emit("bmp-pillow-%s.bmp" % mode.lower(), b.getvalue(), [tup(*p, 0) for p in im.convert(mode).convert("RGB").getdata()])

# RLE8 and RLE4: runs, absolute runs (padded), an early end of row, end of bitmap.
palette = [(10, 20, 30), (40, 50, 60), (70, 80, 90), (100, 110, 120)]
B, G0 = [tup(*palette[i], 0) for i in range(4)], tup(0, 0, 0, 0)
# Rows bottom-up: row 2 (last) = 3x1 then 0 0; row 1 = absolute [2,3,0] padded; row 0 first: end of bitmap
rle8 = bytes([3, 1, 0, 0, 0, 3, 2, 3, 0, 0, 0, 0, 0, 1])
exp = [G0] * 4 + [B[2], B[3], B[0], G0] + [B[1], B[1], B[1], G0]
emit("bmp-rle8.bmp", bmp_file(4, 3, 8, palette, rle8, comp=1), exp)
rle4 = bytes([4, 0x12, 0, 0, 0, 3, 0x30, 0x20, 0, 0, 0, 1])
exp = [G0] * 4 + [B[3], B[0], B[2], G0] + [B[1], B[2], B[1], B[2]]
emit("bmp-rle4.bmp", bmp_file(4, 3, 4, palette, rle4, comp=2), exp)

# ---- GIF -------------------------------------------------------------------
def lzw(indexes, s, clear_when_full=True):
    """A real LZW encoder (table growth to 12 bits, clear when full)."""
    clear, end = 1 << s, (1 << s) + 1
    table = {bytes([i]): i for i in range(clear)}
    nxt, width = end + 1, s + 1
    codes = [(clear, width)]
    cur = b""
    for v in indexes:
        c = cur + bytes([v])
        if c in table:
            cur = c; continue
        codes.append((table[cur], width))
        if nxt < 4096:
            table[c] = nxt; nxt += 1
            if nxt - 1 == (1 << width) and width < 12:
                width += 1
        elif clear_when_full:
            codes.append((clear, width))
            table = {bytes([i]): i for i in range(clear)}; nxt, width = end + 1, s + 1
        cur = bytes([v])
    codes.append((table[cur], width))
    codes.append((end, width))
    acc = n = 0; out = bytearray()
    for code, wd in codes:
        acc |= code << n; n += wd
        while n >= 8:
            out.append(acc & 255); acc >>= 8; n -= 8
    if n: out.append(acc)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return bytes([s]) + blocks + b"\0"

def gif(w, h, gtable, frames, version=b"GIF89a", code_size=None, clear_when_full=True):
    """frames: (indexes row-major, local table or None, interlaced, transparent index or None)"""
    gbits = (len(gtable).bit_length() - 2) if gtable else 0
    out = version + struct.pack("<HHBBB", w, h, (0x80 | gbits) if gtable else 0, 0, 0)
    if gtable: out += bytes(v for c in gtable for v in c)
    for idx, local, inter, trans in frames:
        if trans is not None:
            out += b"\x21\xF9\x04\x01\0\0" + bytes([trans]) + b"\0"
        flags = (0x40 if inter else 0)
        if local: flags |= 0x80 | (len(local).bit_length() - 2)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, flags)
        if local: out += bytes(v for c in local for v in c)
        stored = idx
        if inter:
            order = [y for s0, st in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(s0, h, st)]
            stored = [idx[y * w + x] for y in order for x in range(w)]
        out += lzw(stored, code_size or max(2, (len(local or gtable) - 1).bit_length()), clear_when_full)
    return out + b"\x3B"

g4 = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 0, 0)]
w, h = 6, 8
idx1 = [rnd.randint(0, 3) for _ in range(w * h)]
idx2 = [rnd.randint(0, 3) for _ in range(w * h)]
def gexp(idx, table, trans=None):
    key = table[trans] if trans is not None else None
    return [tup(*table[i], 255 if table[i] == key else 0) for i in idx]
data = gif(w, h, g4, [(idx1, None, False, None)])
assert [tup(*p, 0) for p in pillow_rgba(data).convert("RGB").getdata()] == gexp(idx1, g4)
emit("gif-one.gif", data, gexp(idx1, g4))
data = gif(w, h, g4, [(idx1, None, True, None)])
assert [tup(*p, 0) for p in pillow_rgba(data).convert("RGB").getdata()] == gexp(idx1, g4)
emit("gif-interlaced.gif", data, gexp(idx1, g4))
# Two frames; the transparent index 0 also keys entry 3 (same colour); the
# second frame has a local table and the key stays in force.
local = [(9, 9, 9), (255, 0, 0), (1, 2, 3), (4, 5, 6)]
data = gif(w, h, g4, [(idx1, None, False, 0), (idx2, local, False, None)])
emit("gif-two.gif", data, gexp(idx1, g4, 0) + ["|"] + gexp(idx2, local, 0))
# A long picture that fills the code table (clear codes and 12-bit codes).
w2, h2 = 80, 64
idx3 = [rnd.randint(0, 255) for _ in range(w2 * h2)]
g256 = [(i, 255 - i, (i * 7) & 255) for i in range(256)]
data = gif(w2, h2, g256, [(idx3, None, False, None)])
assert [tup(*p, 0) for p in pillow_rgba(data).convert("RGB").getdata()] == gexp(idx3, g256)
emit("gif-big.gif", data, gexp(idx3, g256))
# Pillow's own GIF.
im = Image.new("P", (9, 7)); im.putpalette([v for i in range(16) for v in (i * 16, 255 - i * 16, i)])
im.putdata([(x * y) % 16 for y in range(7) for x in range(9)])
b = io.BytesIO(); im.save(b, "GIF"); data = b.getvalue()
emit("gif-pillow.gif", data, [tup(*p, 0) for p in im.convert("RGB").getdata()])

# ---- JPEG ------------------------------------------------------------------
def cjpeg(ppm, *args):
    return subprocess.run(["cjpeg", *args], input=ppm, capture_output=True, check=True).stdout

def jexp(data):
    im = pillow_rgba(data)
    return [tup(*(p if isinstance(p, tuple) else (p, p, p)), 0) for p in im.getdata()]

im = Image.new("RGB", (9, 7))
im.putdata([(x * 28, y * 36, (x * y * 5) & 255) for y in range(7) for x in range(9)])
b = io.BytesIO(); im.save(b, "PPM"); ppm = b.getvalue()
for name, args in (("jpeg-baseline.jpg", ()), ("jpeg-progressive.jpg", ("-progressive",)), ("jpeg-grey.jpg", ("-grayscale",))):
    data = cjpeg(ppm, *args)
    emit(name, data, jexp(data))
data = cjpeg(b"P6\n1 1\n255\n\x10\x80\xF0")
emit("jpeg-1x1.jpg", data, jexp(data))

# ---- faults that were mended, and corrupt files ------------------------------
ERR = ["516"]   # bad-image
# A colour table smaller than the codes index: those pixels are black.
g2 = [(10, 20, 30), (40, 50, 60)]
idx = [0, 1, 2, 3, 1, 0]
emit("gif-small-table.gif", gif(3, 2, g2, [(idx, None, False, None)], code_size=2),
     [tup(*g2[i], 0) if i < 2 else tup(0, 0, 0, 0) for i in idx])
# A table that fills without a clear code: decoding goes on with the full table.
data = gif(w2, h2, g256, [(idx3, None, False, None)], clear_when_full=False)
assert [tup(*p, 0) for p in pillow_rgba(data).convert("RGB").getdata()] == gexp(idx3, g256)
emit("gif-full-table.gif", data, gexp(idx3, g256))
one = gif(6, 8, g4, [(idx1, None, False, None)])
lzw_at = 13 + 12 + 10   # header, table, descriptor
assert one[lzw_at - 10] == 0x2C
for n, v in (("0", 0), ("12", 12), ("255", 255)):
    emit("bad-gif-code-size-%s.gif" % n, one[:lzw_at] + bytes([v]) + one[lzw_at + 1:], ERR)
emit("bad-gif-sub-block.gif", one[:lzw_at + 5], ERR)
emit("bad-gif-huge.gif", one[:lzw_at - 10 + 5] + b"\xff\xff\xff\xff" + one[lzw_at - 10 + 9:], ERR)
emit("bad-gif-no-image.gif", one[:lzw_at - 10] + b"\x3B", ERR)

small = png(2, 1, 3, 2, [[(0,), (3,)]], extra=chunk(b"PLTE", bytes([1, 2, 3, 4, 5, 6])))
emit("png-palette-short.png", small, [tup(1, 2, 3, 0), tup(0, 0, 0, 0)])
grey = png(2, 1, 0, 8, [[(1,), (2,)]])
at = grey.index(b"IDAT") - 4
emit("bad-png-trns-grey.png", grey[:at] + chunk(b"tRNS", b"\x01") + grey[at:], ERR)
rgb = png(2, 1, 2, 8, [[(1, 2, 3), (4, 5, 6)]])
at = rgb.index(b"IDAT") - 4
emit("bad-png-trns-rgb.png", rgb[:at] + chunk(b"tRNS", b"\0\1\0\2") + rgb[at:], ERR)
pal = png(2, 1, 3, 8, [[(0,), (1,)]], extra=chunk(b"PLTE", bytes(6)) + chunk(b"tRNS", bytes(300)))
emit("bad-png-trns-palette.png", pal, ERR)
emit("bad-png-no-plte.png", png(2, 1, 3, 8, [[(0,), (1,)]]), ERR)
def ihdr_patch(data, w, h):
    body = struct.pack(">II", w, h) + data[24:29]
    return data[:8] + chunk(b"IHDR", body) + data[33:]
emit("bad-png-huge.png", ihdr_patch(grey, 70000, 70000), ERR)
emit("bad-png-wide.png", ihdr_patch(grey, 0xFFFFFFFF, 1), ERR)
big = png(64, 64, 6, 8, rand_samples(64, 64, 4, 8))
idat = big.index(b"IDAT") - 4
n = struct.unpack(">I", big[idat:idat + 4])[0]
emit("bad-png-truncated.png", big[:8 + 25] + chunk(b"IDAT", zlib.compress(bytes(rnd.randint(0, 255) for _ in range(64 * 257)))[:2000]) + chunk(b"IEND", b""), ERR)
emit("bad-png-critical.png", grey[:33] + chunk(b"ABCD", b"") + grey[33:], ERR)
emit("bad-png-iend-first.png", grey[:33] + chunk(b"IEND", b"") + grey[33:], ERR)
emit("bad-png-depth.png", grey[:8] + chunk(b"IHDR", grey[16:24] + bytes([4, 2, 0, 0, 0])) + grey[33:], ERR)

# A row with filter type 7 is taken as it stands.
raw = bytes([0, 10, 20, 7, 30, 40])
data = grey[:33] + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
data = ihdr_patch(data, 2, 2)
emit("png-filter-7.png", data, [tup(10, 10, 10, 0), tup(20, 20, 20, 0), tup(30, 30, 30, 0), tup(40, 40, 40, 0)])
emit("bad-png-ihdr-length.png", grey[:8] + chunk(b"IHDR", grey[16:29] + b"\0") + grey[33:], ERR)
emit("bad-bmp-rle-delta.bmp", bmp_file(4, 3, 8, palette, bytes([0, 2, 1, 1, 0, 1]), comp=1), ERR)
emit("bad-bmp-index.bmp", bmp_file(4, 1, 8, palette[:2], bytes([0, 1, 5, 1]), comp=0), ERR)
emit("bad-bmp-short.bmp", bmp_file(4, 3, 24, [], bytes(10)), ERR)
emit("bad-bmp-huge.bmp", bmp_file(100000, 100000, 24, [], bytes(12)), ERR)
emit("bad-bmp-depth.bmp", bmp_file(1, 1, 32, [], bytes(4)), ERR)
emit("bad-bmp-rle-overrun.bmp", bmp_file(4, 3, 8, palette, bytes([0, 5, 1, 1]), comp=1), ERR)

jpg = open(os.path.join(OUT, "jpeg-baseline.jpg"), "rb").read()
sof = jpg.index(b"\xff\xc0")
emit("bad-jpeg-huge.jpg", jpg[:sof + 5] + struct.pack(">HH", 65500, 65500) + jpg[sof + 9:], ERR)
emit("bad-jpeg-garbage.jpg", b"\xff\xd8\xff" + bytes(range(200)), ERR)
# Cut short after the header: the full size, no error.
cut = jpg[:jpg.index(b"\xff\xda") + 20]
emit("jpeg-truncated.jpg", cut, ["size", "9x7"])

with open(os.path.join(OUT, "expected.txt"), "w") as f:
    for name, px in listing:
        f.write(name + " " + " ".join(px) + "\n")
