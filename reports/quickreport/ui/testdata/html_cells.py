#!/usr/bin/env python3
"""Reads an HTML report page back with two real parsers and prints its rows.

html_cells.py PAGE: Python's html.parser and xmllint's HTML parser (its
tree written out as XML) each give the rows of every table row, one line a
row: its cells separated by " | ", each cell as
  bg=<bgcolor>;font=<font name>;color=<font color>;face=<B,I,U>;text=<text>
with a <br> in the text as "/" and the page's other elements listed on a
last line "TAGS <names>". The two parsers must agree: a mismatch is printed
as "MISMATCH" before both readings.
"""
import subprocess
import sys
import xml.etree.ElementTree as ET
from html.parser import HTMLParser

ROW_TAGS = {"td", "th"}
FACE_TAGS = {"b": "B", "i": "I", "u": "U"}


class Cells(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.tags = [], set()
        self.cell = None
        self.stack = []

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        a = dict(attrs)
        if tag == "tr":
            self.rows.append([])
        elif tag in ROW_TAGS and self.rows:
            self.cell = {"bg": a.get("bgcolor", ""), "font": "", "color": "", "face": [], "text": ""}
        elif self.cell is not None:
            if tag == "font":
                self.cell["font"], self.cell["color"] = a.get("name", ""), a.get("color", "")
            elif tag in FACE_TAGS:
                self.cell["face"].append(FACE_TAGS[tag])
            elif tag == "br":
                self.cell["text"] += "/"

    def handle_endtag(self, tag):
        if tag in ROW_TAGS and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell["text"] += data


def from_xmllint(path):
    xml = subprocess.run(["xmllint", "--html", "--xmlout", "--nowarning", "--recover", path],
                         capture_output=True, check=False).stdout
    root = ET.fromstring(xml)
    rows, tags = [], set()
    for element in root.iter():
        tags.add(element.tag)
    for tr in root.iter("tr"):
        row = []
        for cell in tr:
            if cell.tag not in ROW_TAGS:
                continue
            c = {"bg": cell.get("bgcolor", ""), "font": "", "color": "", "face": [], "text": ""}

            def walk(e, top):
                if not top:
                    if e.tag == "font":
                        c["font"], c["color"] = e.get("name", ""), e.get("color", "")
                    elif e.tag in FACE_TAGS:
                        c["face"].append(FACE_TAGS[e.tag])
                    elif e.tag == "br":
                        c["text"] += "/"
                if e.text:
                    c["text"] += e.text
                for child in e:
                    walk(child, False)
                    if child.tail:
                        c["text"] += child.tail

            walk(cell, True)
            row.append(c)
        rows.append(row)
    return rows, tags


def lines(rows, tags):
    out = []
    for row in rows:
        out.append(" | ".join("bg=%s;font=%s;color=%s;face=%s;text=%s" % (
            c["bg"], c["font"], c["color"], ",".join(c["face"]), c["text"].replace("\n", " ").strip())
            for c in row))
    out.append("TAGS " + ",".join(sorted(tags)))
    return out


def main():
    path = sys.argv[1]
    with open(path, encoding="utf-8") as f:
        parser = Cells()
        parser.feed(f.read())
        parser.close()
    mine = lines(parser.rows, parser.tags)
    theirs = lines(*from_xmllint(path))
    if mine != theirs:
        print("MISMATCH")
        print("\n".join(theirs))
    print("\n".join(mine))


if __name__ == "__main__":
    main()
