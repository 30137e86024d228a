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
# ---- The HTML and graph outputs.
# The HTML output's default page: every marker the output fills. The page
# header's and footer's three texts stand in a table of their own above
# and below the report's table.
resource 'TEXT' (14900, "Report page") {
  string "<!DOCTYPE html>\n"
  string "<html>\n<head>\n"
  string "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=<!--#Q7QRCharSet-->\">\n"
  string "<title>Quick report</title>\n"
  string "</head>\n<body>\n"
  string "<table width=\"100%\" class=\"q7header\"><tr>\n"
  string "<td align=\"left\"><!--#Q7QRlHeader--><!--/#Q7QRlHeader--></td>\n"
  string "<td align=\"center\"><!--#Q7QRcHeader--><!--/#Q7QRcHeader--></td>\n"
  string "<td align=\"right\"><!--#Q7QRrHeader--><!--/#Q7QRrHeader--></td>\n"
  string "</tr></table>\n"
  string "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" class=\"q7report\">\n"
  string "<!--#Q7QRHeader--><tr><!--#Q7QRCol--><th bgcolor=\"<!--#Q7QRBgcolor-->\">"
  string "<!--#Q7QRFont--><!--#Q7QRFace--><!--#Q7QRData--><!--/#Q7QRFace--><!--/#Q7QRFont-->"
  string "</th><!--/#Q7QRCol--></tr>\n<!--/#Q7QRHeader-->"
  string "<!--#Q7QRRow--><tr><!--#Q7QRCol--><td bgcolor=\"<!--#Q7QRBgcolor-->\">"
  string "<!--#Q7QRFont--><!--#Q7QRFace--><!--#Q7QRData--><!--/#Q7QRFace--><!--/#Q7QRFont-->"
  string "</td><!--/#Q7QRCol--></tr>\n<!--/#Q7QRRow-->"
  string "</table>\n"
  string "<table width=\"100%\" class=\"q7footer\"><tr>\n"
  string "<td align=\"left\"><!--#Q7QRlFooter--><!--/#Q7QRlFooter--></td>\n"
  string "<td align=\"center\"><!--#Q7QRcFooter--><!--/#Q7QRcFooter--></td>\n"
  string "<td align=\"right\"><!--#Q7QRrFooter--><!--/#Q7QRrFooter--></td>\n"
  string "</tr></table>\n"
  string "</body>\n</html>\n"
}
# Why the graph output refuses a report (items 9 to 12).
resource 'STR#' (138, "Report graphs") {
  @9 "A graph needs a column of texts, dates or times to name its categories."
  "A graph needs at least one column with a subtotal."
  "A graph needs the report to be sorted."
  "A graph needs a break level: sort the report and add a subtotal."
}
# ---- (end of the HTML and graph outputs)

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

# ---- The quick report editor window (reports/quickreport/ui/CQR_BuilderPlugin.h).
# Its command table: each command a number and a 32-byte name (the menus'
# texts are the views'); the sizes present are the sizes offered.
resource 'XCOM' (14900, "Quick report editor commands") {
  word 75
  long 1     pstring 32 "Undo"
  long 2     pstring 32 "Redo"
  long 3     pstring 32 "Cut"
  long 4     pstring 32 "Copy"
  long 5     pstring 32 "Paste"
  long 6     pstring 32 "Clear"
  long 7     pstring 32 "Select all"
  long 30    pstring 32 "Tool bars"
  long 31    pstring 32 "Show tool bar"
  long 32    pstring 32 "Hide tool bar"
  long 33    pstring 32 "Arrange tool bars"
  long 500   pstring 32 "Bold"
  long 501   pstring 32 "Italic"
  long 502   pstring 32 "Underline"
  long 503   pstring 32 "Align left"
  long 504   pstring 32 "Centre"
  long 505   pstring 32 "Align right"
  long 506   pstring 32 "Sum"
  long 507   pstring 32 "Average"
  long 508   pstring 32 "Minimum"
  long 509   pstring 32 "Maximum"
  long 510   pstring 32 "Count"
  long 511   pstring 32 "Plain"
  long 512   pstring 32 "Default alignment"
  long 513   pstring 32 "Standard deviation"
  long 1000  pstring 32 "Font"
  long 1001  pstring 32 "Size"
  long 1002  pstring 32 "Text colour"
  long 1003  pstring 32 "Background colour"
  long 1004  pstring 32 "Sort order"
  long 1005  pstring 32 "Alternate background colour"
  long 1006  pstring 32 "Text options"
  long 1007  pstring 32 "More text options"
  long 2000  pstring 32 "New report"
  long 2001  pstring 32 "Open report..."
  long 2002  pstring 32 "Save report"
  long 2003  pstring 32 "Save report as..."
  long 2004  pstring 32 "Revert"
  long 2005  pstring 32 "Headers and footers..."
  long 2006  pstring 32 "Output settings..."
  long 2007  pstring 32 "Preview"
  long 2008  pstring 32 "Run"
  long 2050  pstring 32 "Main tool bar"
  long 2051  pstring 32 "Style tool bar"
  long 2052  pstring 32 "Format tool bar"
  long 2053  pstring 32 "Aggregate tool bar"
  long 2054  pstring 32 "Column tool bar"
  long 2309  pstring 32 "9 points"
  long 2310  pstring 32 "10 points"
  long 2312  pstring 32 "12 points"
  long 2314  pstring 32 "14 points"
  long 2318  pstring 32 "18 points"
  long 2324  pstring 32 "24 points"
  long 2336  pstring 32 "36 points"
  long 2348  pstring 32 "48 points"
  long 2500  pstring 32 "Printer"
  long 2501  pstring 32 "Text file"
  long 2502  pstring 32 "Graph"
  long 2503  pstring 32 "Spreadsheet"
  long 2504  pstring 32 "HTML page"
  long 2600  pstring 32 "Insert column"
  long 2601  pstring 32 "Delete columns"
  long 2602  pstring 32 "Hide"
  long 2603  pstring 32 "Edit formula..."
  long 2604  pstring 32 "Repeat values"
  long 2605  pstring 32 "Automatic width"
  long 2606  pstring 32 "Display format"
  long 2607  pstring 32 "Hide lines"
  long 2608  pstring 32 "Add column"
  long 2609  pstring 32 "Borders..."
  long 2610  pstring 32 "Break properties..."
  long 2611  pstring 32 "Automatic format..."
  long 3002  pstring 32 "Move column left"
  long 3003  pstring 32 "Move column right"
  long 3006  pstring 32 "Automatic width"
}

# Its shortcuts: command, framework key, flags (0x80 Command, 0x10 toggles
# the command's value, 0x08 Command matters).
resource 'XKEY' (14900, "Quick report editor shortcuts") {
  word 5
  long 500   byte 66 152
  long 501   byte 73 152
  long 502   byte 85 152
  long 2008  byte 82 152
  long 2002  byte 83 152
}

# Its dock (docs/formats/tool-bars.md): a status bar and the five tool bars
# commands 2050 to 2054 show and hide.
resource 'XDOK' (14900, "Quick report editor dock") {
  word 0 14906 5 14905 14901 14902 14903 14904
}

resource 'XBAR' (14906, "Quick report status") {
  byte 4 128
  long 0 0
  pstring 32 "Status"
  word 0
}

resource 'XBAR' (14905, "Quick report report") {
  byte 2 160
  long 0 0
  pstring 32 "Report"
  word 8
  string "XBUT"  word 14950
  string "XBUT"  word 14951
  string "XBUT"  word 14952
  string "XSPC"  word 0
  string "XBUT"  word 14953
  string "XBUT"  word 14954
  string "XBUT"  word 14955
  string "XBUT"  word 14956
}

resource 'XBAR' (14901, "Quick report styles") {
  byte 2 160
  long 0 0
  pstring 32 "Styles"
  word 7
  string "XBUT"  word 14957
  string "XBUT"  word 14958
  string "XBUT"  word 14959
  string "XSPC"  word 0
  string "XBUT"  word 14960
  string "XBUT"  word 14961
  string "XBUT"  word 14962
}

resource 'XBAR' (14902, "Quick report formats") {
  byte 2 160
  long 0 0
  pstring 32 "Formats"
  word 4
  string "XBUT"  word 14963
  string "XBUT"  word 14964
  string "XBUT"  word 14965
  string "XBUT"  word 14966
}

resource 'XBAR' (14903, "Quick report aggregates") {
  byte 2 160
  long 0 0
  pstring 32 "Aggregates"
  word 6
  string "XBUT"  word 14967
  string "XBUT"  word 14968
  string "XBUT"  word 14969
  string "XBUT"  word 14970
  string "XBUT"  word 14971
  string "XBUT"  word 14972
}

resource 'XBAR' (14904, "Quick report columns") {
  byte 2 160
  long 0 0
  pstring 32 "Columns"
  word 5
  string "XBUT"  word 14973
  string "XBUT"  word 14974
  string "XBUT"  word 14975
  string "XBUT"  word 14976
  string "XBUT"  word 14977
}

resource 'XBUT' (14950, "New") {
  long 2000 0 0 32 18
  pstring 32 "New"
  word 0 0
  byte 0
}

resource 'XBUT' (14951, "Open") {
  long 2001 0 0 40 18
  pstring 32 "Open"
  word 0 0
  byte 0
}

resource 'XBUT' (14952, "Save") {
  long 2002 0 0 40 18
  pstring 32 "Save"
  word 0 0
  byte 0
}

resource 'XBUT' (14953, "Bands") {
  long 2005 0 0 48 18
  pstring 32 "Bands"
  word 0 0
  byte 0
}

resource 'XBUT' (14954, "Options") {
  long 2006 0 0 64 18
  pstring 32 "Options"
  word 0 0
  byte 0
}

resource 'XBUT' (14955, "Preview") {
  long 2007 0 0 64 18
  pstring 32 "Preview"
  word 0 0
  byte 0
}

resource 'XBUT' (14956, "Run") {
  long 2008 0 0 32 18
  pstring 32 "Run"
  word 0 0
  byte 0
}

resource 'XBUT' (14957, "B") {
  long 500 0 0 24 18
  pstring 32 "B"
  word 0 0
  byte 0
}

resource 'XBUT' (14958, "I") {
  long 501 0 0 24 18
  pstring 32 "I"
  word 0 0
  byte 0
}

resource 'XBUT' (14959, "U") {
  long 502 0 0 24 18
  pstring 32 "U"
  word 0 0
  byte 0
}

resource 'XBUT' (14960, "Left") {
  long 503 0 0 40 18
  pstring 32 "Left"
  word 0 0
  byte 0
}

resource 'XBUT' (14961, "Centre") {
  long 504 0 0 56 18
  pstring 32 "Centre"
  word 0 0
  byte 0
}

resource 'XBUT' (14962, "Right") {
  long 505 0 0 48 18
  pstring 32 "Right"
  word 0 0
  byte 0
}

resource 'XBUT' (14963, "Borders") {
  long 2609 0 0 64 18
  pstring 32 "Borders"
  word 0 0
  byte 0
}

resource 'XBUT' (14964, "Auto") {
  long 2605 0 0 40 18
  pstring 32 "Auto"
  word 0 0
  byte 0
}

resource 'XBUT' (14965, "Hide") {
  long 2602 0 0 40 18
  pstring 32 "Hide"
  word 0 0
  byte 0
}

resource 'XBUT' (14966, "Repeat") {
  long 2604 0 0 56 18
  pstring 32 "Repeat"
  word 0 0
  byte 0
}

resource 'XBUT' (14967, "Sum") {
  long 506 0 0 32 18
  pstring 32 "Sum"
  word 0 0
  byte 0
}

resource 'XBUT' (14968, "Avg") {
  long 507 0 0 32 18
  pstring 32 "Avg"
  word 0 0
  byte 0
}

resource 'XBUT' (14969, "Min") {
  long 508 0 0 32 18
  pstring 32 "Min"
  word 0 0
  byte 0
}

resource 'XBUT' (14970, "Max") {
  long 509 0 0 32 18
  pstring 32 "Max"
  word 0 0
  byte 0
}

resource 'XBUT' (14971, "Count") {
  long 510 0 0 48 18
  pstring 32 "Count"
  word 0 0
  byte 0
}

resource 'XBUT' (14972, "Dev") {
  long 513 0 0 32 18
  pstring 32 "Dev"
  word 0 0
  byte 0
}

resource 'XBUT' (14973, "Insert") {
  long 2600 0 0 56 18
  pstring 32 "Insert"
  word 0 0
  byte 0
}

resource 'XBUT' (14974, "Delete") {
  long 2601 0 0 56 18
  pstring 32 "Delete"
  word 0 0
  byte 0
}

resource 'XBUT' (14975, "Left") {
  long 3002 0 0 40 18
  pstring 32 "Left"
  word 0 0
  byte 0
}

resource 'XBUT' (14976, "Right") {
  long 3003 0 0 48 18
  pstring 32 "Right"
  word 0 0
  byte 0
}

resource 'XBUT' (14977, "Sort") {
  long 1004 0 0 40 18
  pstring 32 "Sort"
  word 0 0
  byte 0
}

# The value command 1005 (second background colour) targets is item 1 of
# 'STR#' 14903 (resources/ErrorTexts.r), whose other items are the report
# commands' error texts.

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
