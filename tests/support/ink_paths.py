#!/usr/bin/python3
# Reads the Ink annotations of a saved PDF back through qpdf's JSON, one line
# each, for the eraser tests:
#   ink|PAGE|RECT|BBOX|PATHS
# RECT is the annotation's /Rect and BBOX its normal appearance's /BBox
# ("none" without one), as "x0 y0 x1 y1"; PATHS are its /InkList paths, each
# "x y x y ...", separated by ";" (nothing for an empty /InkList).
import json
import subprocess
import sys

data = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]],
                                 check=True, capture_output=True).stdout)
objects = data["qpdf"][1]


def resolve(value):
    while isinstance(value, str) and value.endswith(" R"):
        entry = objects["obj:" + value]
        value = entry["value"] if "value" in entry else entry["stream"]["dict"]
    return value


def numbers(array):
    return " ".join(f"{resolve(v):g}" for v in resolve(array))


pages = resolve(resolve(objects["trailer"]["value"]["/Root"])["/Pages"])


def leaves(node):
    node = resolve(node)
    if "/Kids" in node:
        for kid in resolve(node["/Kids"]):
            yield from leaves(kid)
    else:
        yield node


for number, page in enumerate(leaves(pages), start=1):
    for ref in resolve(page.get("/Annots", [])):
        annot = resolve(ref)
        if annot.get("/Subtype") != "/Ink":
            continue
        appearance = resolve(annot.get("/AP", {})).get("/N")
        bbox = numbers(resolve(appearance)["/BBox"]) if appearance is not None else "none"
        paths = ";".join(numbers(path) for path in resolve(annot.get("/InkList", [])))
        print(f"ink|{number}|{numbers(annot['/Rect'])}|{bbox}|{paths}")
