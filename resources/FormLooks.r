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
resource 'cicn' (882, "PlatinumRadioDisabledOff") { png "images/PlatinumRadioDisabledOff.png" }
resource 'cicn' (883, "PlatinumRadioDisabledOn") { png "images/PlatinumRadioDisabledOn.png" }
resource 'cicn' (884, "PlatinumRadioPressedOff") { png "images/PlatinumRadioPressedOff.png" }
resource 'cicn' (885, "PlatinumRadioPressedOn") { png "images/PlatinumRadioPressedOn.png" }
resource 'cicn' (886, "PlatinumCheckNormalOff") { png "images/PlatinumCheckNormalOff.png" }
resource 'cicn' (887, "PlatinumCheckNormalOn") { png "images/PlatinumCheckNormalOn.png" }
resource 'cicn' (888, "PlatinumCheckDisabledOff") { png "images/PlatinumCheckDisabledOff.png" }
resource 'cicn' (889, "PlatinumCheckDisabledOn") { png "images/PlatinumCheckDisabledOn.png" }
resource 'cicn' (890, "PlatinumCheckPressedOff") { png "images/PlatinumCheckPressedOff.png" }
resource 'cicn' (891, "PlatinumCheckPressedOn") { png "images/PlatinumCheckPressedOn.png" }
resource 'cicn' (892, "PlatinumRadioNormalMixed") { png "images/PlatinumRadioNormalMixed.png" }
resource 'cicn' (893, "PlatinumRadioDisabledMixed") { png "images/PlatinumRadioDisabledMixed.png" }
resource 'cicn' (894, "PlatinumRadioPressedMixed") { png "images/PlatinumRadioPressedMixed.png" }
resource 'cicn' (895, "PlatinumCheckNormalMixed") { png "images/PlatinumCheckNormalMixed.png" }
resource 'cicn' (896, "PlatinumCheckDisabledMixed") { png "images/PlatinumCheckDisabledMixed.png" }
resource 'cicn' (897, "PlatinumCheckPressedMixed") { png "images/PlatinumCheckPressedMixed.png" }

# The grey 3D look's check boxes (9018 to 9026: off, on, mixed; normal,
# pressed, disabled) and radio buttons (9027 to 9034), 12 x 12, and its
# slider thumbs (819 horizontal, 821 vertical), whose size is the thumb's.
resource 'cicn' (9018, "Grey3DCheckNormalOff") { png "images/Grey3DCheckNormalOff.png" }
resource 'cicn' (9019, "Grey3DCheckNormalOn") { png "images/Grey3DCheckNormalOn.png" }
resource 'cicn' (9020, "Grey3DCheckNormalMixed") { png "images/Grey3DCheckNormalMixed.png" }
resource 'cicn' (9021, "Grey3DCheckPressedOff") { png "images/Grey3DCheckPressedOff.png" }
resource 'cicn' (9022, "Grey3DCheckPressedOn") { png "images/Grey3DCheckPressedOn.png" }
resource 'cicn' (9023, "Grey3DCheckPressedMixed") { png "images/Grey3DCheckPressedMixed.png" }
resource 'cicn' (9024, "Grey3DCheckDisabledOff") { png "images/Grey3DCheckDisabledOff.png" }
resource 'cicn' (9025, "Grey3DCheckDisabledOn") { png "images/Grey3DCheckDisabledOn.png" }
resource 'cicn' (9026, "Grey3DCheckDisabledMixed") { png "images/Grey3DCheckDisabledMixed.png" }
resource 'cicn' (9027, "Grey3DRadioNormalOff") { png "images/Grey3DRadioNormalOff.png" }
resource 'cicn' (9028, "Grey3DRadioNormalOn") { png "images/Grey3DRadioNormalOn.png" }
resource 'cicn' (9029, "Grey3DRadioNormalMixed") { png "images/Grey3DRadioNormalMixed.png" }
resource 'cicn' (9030, "Grey3DRadioPressedOff") { png "images/Grey3DRadioPressedOff.png" }
resource 'cicn' (9031, "Grey3DRadioPressedOn") { png "images/Grey3DRadioPressedOn.png" }
resource 'cicn' (9032, "Grey3DRadioPressedMixed") { png "images/Grey3DRadioPressedMixed.png" }
resource 'cicn' (9033, "Grey3DRadioDisabledOff") { png "images/Grey3DRadioDisabledOff.png" }
resource 'cicn' (9034, "Grey3DRadioDisabledOn") { png "images/Grey3DRadioDisabledOn.png" }
resource 'cicn' (819, "Grey3DThumbHorizontal") { png "images/Grey3DThumbHorizontal.png" }
resource 'cicn' (821, "Grey3DThumbVertical") { png "images/Grey3DThumbVertical.png" }

# The black outline look's slider thumbs (818 horizontal, 820 vertical),
# 12 x 12; the thumb's size is the icon's.
resource 'cicn' (818, "BlackOutlineThumbHorizontal") { png "images/BlackOutlineThumbHorizontal.png" }
resource 'cicn' (820, "BlackOutlineThumbVertical") { png "images/BlackOutlineThumbVertical.png" }

# The theme look's tab scroll buttons: 9000 back on a vertical band (up),
# 9001 back on a horizontal band (left), 9002 forward on a vertical band
# (down), 9003 forward on a horizontal band (right), 9 x 9 black arrows.
resource 'cicn' (9000, "TabScrollUp") { png "images/TabScrollUp.png" }
resource 'cicn' (9001, "TabScrollLeft") { png "images/TabScrollLeft.png" }
resource 'cicn' (9002, "TabScrollDown") { png "images/TabScrollDown.png" }
resource 'cicn' (9003, "TabScrollRight") { png "images/TabScrollRight.png" }
