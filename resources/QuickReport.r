# The quick report's aggregate icons, in the order of the aggregate bits:
# sum, average, minimum, maximum, count, standard deviation. A break line's
# cell is at least as large as the first of them.
resource 'cicn' (14933, "QRSum") { png "images/QRSum.png" }
resource 'cicn' (14934, "QRAverage") { png "images/QRAverage.png" }
resource 'cicn' (14935, "QRMinimum") { png "images/QRMinimum.png" }
resource 'cicn' (14936, "QRMaximum") { png "images/QRMaximum.png" }
resource 'cicn' (14937, "QRCount") { png "images/QRCount.png" }
resource 'cicn' (14938, "QRDeviation") { png "images/QRDeviation.png" }

# ---- The list editor grid.
# The aggregates' names, in the order of the aggregate bits (item i + 1
# names bit i): break cells list them, and a column is wide enough for
# each of them beside its icon.
resource 'STR#' (135, "Aggregate names") {
  "Sum"
  "Average"
  "Min"
  "Max"
  "Count"
  "Std dev"
}

# The labels of the grid's line headers: 1 the titles, 2 the detail line,
# 4 the grand total, 5 a break level, "%1" the source of the column it
# breaks on. Item 3 is kept.
resource 'STR#' (137, "Report lines") {
  "Title"
  "Detail"
  ""
  "Grand total"
  "Break %1"
}

# The borders dialog: its colour menu (14909; entry 9 opens the colour
# picker) and the line chooser's words (14910: items 3 to 6 name the mixed,
# none, dotted and grey lines, which the chooser writes instead of drawing).
resource 'STR#' (14909, "Border colours") {
  "Black"           # 1
  "Blue"            # 2
  "Green"           # 3
  "Cyan"            # 4
  "Red"             # 5
  "Magenta"         # 6
  "Yellow"          # 7
  "White"           # 8
  "Other…"          # 9
}
resource 'STR#' (14910, "Border lines") {
  "Line"            # 1
  "Colour"          # 2
  "Mixed"           # 3
  "None"            # 4
  "Dotted"          # 5
  "Grey"            # 6
}

# The header and footer dialog's pop-ups: the band edited (1, 2), the units
# of its height (3 to 5: points, centimetres, inches) and the codes the
# code menus append (6 to 8: page number, time, date).
resource 'STR#' (14911, "Header and footer dialog") {
  "Header"          # 1
  "Footer"          # 2
  "Points"          # 3
  "Centimetres"     # 4
  "Inches"          # 5
  "Page number"     # 6
  "Time"            # 7
  "Date"            # 8
}

# ---- The report editor's menus (reports/quickreport/ui/CQR_BuilderListView.h).
# The contextual menu (14906) gets its items by the place clicked, the
# format menu (14910) its formats by the column's value type; both start
# empty. The size menu's items send the size commands (2300 + the size);
# the two text menus (1006, 1007) are kept for the application's items.
resource 'XMNU' (14906, "Report editor") {
  pstring 32 "Report"  long 0  word 0
}

resource 'XMNU' (14907, "Report sizes") {
  pstring 32 "Size"  long 1001  word 8
  pstring 32 "9"   word 0 0  long 2309  string "TEXT"  byte 0x80 0  word 0
  pstring 32 "10"  word 0 0  long 2310  string "TEXT"  byte 0x80 0  word 0
  pstring 32 "12"  word 0 0  long 2312  string "TEXT"  byte 0x80 0  word 0
  pstring 32 "14"  word 0 0  long 2314  string "TEXT"  byte 0x80 0  word 0
  pstring 32 "18"  word 0 0  long 2318  string "TEXT"  byte 0x80 0  word 0
  pstring 32 "24"  word 0 0  long 2324  string "TEXT"  byte 0x80 0  word 0
  pstring 32 "36"  word 0 0  long 2336  string "TEXT"  byte 0x80 0  word 0
  pstring 32 "48"  word 0 0  long 2348  string "TEXT"  byte 0x80 0  word 0
}

resource 'XMNU' (14908, "Report text menu 1") {
  pstring 32 "Text"  long 1006  word 0
}

resource 'XMNU' (14909, "Report text menu 2") {
  pstring 32 "Text"  long 1007  word 0
}

resource 'XMNU' (14910, "Report formats") {
  pstring 32 "Format"  long 1001  word 0
}
