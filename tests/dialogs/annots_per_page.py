#!/usr/bin/python3
# Reads a PDF with PyMuPDF and prints, page by page, "PAGE COUNT": how many
# annotations (form widgets included) the page's /Annots lists.
import sys

import fitz

doc = fitz.open(sys.argv[1])
for number, page in enumerate(doc, start=1):
    print(number, len(page.annot_xrefs()))
