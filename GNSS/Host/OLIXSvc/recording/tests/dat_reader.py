#!/usr/bin/env python3
"""Reads a ".dat" file record by record, written from the record tables alone (no code of the
service): every body is decoded field by field and must end exactly where its record's length
says, and the chain of lengths must end exactly at the end of the file.

Prints one line per record, "<offset> <type>/<subtype> <length> name=value ...", then
"end <size>" or "partial <offset>" (or "damaged <offset>: <reason>"). Exit status 0 only for a
whole, well-formed file."""
import struct
import sys

LONG_TYPES = {12, 17, 27, 29, 102}


class Body:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        size = struct.calcsize("<" + fmt)
        if self.pos + size > len(self.data):
            raise ValueError("body ends inside a field at body offset %d" % self.pos)
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += size
        return values if len(values) > 1 else values[0]

    def raw(self, count):
        if self.pos + count > len(self.data):
            raise ValueError("body ends inside a block at body offset %d" % self.pos)
        block = self.data[self.pos:self.pos + count]
        self.pos += count
        return block

    def rest(self):
        return self.raw(len(self.data) - self.pos)


def text(block):
    return block.split(b"\0")[0].decode("latin-1")


def fixed(layout):
    """A body of plain fields: (name, struct format) pairs in body order."""
    def read(b, subtype):
        return {name: b.take(fmt) for name, fmt in layout}
    return read


def read_5_1(b, subtype):
    f = {"a": b.take("h"), "b": text(b.raw(5)), "c": b.take("B")}
    b.take("4h")
    f["week"] = b.take("h")
    b.take("4h")
    f["mask"] = b.take("B")
    f["f"] = b.take("B")
    b.raw(6)
    f["tail"] = b.take("B")
    if f["tail"]:
        b.take("B")
        f["j"] = text(b.raw(4))
        b.take("d3IB")
    return f


def read_5_2(b, subtype):
    f = dict(zip(["a", "version", "build", "month", "day", "year"], b.take("6h")))
    f["b"] = text(b.raw(12))
    f["c"] = text(b.raw(12))
    f["product"], f["d"], f["e"], f["f"], f["tail"] = b.take("5B")
    b.raw(19)  # the tail is always there, whatever its flag says
    return f


def read_5_7(b, subtype):
    a, bb, n = b.take("hdh")
    entries = [b.take("2B") for _ in range(max(n, 0))]
    return {"n": n, "entries": entries}


def read_11(b, subtype):
    lat, lon, h, _a, _b, pdop, _lr, _et, up = b.take("9d")
    tow, flags, n = b.take("IBB")
    return {"lat": lat, "pdop": pdop, "tow": tow, "flags": hex(flags), "n": n,
            "first": list(b.raw(n)), "second": list(b.raw(n))}


def read_17(b, subtype):
    time_ms, clock, n = b.take("ddB")
    sats = []
    for _ in range(n):
        sat, obs, second = b.take("3B")
        b.take("B")
        elev, azim = b.take("hh")
        cn0, rng, _phase, doppler, _b = b.take("5d")
        entry = [sat, hex(obs), elev, azim, cn0]
        if obs & 1:
            cn0_2, _phase2, diff = b.take("3d")
            entry += [cn0_2, diff]
            if second & 0x20:
                b.take("d")
        sats.append(entry)
    return {"time": time_ms, "n": n, "sats": sats}


def read_text_after(layout, zero_ended=False):
    def read(b, subtype):
        f = {name: b.take(fmt) for name, fmt in layout}
        block = b.rest()
        if zero_ended:
            if not block.endswith(b"\0"):
                raise ValueError("text without its terminating zero")
            block = block[:-1]
        f["text"] = block.decode("latin-1")
        return f
    return read


def read_21(b, subtype):
    sat, _a, bb, c, _d, e = b.take("BBhhBB")
    fgh = b.take("3i")
    values = b.take("19d")
    flags = b.take("I")
    b.raw(10)
    return {"sat": sat, "b": bb, "e": e, "f": fgh[0], "first": values[0], "last": values[18], "flags": hex(flags)}


def read_26(with_f):
    def read(b, subtype):
        f = dict(zip("abcde", b.take("IHBBI")))
        if with_f:
            f["f"] = b.take("B")
        n = b.take("B")
        f["data"] = list(b.raw(n))
        return f
    return read


def read_27(b, subtype):
    fixed_length, week, tow, clock, n, flags = b.take("BHdfBB")
    f = {"week": week, "tow": tow, "n": n, "flags": hex(flags)}
    expected = 17 + (4 if flags & 2 else 0) + (1 if flags & 0x10 else 0) + (1 if flags & 0x80 else 0)
    if fixed_length != expected:
        raise ValueError("fixed part %d, flags say %d" % (fixed_length, expected))
    if flags & 0x80:
        b.take("B")
    if flags & 2:
        f["clock2"] = b.take("f")
    if flags & 0x10:
        f["fix"] = b.take("B")
    if flags & 0x20:
        length, system, m = b.take("3B")
        if length != 3 + 9 * m:
            raise ValueError("clock block length %d for %d clocks" % (length, m))
        f["clocks"] = [b.take("Bd") for _ in range(m)]
    sats = []
    for _ in range(n):
        length, number, system, channel, s, elev, azim, sflags = b.take("BBBbBHHB")
        if length != (11 if sflags & 0x80 else 10):
            raise ValueError("satellite header length %d" % length)
        if sflags & 0x80:
            b.take("B")
        signals = []
        for _ in range(s):
            glen, band, kind, strength, rng, phase, doppler, counter, gflags = b.take("BBBHddfBB")
            ext = []
            if gflags & 0x80:
                ext.append(b.take("B"))
                while ext[-1] & 0x80:
                    ext.append(b.take("B"))
            if glen != 27 + len(ext):
                raise ValueError("signal block length %d with %d extension bytes" % (glen, len(ext)))
            signals.append([band, kind, strength, hex(gflags)] + [hex(x) for x in ext])
        sats.append([number, system & 0x3F, system >> 6, channel, elev, azim, hex(sflags), signals])
    f["sats"] = sats
    return f


def read_28(b, subtype):
    version = b.take("B")
    if version == 2:
        slot, v1, v2, v3, tindex, v4, status_or, v5 = b.take("BHIHBBBI")
        status = b.take("6B")
        values = b.take("14d")
        return {"version": 2, "slot": slot, "time_index": tindex, "status_or": status_or, "last": values[13]}
    if version == 4:
        b.take("BBHIHI")
        values = b.take("15d")
        g = b.take("BHI")
        more = b.take("4d")
        j, k, l = b.take("BdB")
        return {"version": 4, "values14": values[14], "g": g[0], "more3": more[3], "k": k, "l": l}
    raise ValueError("navigation version %d" % version)


def read_29(b, subtype):
    head, week, tow, state, n, used, _r, flags, dim, fix_type, code_b, tag = b.take("BHIBBBBBBBBB")
    lat, lon, h, vn, ve, vu = b.take("6d")
    clock, drift = b.take("ff")
    pdop = b.take("4f")[0]
    values = b.take("5f")
    f = {"week": week, "tow": tow, "n": n, "used": used, "fix_type": fix_type, "lat": lat, "up": vu, "pdop": pdop}
    if 3 <= fix_type <= 6:
        ptag, _pb, pvalue, pflags = b.take("BBIB")
        f["precise"] = hex(pvalue)
        if pflags & 1:
            b.take("H")
        if pflags & 2:
            b.take("3I")
        if pflags & 4:
            b.take("I")
    if flags & 2:
        f["correction"] = b.take("BIIB")
    length = b.take("B")
    if length != 1 + 3 * n:
        raise ValueError("satellite list length %d for %d satellites" % (length, n))
    f["sats"] = [b.take("3B") for _ in range(n)]
    return f


def read_34(b, subtype):
    version = b.take("B")
    if version not in (1, 2):
        return {"version": version}
    week, n = b.take("HB")
    entries = [b.take("dffffB" if version == 2 else "dI") for _ in range(n)]
    return {"version": version, "week": week, "entries": entries}


def read_40(b, subtype):
    a, bb, n = b.take("HIB")
    return {"n": n, "entries": [b.take("Bd") for _ in range(n)]}


def read_98(b, subtype):
    fmt, v1, v2 = b.take("BHI")
    return {"format": fmt, "value1": v1, "value2": v2, "data": b.rest().hex()}


def read_102(b, subtype):
    v1, v2, n = b.take("ddB")
    return {"n": n, "entries": [b.take("BB4d") for _ in range(n)]}


ANY = None
BODIES = {
    (0, ANY): fixed([("a", "h"), ("b", "h"), ("c", "h"), ("d", "h"), ("e", "8d"), ("f", "6B")]),
    (5, 0): fixed([("a", "h"), ("b", "5s"), ("c", "B"), ("d", "4d"), ("e", "3B"), ("f", "51s")]),
    (5, 1): read_5_1,
    (5, 2): read_5_2,
    (5, 3): fixed([("a", "h"), ("b", "12d"), ("c", "I"), ("d", "I")]),
    (5, 4): fixed([("a", "h"), ("b", "4B"), ("c", "4I")]),
    (5, 5): fixed([("a", "h"), ("b", "B"), ("c", "B"), ("d", "6I")]),
    (5, 6): fixed([("a", "h"), ("b", "h"), ("c", "4I")]),
    (5, 7): read_5_7,
    (11, ANY): read_11,
    (12, ANY): fixed([("a", "B"), ("b", "B"), ("c", "h"), ("d", "h"), ("e", "B"), ("f", "B"), ("g", "H"),
                      ("h", "4B"), ("j", "h"), ("k", "d"), ("l", "8s"), ("m", "I"), ("n", "I"), ("p", "16s"),
                      ("q", "d")]),
    (15, ANY): fixed([("iono", "8d"), ("utc", "3d"), ("leap", "d"), ("future_leap", "d"), ("gps_seconds", "d"),
                      ("utc_week", "B"), ("leap_week", "B"), ("leap_day", "B"), ("c", "5s")]),
    (17, ANY): read_17,
    (19, 0): fixed([("a", "H"), ("b", "d")]),
    (19, 5): fixed([("a", "H"), ("b", "d")]),
    (19, 1): fixed([("a", "d"), ("b", "h")]),
    (19, 3): read_text_after([("a", "H")]),
    (19, 7): fixed([("a", "B"), ("b", "H"), ("c", "d")]),
    (19, 8): read_text_after([("a", "B"), ("b", "H")]),
    (20, 0): fixed([("a", "d"), ("b", "4h"), ("c", "I")]),
    (20, 1): read_text_after([("a", "d")], zero_ended=True),
    (21, ANY): read_21,
    (25, ANY): fixed([("a", "I"), ("b", "H"), ("c", "B"), ("d", "28s")]),
    (26, 0): read_26(False),
    (26, 1): read_26(True),
    (27, ANY): read_27,
    (28, ANY): read_28,
    (29, ANY): read_29,
    (30, ANY): fixed([("groups", "B"), ("g1", "BII"), ("g2_length", "B"), ("angle", "B"), ("s1", "B"),
                      ("s2", "B"), ("g3", "BII")]),
    (34, ANY): read_34,
    (40, ANY): read_40,
    (98, ANY): read_98,
    (101, ANY): fixed([("values", "5d"), ("bytes", "2B")]),
    (102, ANY): read_102,
}


def show(value):
    if isinstance(value, bytes):
        return value.rstrip(b"\0").decode("latin-1")
    if isinstance(value, float):
        return repr(value)
    return str(value).replace(" ", "")


def main(path):
    data = open(path, "rb").read()
    pos = 0
    while pos < len(data):
        if len(data) - pos < 4:
            print("partial %d" % pos)
            return 1
        marker, b1, b2, kind = data[pos:pos + 4]
        if marker != 0x74:
            print("damaged %d: marker %#x" % (pos, marker))
            return 1
        if kind in LONG_TYPES:
            length, subtype, label = b1 | b2 << 8, None, "%d" % kind
        else:
            length, subtype, label = b1, b2, "%d/%d" % (kind, b2)
        if length < 4:
            print("damaged %d: length %d" % (pos, length))
            return 1
        if pos + length > len(data):
            print("partial %d" % pos)
            return 1
        reader = BODIES.get((kind, subtype)) or BODIES.get((kind, ANY))
        if reader is None:
            print("damaged %d: type %s outside the table" % (pos, label))
            return 1
        body = Body(data[pos + 4:pos + length])
        try:
            fields = reader(body, subtype)
        except (ValueError, struct.error) as error:
            print("damaged %d: %s: %s" % (pos, label, error))
            return 1
        if body.pos != len(body.data):
            print("damaged %d: %s: %d body bytes left over" % (pos, label, len(body.data) - body.pos))
            return 1
        print("%d %s %d %s" % (pos, label, length, " ".join("%s=%s" % (k, show(v)) for k, v in fields.items())))
        pos += length
    print("end %d" % pos)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
