#!/usr/bin/env python3
"""Writes corpus/settings/inking.cab: a settings file in the host's cabinet
form with every key the plug-in reads, including a pen and a word list."""
import struct
import zlib
from pathlib import Path

def entry(key, value):
    k = key.encode()
    head = struct.pack("<H", len(k)) + k
    if isinstance(value, bool):
        return head + struct.pack("<BB", 1, value)
    if isinstance(value, int):
        return head + struct.pack("<Bi", 2, value)
    if isinstance(value, float):
        return head + struct.pack("<Bd", 3, value)
    if isinstance(value, str):
        units = value.encode("utf-16-le")
        return head + struct.pack("<BI", 4, len(units) // 2) + units
    return head + struct.pack("<B", 5) + cabinet(value)

def cabinet(d):
    return struct.pack("<I", len(d)) + b"".join(entry(k, d[k]) for k in sorted(d))

pen = {"PenName": 1, "Color": 0x0000FF, "IsHighlighter": False, "IsEraser": False,
       "Width": 3, "Transparency": 0.5, "Mode": 2}
inking = {"UseHighlightAnnots": True, "DeleteInk": False, "UseFixedSizeFont": True, "FontSize": 14,
          "FontName": 1, "TextGrouping": 2, "TextCase": 3, "Factoid": "DEFAULT", "UseInkPooling": True,
          "SaveLinesAsPath": False, "WordList": {"NumItems": 2, "0": "alpha", "1": "beta"}, "Pen0": pen}
body = struct.pack("<H", 1) + cabinet({"Inking": inking})
data = b"SCRBCAB\n" + body + struct.pack("<I", zlib.crc32(body))
Path(__file__).with_name("corpus").joinpath("settings", "inking.cab").write_bytes(data)
