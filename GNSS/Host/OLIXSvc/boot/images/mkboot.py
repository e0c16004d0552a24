#!/usr/bin/env python3
"""Builds the module's boot scripts and images from their small source files.

  mkboot.py image SOURCE OUTPUT   an image with the firmware image header
  mkboot.py ais SOURCE OUTPUT     an AIS script (UART boot, 8-bit words)

An image source holds "key value" lines: identifier, version (major.minor.build), load, start,
date1, date2, date3, value, size (bytes of the whole image), header-offset, text (repeated to fill
the bytes after the header). An AIS source holds one command a line:
  enable-crc | disable-crc
  section ADDRESS FILE     the file's bytes (a path relative to OUTPUT's folder) loaded at ADDRESS
  check-crc                the CRC-32 of the sections since the last check; a failed check goes back
                           to the first of them
  jump-close ADDRESS       ADDRESS may be "start-of FILE": the start address in FILE's header
Blank lines and "#" comments are ignored.
"""
import os
import struct
import sys
import zlib

MAGIC = 0x41504954
MARKER = 0xA9B8C7D6
OPCODES = {"section": 0x58535901, "check-crc": 0x58535902, "enable-crc": 0x58535903,
           "disable-crc": 0x58535904, "jump-close": 0x58535906}


def lines(path):
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.split("#", 1)[0].strip()
            if line:
                yield number, line.split(None, 1)


def number(text):
    return int(text, 0)


def build_image(source):
    fields = {"identifier": 0, "version": "0.0.0", "load": 0, "start": None, "date1": 0, "date2": 0,
              "date3": 0, "value": 0, "size": 256, "header-offset": 0, "text": "image"}
    for line, (key, *rest) in lines(source):
        if key not in fields or not rest:
            sys.exit(f"{source}:{line}: unknown or empty key {key}")
        fields[key] = rest[0] if key in ("version", "text") else number(rest[0])
    major, minor, build = (int(part) for part in fields["version"].split("."))
    size, offset = fields["size"], fields["header-offset"]
    if size % 4 or offset > 191 or offset + 64 > size:
        sys.exit(f"{source}: size must be whole words and start its header within the first 192 bytes")
    load = fields["load"]
    start = load if fields["start"] is None else fields["start"]
    header = struct.pack("<16I", MARKER, load + size - 4, fields["identifier"],
                         major << 24 | minor << 16 | build, load, start, fields["date1"], fields["date2"],
                         fields["date3"], fields["value"], 0, 0, 0, 0, 0, 0)
    text = fields["text"].encode()
    filler = (text * (size // len(text) + 1))[:size]
    return filler[:offset] + header + filler[offset + 64:]


def header_start(path):
    data = open(path, "rb").read()
    for offset in range(0, min(192, len(data) - 63)):
        if struct.unpack_from("<I", data, offset)[0] == MARKER:
            return struct.unpack_from("<I", data, offset + 20)[0]
    sys.exit(f"{path}: no image header")


def build_ais(source, folder):
    out = bytearray(struct.pack("<I", MAGIC))
    crc, checked_from = 0, None
    for line, (command, *rest) in lines(source):
        args = rest[0].split() if rest else []
        if command not in OPCODES:
            sys.exit(f"{source}:{line}: unknown command {command}")
        position = len(out)
        out += struct.pack("<I", OPCODES[command])
        if command == "section":
            data = open(os.path.join(folder, args[1]), "rb").read()
            out += struct.pack("<II", number(args[0]), len(data)) + data + bytes(-len(data) % 4)
            crc = zlib.crc32(data, crc)
            checked_from = position if checked_from is None else checked_from
        elif command == "check-crc":
            back = (checked_from if checked_from is not None else position) - (position + 12)
            out += struct.pack("<Ii", crc, back)
            crc, checked_from = 0, None
        elif command == "jump-close":
            address = header_start(os.path.join(folder, args[1])) if args[0] == "start-of" else number(args[0])
            out += struct.pack("<I", address)
    return bytes(out)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("image", "ais"):
        sys.exit(__doc__)
    kind, source, output = sys.argv[1:]
    data = build_image(source) if kind == "image" else build_ais(source, os.path.dirname(output))
    with open(output, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
