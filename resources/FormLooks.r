# The appearance handlers' texts: the sample item lists a handler gives a
# description (items 24 to 29), the two labels of a boolean field whose
# title gives none, and the 12 x 12 radio buttons and check boxes of the
# Platinum look (off, on and mixed; normal, pressed and disabled), each a
# PNG of images/ made into a 'cicn' by q7rez.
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
  ""              # 30
  ""              # 31
  ""              # 32
  # The default names of layout objects read without a name, by record
  # kind (forms/layout/LayoutObject.cpp); a counter follows each.
  "Field"         # 33
  "Rectangle"     # 34
  "Text"          # 35
  "Line"          # 36
  "Variable"      # 37
  "Picture"       # 38
  "Subform"       # 39
  "Matrix"        # 40
  "Oval"          # 41
  "RoundRect"     # 42
  "Group"         # 43
  "GroupBox"      # 44
}

resource 'STR#' (145, "Boolean field labels") {
  "Yes"           # 1
  "No"            # 2
}

resource 'cicn' (880, "PlatinumRadioNormalOff") { png "images/PlatinumRadioNormalOff.png" }
resource 'cicn' (881, "PlatinumRadioNormalOn") { png "images/PlatinumRadioNormalOn.png" }
resource 'cicn' (882, "PlatinumRadioNormalMixed") { png "images/PlatinumRadioNormalMixed.png" }
resource 'cicn' (883, "PlatinumRadioPressedOff") { png "images/PlatinumRadioPressedOff.png" }
resource 'cicn' (884, "PlatinumRadioPressedOn") { png "images/PlatinumRadioPressedOn.png" }
resource 'cicn' (885, "PlatinumRadioPressedMixed") { png "images/PlatinumRadioPressedMixed.png" }
resource 'cicn' (886, "PlatinumRadioDisabledOff") { png "images/PlatinumRadioDisabledOff.png" }
resource 'cicn' (887, "PlatinumRadioDisabledOn") { png "images/PlatinumRadioDisabledOn.png" }
resource 'cicn' (888, "PlatinumRadioDisabledMixed") { png "images/PlatinumRadioDisabledMixed.png" }
resource 'cicn' (889, "PlatinumCheckNormalOff") { png "images/PlatinumCheckNormalOff.png" }
resource 'cicn' (890, "PlatinumCheckNormalOn") { png "images/PlatinumCheckNormalOn.png" }
resource 'cicn' (891, "PlatinumCheckNormalMixed") { png "images/PlatinumCheckNormalMixed.png" }
resource 'cicn' (892, "PlatinumCheckPressedOff") { png "images/PlatinumCheckPressedOff.png" }
resource 'cicn' (893, "PlatinumCheckPressedOn") { png "images/PlatinumCheckPressedOn.png" }
resource 'cicn' (894, "PlatinumCheckPressedMixed") { png "images/PlatinumCheckPressedMixed.png" }
resource 'cicn' (895, "PlatinumCheckDisabledOff") { png "images/PlatinumCheckDisabledOff.png" }
resource 'cicn' (896, "PlatinumCheckDisabledOn") { png "images/PlatinumCheckDisabledOn.png" }
resource 'cicn' (897, "PlatinumCheckDisabledMixed") { png "images/PlatinumCheckDisabledMixed.png" }
