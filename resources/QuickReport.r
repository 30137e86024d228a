# The quick report's aggregate icons, in the order of the aggregate bits:
# sum, average, minimum, maximum, count, standard deviation. A break line's
# cell is at least as large as the first of them.
resource 'cicn' (14933, "QRSum") { png "images/QRSum.png" }
resource 'cicn' (14934, "QRAverage") { png "images/QRAverage.png" }
resource 'cicn' (14935, "QRMinimum") { png "images/QRMinimum.png" }
resource 'cicn' (14936, "QRMaximum") { png "images/QRMaximum.png" }
resource 'cicn' (14937, "QRCount") { png "images/QRCount.png" }
resource 'cicn' (14938, "QRDeviation") { png "images/QRDeviation.png" }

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
