# The appearance handlers' texts: the sample item lists a handler gives a
# description (items 24 to 29), and the two labels of a boolean field whose
# title gives none.
resource 'STR#' (803, "Look sample items") {
  ""              # 1
  ""              # 2
  ""              # 3
  ""              # 4
  ""              # 5
  ""              # 6
  ""              # 7
  ""              # 8
  ""              # 9
  ""              # 10
  ""              # 11
  ""              # 12
  ""              # 13
  ""              # 14
  ""              # 15
  ""              # 16
  ""              # 17
  ""              # 18
  ""              # 19
  ""              # 20
  ""              # 21
  ""              # 22
  ""              # 23
  "Line"          # 24
  "Frame"         # 25
  "Shape"         # 26
  "Text"          # 27
  "Field"         # 28
  "Area"          # 29
}

resource 'STR#' (145, "Boolean field labels") {
  "Yes"           # 1
  "No"            # 2
}
