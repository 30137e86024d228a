# The styled text editor's contextual menu ('XMNU', docs/formats/xmnu.md).
# Before it pops up, the editor gives the style commands the selection's
# style: 541 the font's name, 542 600 + the size, 544 the colour, 545 to 547
# bold, italic and underline as 0 or 1 (the marks of their items). Choosing
# an item sends its command to the editor, which applies it to the
# selection.
resource 'XMNU' (540, "Text editor") {
  pstring 32 "Text"  long 0  word 7
  # text, icon, not read, command, kind, flags (0x80: marked by the value), not read, tag
  pstring 32 "Font"       word 0 0  long 541  string "FONT"  byte 0 0     word 0
  pstring 32 "542"        word 0 0  long 542  string "HIER"  byte 0 0     word 0
  pstring 32 "Colour"     word 0 0  long 544  string "HCOL"  byte 0 0     word 0
  pstring 32 ""           word 0 0  long 0    string "LINE"  byte 0 0     word 0
  pstring 32 "Bold"       word 0 0  long 545  string "TEXT"  byte 0x80 0  word 0
  pstring 32 "Italic"     word 0 0  long 546  string "TEXT"  byte 0x80 0  word 0
  pstring 32 "Underline"  word 0 0  long 547  string "TEXT"  byte 0x80 0  word 0
}

# Its size submenu: each item sends command 542 with 600 + its size.
resource 'XMNU' (542, "Text editor sizes") {
  pstring 32 "Size"  long 542  word 6
  pstring 32 "9"   word 0 0  long 542  string "TEXT"  byte 0 0  word 609
  pstring 32 "10"  word 0 0  long 542  string "TEXT"  byte 0 0  word 610
  pstring 32 "12"  word 0 0  long 542  string "TEXT"  byte 0 0  word 612
  pstring 32 "14"  word 0 0  long 542  string "TEXT"  byte 0 0  word 614
  pstring 32 "18"  word 0 0  long 542  string "TEXT"  byte 0 0  word 618
  pstring 32 "24"  word 0 0  long 542  string "TEXT"  byte 0 0  word 624
}
