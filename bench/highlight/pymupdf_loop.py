#!/usr/bin/python3
"""The usual way on Linux: a per-term loop with PyMuPDF. One text page per
page, reused for every term; search_for(term, quads=True, textpage=tp), then
add_highlight_annot(quads); then save.

usage: pymupdf_loop.py FILE.pdf TERMS.txt OUT.pdf
prints: seconds annotations
"""
import sys
import time

import fitz


def main():
    pdf, terms_file, out = sys.argv[1:4]
    with open(terms_file, encoding="utf-8") as f:
        terms = [t.strip() for t in f if t.strip()]
    start = time.perf_counter()
    doc = fitz.open(pdf)
    annots = 0
    for page in doc:
        tp = page.get_textpage()
        for term in terms:
            quads = page.search_for(term, quads=True, textpage=tp)
            if quads:
                page.add_highlight_annot(quads)
                annots += 1
    doc.save(out)
    print(f"{time.perf_counter() - start:.2f} {annots}")


if __name__ == "__main__":
    main()
