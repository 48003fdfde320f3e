#!/usr/bin/python3
"""Writes term files of 1, 10, 100, 1000 and 10000 terms for a PDF: half of
each list (all of the single-term list) are words drawn from the document's
own text, the rest are made-up words that it does not contain; and
absent_10000.txt, 10000 made-up words only, which measures the search alone
(no annotations). The draw is seeded, so every run measures the same lists.

usage: make_terms.py FILE.pdf OUTDIR
"""
import os
import random
import sys

import fitz


def vocabulary(path):
    words = set()
    with fitz.open(path) as doc:
        for page in doc:
            for w in page.get_text("words"):
                text = w[4].strip(".,;:()[]{}\"'")
                if len(text) >= 4 and text.isalpha():
                    words.add(text)
    return sorted(words)


def absent_word(rng, present):
    while True:
        w = "".join(rng.choice("bcdfghjklmnpqrstvwxz") for _ in range(9))
        if w not in present:
            return w


def main():
    pdf, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    words = vocabulary(pdf)
    lowered = {w.lower() for w in words}
    rng = random.Random(20261213)
    for n in (1, 10, 100, 1000, 10000):
        present = 1 if n == 1 else n // 2
        terms = rng.sample(words, min(present, len(words)))
        terms += [absent_word(rng, lowered) for _ in range(n - len(terms))]
        with open(os.path.join(outdir, f"terms_{n}.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(terms) + "\n")
    with open(os.path.join(outdir, "absent_10000.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(absent_word(rng, lowered) for _ in range(10000)) + "\n")
    print(f"{len(words)} distinct words in {pdf}")


if __name__ == "__main__":
    main()
