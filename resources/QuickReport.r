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

# ---- The quick report plug-in package.
# What the form editor shows after a report area's name: where its document
# is stored, by state (1 to 7); "$" receives the field's name (1 to 4) or
# the name such a field would have (5 to 7).
resource 'STR#' (11000, "Plug-in area storage") {
  "stored in the field $"                                    # 1
  "the field $ holds neither pictures nor BLOBs"             # 2
  "the field $ is not a picture field"                       # 3
  "the field $ is not a BLOB field"                          # 4
  "add a picture or BLOB field named $ to store it"          # 5
  "add a picture field named $ to store it"                  # 6
  "add a BLOB field named $ to store it"                     # 7
}
# The properties command of an area whose package has no properties box.
resource 'STR ' (14900, "NoProperties") { "This area has no properties to set." }
# ---- End of the quick report plug-in package.
