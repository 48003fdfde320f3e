#!/usr/bin/python3
# Reads a saved PDF back with PyMuPDF, one record a line, for the recognition
# tests:
#   span|PAGE|TEXT|FONT|SIZE|X0|Y0|X1|Y1            page text (MuPDF page space, y down)
#   annot|PAGE|SUBTYPE|CONTENTS|INTENT|COLOUR|RECT   annotations (RECT in PDF user space)
#   field|NAME|VALUE                                 form fields that have a value
import sys

import fitz

doc = fitz.open(sys.argv[1])
for number, page in enumerate(doc, start=1):
    for block in page.get_text("dict")["blocks"]:
        for line in block.get("lines", []):
            for s in line["spans"]:
                b = s["bbox"]
                print(f"span|{number}|{s['text']}|{s['font']}|{s['size']:g}|{b[0]:.0f}|{b[1]:.0f}|{b[2]:.0f}|{b[3]:.0f}")
    annots = doc.xref_get_key(page.xref, "Annots")
    refs = []
    if annots[0] == "array":
        refs = [int(r) for r in annots[1].strip("[]").replace("0 R", "").split()]
    elif annots[0] == "xref":
        inner = doc.xref_object(int(annots[1].split()[0]))
        refs = [int(r) for r in inner.strip().strip("[]").replace("0 R", "").split()]
    for xref in refs:
        subtype = doc.xref_get_key(xref, "Subtype")[1].lstrip("/")
        if subtype == "Widget":
            continue
        contents = doc.xref_get_key(xref, "Contents")[1]
        intent = doc.xref_get_key(xref, "IT")[1].lstrip("/")
        colour = doc.xref_get_key(xref, "C")[1]
        rect = doc.xref_get_key(xref, "Rect")[1]
        print(f"annot|{number}|{subtype}|{contents}|{intent}|{colour}|{rect}")
for xref in range(1, doc.xref_length()):
    try:
        if doc.xref_get_key(xref, "FT")[0] == "null" and doc.xref_get_key(xref, "Parent")[0] == "null":
            continue
        value = doc.xref_get_key(xref, "V")
        name = doc.xref_get_key(xref, "T")
    except Exception:
        continue
    if value[0] == "string" and name[0] == "string":
        print(f"field|{name[1]}|{value[1]}")
