#!/usr/bin/env python3
"""Independent reader of binary record files, written from the record layout alone.

Each record, little-endian: u16 id (always 55), u16 data length n, n data bytes, u16 sum of the
data bytes modulo 65536. Prints one line per whole, valid record: "<n> <hex data>". A record cut
short at the end of the file ends the listing with a line "cut"; anything else wrong is "bad".
"""
import struct
import sys

data = open(sys.argv[1], "rb").read()
pos = 0
while pos < len(data):
    if len(data) - pos < 4:
        print("cut")
        break
    rid, n = struct.unpack_from("<HH", data, pos)
    if rid != 55 or n > 4096:
        print("bad")
        break
    if len(data) - pos < 4 + n + 2:
        print("cut")
        break
    body = data[pos + 4:pos + 4 + n]
    (checksum,) = struct.unpack_from("<H", data, pos + 4 + n)
    if checksum != sum(body) % 65536:
        print("bad")
        break
    print(n, body.hex())
    pos += 4 + n + 2
