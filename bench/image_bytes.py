#!/usr/bin/env python3
"""Prints, for each WebP or JPEG file given, its bytes less its metadata:
the EXIF, XMP and ICC chunks of a WebP (and the VP8X chunk that only
announces them), the APP1, APP2 and APP13 segments of a JPEG. So encoders
that keep different metadata are weighed on their pictures alone.
  image_bytes.py FILE...
"""
import struct
import sys


def webp_bytes(data):
    size, at = len(data), 12
    while at + 8 <= len(data):
        kind, length = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        whole = 8 + length + (length & 1)
        if kind in (b"EXIF", b"XMP ", b"ICCP", b"VP8X"):
            size -= whole
        at += whole
    return size


def jpeg_bytes(data):
    size, at = len(data), 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        if marker == 0xDA:  # the scan: pixels from here on
            break
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xE1, 0xE2, 0xED):
            size -= 2 + length
        at += 2 + length
    return size


for path in sys.argv[1:]:
    with open(path, "rb") as f:
        data = f.read()
    print(webp_bytes(data) if data[:4] == b"RIFF" else jpeg_bytes(data), path)
