#!/usr/bin/python3
"""Writes sample.pdf, the document the demo writes on: two letter-size pages
of plain text in Helvetica. Our own text; no third-party content.

Run from this folder: ./make_sample.py
"""

PAGE_1 = [
    (740, 18, "Field notes"),
    (700, 12, "Pen ink is kept as ordinary PDF content: Ink annotations that"),
    (684, 12, "every viewer shows, or line graphics in the page itself."),
    (652, 12, "The highlighter marks a passage with Highlight annotations,"),
    (636, 12, "one for each straight run of the stroke."),
    (604, 12, "The eraser cuts through strokes where it crosses them and"),
    (588, 12, "leaves the rest of each stroke in place."),
    (300, 12, "Space for handwriting below:"),
]
PAGE_2 = [
    (740, 18, "A second page"),
    (700, 12, "Nothing here yet."),
]


def esc(s):
    return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def content(lines):
    out = ["BT"]
    for (y, size, text) in lines:
        out.append(f"/F1 {size} Tf 1 0 0 1 72 {y} Tm ({esc(text)}) Tj")
    out.append("ET")
    return "\n".join(out).encode()


def main():
    objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
            3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}
    kids = []
    for i, lines in enumerate([PAGE_1, PAGE_2]):
        page, stream = 10 + 2 * i, 11 + 2 * i
        kids.append(page)
        data = content(lines)
        objs[page] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      f"/Contents {stream} 0 R >>").encode()
        objs[stream] = f"<< /Length {len(data)} >>\nstream\n".encode() + data + b"\nendstream"
    objs[2] = f"<< /Type /Pages /Kids [{' '.join(f'{k} 0 R' for k in kids)}] /Count {len(kids)} >>".encode()
    size = max(objs) + 1
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for n in sorted(objs):
        offsets[n] = len(out)
        out += f"{n} 0 obj\n".encode() + objs[n] + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {size}\n0000000000 65535 f \n".encode()
    for n in range(1, size):
        out += (f"{offsets[n]:010d} 00000 n \n" if n in offsets else "0000000000 65535 f \n").encode()
    out += f"trailer\n<< /Size {size} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open("sample.pdf", "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
