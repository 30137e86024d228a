# The chart module's own resources (plug-in 14500): the command names of its
# language commands, its preferences and templates, its texts, alerts,
# cursors and icons. The wording and the images are ours.

# -- the entry point, the globals and the commands' names --
# The language commands of the chart module, item n for command n: each
# name with its parameters' and result's letters (see plugins/loading/
# PluginTable.h), so methods tokenize them. The first parameter of an area
# command is the area's reference (-1 the default area).
resource 'STR#' (14500, "Chart commands") {
  "_Q7 Chart"  # 1: the chart area (the module's area events)
  "CT_OpenDocument(&L;&S;&I)"  # 2
  "CT_SaveDocument(&L;&S;&S;&I)"  # 3
  "CT_NewDocument(&L)"  # 4
  "CT_LoadFromField(&L;&I;&I)"  # 5
  "CT_CopyArea(&L;&L;&I)"  # 6
  "CT_LoadFromPicture(&L;&P)"  # 7
  "CT_StoreInField(&L;&L;&I;&I;&I)"  # 8
  "CT_GetPicture(&L;&L):P"  # 9
  "CT_NewOffscreenArea:L"  # 10
  "CT_DisposeOffscreenArea(&L)"  # 11
  "CT_GetDocumentRect(&L;&I;&8;&8;&8;&8)"  # 12
  "CT_GetLastError(&S):L"  # 13
  "CT_SetErrorMethod(&S)"  # 14
  "CT_SetEventMask(&L;&L)"  # 15
  "CT_SetEventMethod(&S)"  # 16
  "CT_GetLastEvent(&L):L"  # 17
  "CT_SetCommandMethod(&L;&S)"  # 18
  "CT_DoMenuItem(&L;&L)"  # 19
  "CT_GetMenuItem(&L;&L;&I;&I;&S)"  # 20
  "CT_UseMenuMasks(&L;&I)"  # 21
  "CT_EnableMenuItem(&L;&L;&I)"  # 22
  "CT_GetDisplayOption(&L;&I):L"  # 23
  "CT_SetDisplayOption(&L;&I;&I)"  # 24
  "CT_SetAreaFlags(&L;&I;&I)"  # 25
  "CT_ChartFromFieldList(&L;&I;&I;&I;&I;&I;&Y):L"  # 26
  "CT_ChartFromArrays(&L;&I;&I;&Y;&Y;&Y):L"  # 27
  "CT_ChartFromFields(&L;&I;&I;&I;&I;&I;&I;&I;&I):L"  # 28
  "CT_UpdateChart(&L;&L;&I)"  # 29
  "CT_GetAxisLabels(&L;&I;&I;&I;&S;&I)"  # 30
  "CT_SetAxisLabels(&L;&I;&I;&I;&S;&I)"  # 31
  "CT_SetAxisLineFlag(&L;&I;&I;&I)"  # 32
  "CT_GetAxisOptions(&L;&I;&I;&I;&8;&I)"  # 33
  "CT_SetAxisOptions(&L;&I;&I;&I;&8;&I)"  # 34
  "CT_SetPartLine(&L;&I;&L;&I;&L;&8)"  # 35
  "CT_SetPartFill(&L;&I;&L;&I;&L)"  # 36
  "CT_SetPartText(&L;&I;&L;&I;&I;&I;&L)"  # 37
  "CT_GetLegend(&L;&I;&I;&I;&I;&I;&I;&I)"  # 38
  "CT_SetLegend(&L;&I;&I;&I;&I;&I;&I;&I)"  # 39
  "CT_GetValueScale(&L;&I;&I;&I;&I;&8;&8;&8;&8)"  # 40
  "CT_SetValueScale(&L;&I;&I;&I;&I;&8;&8;&8;&8)"  # 41
  "CT_GetDateScale(&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)"  # 42
  "CT_SetDateScale(&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)"  # 43
  "CT_GetAxisTitle(&L;&I;&I;&I;&S)"  # 44
  "CT_SetAxisTitle(&L;&I;&I;&I;&S)"  # 45
  "CT_GetTypeOffsets(&L;&I;&I)"  # 46
  "CT_SetTypeOffsets(&L;&I;&I)"  # 47
  "CT_GetViewAngles(&L;&8;&8)"  # 48
  "CT_SetViewAngles(&L;&8;&8)"  # 49
  "CT_GetSelectedPart(&L;&I;&L)"  # 50
  "CT_PublishObjects(&L;&L;&S)"  # 51
  "CT_Unpublish(&L;&S)"  # 52
  "CT_Subscribe(&L;&S):L"  # 53
  "CT_RemoveSubscription(&L;&S)"  # 54
  "CT_AddToPublication(&L;&L;&S)"  # 55
  "CT_Print(&L;&I;&I)"  # 56
  "CT_PrintMerge(&L;&I;&I;&I)"  # 57
  "CT_NewText(&L;&8;&8;&8;&8;&T):L"  # 58
  "CT_NewLine(&L;&8;&8;&8;&8;&I):L"  # 59
  "CT_NewRoundRect(&L;&8;&8;&8;&8;&8):L"  # 60
  "CT_NewOval(&L;&8;&8;&8;&8):L"  # 61
  "CT_NewPolygon(&L;&Y;&Y):L"  # 62
  "CT_NewPicture(&L;&P;&8;&8):L"  # 63
  "CT_GetGroupMember(&L;&L;&I):L"  # 64
  "CT_GetObjectType(&L;&L):L"  # 65
  "CT_GetObjectValue(&L;&L):L"  # 66
  "CT_SetObjectValue(&L;&L;&L)"  # 67
  "CT_GetObjectRect(&L;&L;&8;&8;&8;&8)"  # 68
  "CT_GetTextAttributes(&L;&L;&I;&I;&I;&L;&I)"  # 69
  "CT_SetTextAttributes(&L;&L;&I;&I;&I;&L;&I)"  # 70
  "CT_GetLineAttributes(&L;&L;&I;&L;&8)"  # 71
  "CT_SetLineAttributes(&L;&L;&I;&L;&8)"  # 72
  "CT_GetFillAttributes(&L;&L;&I;&L)"  # 73
  "CT_SetFillAttributes(&L;&L;&I;&L)"  # 74
  "CT_SelectObjects(&L;&L;&I)"  # 75
  "CT_MoveObjects(&L;&L;&8;&8)"  # 76
  "CT_ResizeObjects(&L;&L;&8;&8)"  # 77
  "CT_PackColour(&L;&L;&L):L"  # 78
  "CT_UnpackColour(&L;&L;&L;&L)"  # 79
  "CT_PaletteColour(&I):L"  # 80
  "CT_NearestPaletteIndex(&L):L"  # 81
  "CT_PutPictureOnClipboard(&P)"  # 82
  "CT_GetPictureFromClipboard:P"  # 83
  "CT_GetFontName(&I):S"  # 84
  "CT_GetFontNumber(&S):L"  # 85
  "CT_GetTypeOptions(&L;&Y)"  # 86
  "CT_SetTypeOptions(&L;&Y)"  # 87
  "CT_CountObjects(&L;&L):L"  # 88
  "CT_GetPartLine(&L;&I;&L;&I;&L;&8)"  # 89
  "CT_GetPartFill(&L;&I;&L;&I;&L)"  # 90
  "CT_GetPartText(&L;&I;&L;&I;&I;&I;&L)"  # 91
  "CT_GetChartType(&L;&L):L"  # 92
  "CT_SetChartType(&L;&L;&I)"  # 93
  "CT_GetEntryText(&L;&I):T"  # 94
  "CT_SetEntryText(&L;&I;&T)"  # 95
  "CT_GetPartPicture(&L;&I;&L):P"  # 96
  "CT_SetPartPicture(&L;&I;&L;&P)"  # 97
  "CT_SetPieOption(&L;&I;&I)"  # 98
  "CT_AlignObjects(&L;&L;&I;&I)"  # 99
  "CT_GetTextSelection(&L;&I;&I)"  # 100
  "CT_SetTextSelection(&L;&L;&I;&I)"  # 101
  "CT_InsertFieldReference(&L;&L;&I;&I;&I;&I;&S)"  # 102
  "CT_InsertReference(&L;&L;&I;&I;&S;&S)"  # 103
  "CT_GetPreferences(&L;&I;&I;&I;&I)"  # 104
  "CT_SetPreferences(&L;&I;&I;&I;&I)"  # 105
  "CT_GetDocumentSize(&L;&8;&8)"  # 106
  "CT_SetDocumentSize(&L;&8;&8)"  # 107
  "CT_GetValueDisplay(&L;&I;&I;&I;&S)"  # 108
  "CT_SetValueDisplay(&L;&I;&I;&I;&S)"  # 109
  "CT_GetInnerRect(&L;&I;&I;&I;&I)"  # 110
  "CT_SetInnerRect(&L;&I;&I;&I;&I)"  # 111
  "CT_GetXScale(&L;&I;&I;&I;&I;&8;&8;&8;&8)"  # 112
  "CT_SetXScale(&L;&I;&I;&I;&I;&8;&8;&8;&8)"  # 113
  "CT_GetXDateScale(&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)"  # 114
  "CT_SetXDateScale(&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)"  # 115
  "CT_GetFormatTexts(&L;&I;&I;&I;&I;&S;&S;&S)"  # 116
  "CT_SetFormatTexts(&L;&I;&I;&I;&I;&S;&S;&S)"  # 117
  "CT_SetLineAttributesArrays(&L;&Y;&Y;&Y;&Y)"  # 118
  "CT_SetFillAttributesArrays(&L;&Y;&Y;&Y)"  # 119
  "CT_SetDocumentAccess(&L;&L;&L)"  # 120
  "CT_GetDocumentAccess(&L;&L;&L)"  # 121
  @500 "CT_CreateChartDialog(&L;&I):L"
}

# The module's drawing preferences: the flag word (0x1000: the large
# placeholder only in an area large enough for it), the suffix of a chart
# window's title, a spare word.
resource 'DPRF' (14500, "Chart preferences") { word 0x1000 pstring 16 "(CT)" word 0 }
# The area menu bar's style: height, font (1: the application font), size,
# title spacing and baseline offset (-1: taken from the font), a spare word,
# the face (bold) and a spare byte.
resource 'MSTL' (14500, "Chart menu style") { word -1 1 9 -1 -1 0 byte 1 0 }
# The new areas' defaults: the default chart is saved through the host and
# asked of the host first.
resource 'Tmpl' (14500, "Chart area defaults") { byte 1 1 }

# -- the end of the entry point's block --

# -- the utilities: texts, alerts, questions, cursors, the progress dialog --

# Messages and questions of the chart module (AskUserIndexed takes one by
# its item; item 4 opens the note shown when areas made by commands were
# still open at shut-down, item 5 a document that could not be read).
resource 'STR#' (14510, "Chart messages") {
  "Save the changes to the chart document?"                      # 1
  "Replace the existing chart document?"                         # 2
  "Discard the changes to the chart document?"                   # 3
  "Chart areas opened by commands were still open and have been closed."  # 4
  "The chart document could not be read. Error: "                # 5
  "Printing the chart..."                                        # 6
}

# The system's file, memory and clipboard errors as ShowModuleError names
# them: item 1 is the prefix of a code without a text of its own (its
# number follows).
resource 'STR#' (14520, "Chart system errors") {
  "An error occurred: "  # 1
  "The name is not a valid file name."  # 2
  "The folder is full."  # 3
  "The disk is full."  # 4
  "A file with that name already exists."  # 5
  "The end of the file was reached."  # 6
  "The file is locked."  # 7
  "The file was not found."  # 8
  "The file is already open."  # 9
  "The file could not be renamed."  # 10
  "The disk could not be read or written."  # 11
  "The disk is not readable here."  # 12
  "The file is already open with write permission."  # 13
  "Too many files are open."  # 14
  "The volume is locked."  # 15
  "The file is busy."  # 16
  "There is no permission to write the file."  # 17
  "The disk is write-protected."  # 18
  "The file is already open for writing."  # 19
  "There is not enough memory."  # 20
  "The clipboard holds nothing of that kind."  # 21
}

# The chart module's own codes 1 to 66, item n for code n.
resource 'STR#' (14521, "Chart errors") {
  "The chart area is not open."  # 1
  "The text object cannot hold the whole text."  # 2
  "There is no menu item with that number."  # 3
  "That menu item is disabled."  # 4
  "No link or published item has that name."  # 5
  "There is no table with that number."  # 6
  "There is no field with that number, or it is the area's own storage field."  # 7
  "No picture could be made."  # 8
  "The argument is not valid."  # 9
  "The value is out of range."  # 10
  "The object reference is not valid."  # 11
  "No object has that number."  # 12
  "The object is not of the kind the command needs."  # 13
  "The member index is outside the group."  # 14
  "Nothing is selected."  # 15
  "The document holds no objects."  # 16
  "The file is not a chart document."  # 17
  "The chart document was made by an older version and cannot be read."  # 18
  "The chart document was made by a newer version and cannot be read."  # 19
  "Cancelled."  # 20
  "The published item is neither a picture nor a text table."  # 21
  "The object is already part of that publication."  # 22
  "The change would put an object outside the document."  # 23
  "The operation cannot be done now."  # 24
  "An image row is too wide."  # 25
  "A list cannot hold more than 32,700 objects."  # 26
  "The category array is empty."  # 27
  "There are more than 32,767 categories or values."  # 28
  "The series or value array is empty or does not match the categories."  # 29
  "There are more than 32,767 series."  # 30
  "That chart type is not available here."  # 31
  "The size option must be 1, 2 or 3."  # 32
  "That field cannot label a chart."  # 33
  "The value must be a number or a date, and a step must be above 0."  # 34
  "The arrays have the wrong type or different sizes."  # 35
  "The objects hold different values for that attribute."  # 36
  "That name is already published."  # 37
  "The text is empty."  # 38
  "The rectangle is too small, too large or outside the document."  # 39
  "The corner size must be between 0 and 100 points."  # 40
  "A colour component must be between 0 and 65,535."  # 41
  "The colour is not valid."  # 42
  "The palette index is outside the palette."  # 43
  "The clipboard holds no picture."  # 44
  "Every setting was asked to stay as it is."  # 45
  "No text object is being edited."  # 46
  "That axis is not valid for the chart."  # 47
  "The line selector must be 0 or 1."  # 48
  "A polygon needs 3 to 32,760 points."  # 49
  "The command cannot be used here."  # 50
  "The command cannot be used here."  # 51
  "None of the objects has that attribute."  # 52
  "The full path of the file would be longer than 255 characters."  # 53
  "The field is not a picture or BLOB field."  # 54
  "The chart type does not have that property."  # 55
  "A column of the text table is not numeric."  # 56
  "The text is not a table."  # 57
  "The text range is not valid."  # 58
  "The area has no print record."  # 59
  "The hidden window of a new area could not be made."  # 60
  "No colour palette is available."  # 61
  "That display option does not exist."  # 62
  "The command cannot be used here."  # 63
  "No font has that name or number."  # 64
  "The selection is empty."  # 65
  "The operation failed."  # 66
}

# The character list: 1 the check mark of the module's menus, 3 a spare,
# 4 and 5 the brackets around a table name in field labels, 6 and 7 the
# brackets of a field reference.
resource 'CHR#' (14510, "Chart characters") {
  word 7
  byte 0x12 0x20 0x20 0x5B 0x5D 0x5B 0x5D
}

# The cursors of the seven tools, in tool order: selection, text, line,
# rectangle, rounded rectangle, oval, polygon.
resource 'CURS' (14500, "Chart selection tool") {
  word 0x8000 0xC000 0xE000 0xF000 0xF800 0xFC00 0xFE00 0xFF00   # image
  word 0xF800 0xD800 0x9800 0x0C00 0x0C00 0x0600 0x0600 0x0000
  word 0x8000 0xC000 0xE000 0xF000 0xF800 0xFC00 0xFE00 0xFF00   # mask
  word 0xF800 0xD800 0x9800 0x0C00 0x0C00 0x0600 0x0600 0x0000
  word 1 1   # hot spot v, h
}

resource 'CURS' (14501, "Chart text tool") {
  word 0xEE00 0x1000 0x1000 0x1000 0x1000 0x1000 0x1000 0x1000   # image
  word 0x1000 0x1000 0x1000 0x1000 0x1000 0x1000 0xEE00 0x0000
  word 0xEE00 0x1000 0x1000 0x1000 0x1000 0x1000 0x1000 0x1000   # mask
  word 0x1000 0x1000 0x1000 0x1000 0x1000 0x1000 0xEE00 0x0000
  word 8 3   # hot spot v, h
}

resource 'CURS' (14502, "Chart line tool") {
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # image
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # mask
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 6 6   # hot spot v, h
}

resource 'CURS' (14503, "Chart rectangle tool") {
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # image
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # mask
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 6 6   # hot spot v, h
}

resource 'CURS' (14504, "Chart rounded rectangle tool") {
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # image
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # mask
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 6 6   # hot spot v, h
}

resource 'CURS' (14505, "Chart oval tool") {
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # image
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # mask
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 6 6   # hot spot v, h
}

resource 'CURS' (14506, "Chart polygon tool") {
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # image
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0200 0xFFF8 0x0200   # mask
  word 0x0200 0x0200 0x0200 0x0200 0x0200 0x0000 0x0000 0x0000
  word 6 6   # hot spot v, h
}

# The note shown once at shut-down when areas made by commands were left
# open: its text is 'STR#' 14510 item 4.
resource 'ALRT' (14536, "Chart areas closed") {
  word 0 0 110 380        # bounds
  word 14536              # items
  word 0x5555             # stages: OK is the default at every stage
}

resource 'DITL' (14536, "Chart areas closed") {
  word 1                  # two items
  # 1: OK
  long 0
  word 78 298 98 366
  byte 4                  # button
  pstring "OK"
  # 2: the message (the first text of the alert)
  long 0
  word 12 64 66 366
  byte 136                # static text, disabled
  pstring "^0"
}

# The progress dialog shown while a chart prints.
resource 'DLOG' (14514, "Chart printing") {
  word 0 0 80 300         # bounds
  word 1                  # procID: a modal box
  byte 0 0                # invisible until shown
  byte 0 0                # no close box
  long 0                  # refCon
  word 14514              # items
  pstring ""              # no title
}

resource 'DITL' (14514, "Chart printing") {
  word 0                  # one item
  # 1: the message
  long 0
  word 16 20 64 280
  byte 136                # static text, disabled
  pstring "Printing the chart..."
}

# The zoom box of an area's menu bar.
resource 'cicn' (9054, "ChartZoomBox") { png "images/ChartZoomBox.png" }

# -- the end of the utilities' block --

# -- the chart engine: options dialog titles and the standard display formats --

# The window titles of the chart module's dialogs, by the item each dialog
# reads (the chart types' options, the axes', the labels' and the rest);
# items no dialog reads are empty.
resource 'STR#' (14507, "Chart dialog titles") {
  ""                            # 1
  ""                            # 2
  ""                            # 3
  ""                            # 4
  "Category Axis"               # 5
  "Value Axis"                  # 6
  "Value Axis"                  # 7
  "Series Axis"                 # 8
  "3D Area Chart Options"       # 9
  "3D Column Chart Options"     # 10
  "3D Line Chart Options"       # 11
  "3D Spike Chart Options"      # 12
  "3D Surface Chart Options"    # 13
  "3D Triangle Chart Options"   # 14
  "3D View"                     # 15
  "Align Objects"               # 16
  "Area Chart Options"          # 17
  "Chart Type"                  # 18
  "Column Chart Options"        # 19
  "Depth"                       # 20
  "Field Format"                # 21
  "Font Size"                   # 22
  ""                            # 23
  "New Chart"                   # 24
  "Publish Link"                # 25
  "Legend"                      # 26
  "Line Chart Options"          # 27
  "Line Width"                  # 28
  "Merge Selection"             # 29
  ""                            # 30
  "Picture Chart Options"       # 31
  "Pie Chart Options"           # 32
  "Chart Preferences"           # 33
  "Round Corners"               # 34
  "Value Labels"                # 35
  "Choose a Field"              # 36
  ""                            # 37
  ""                            # 38
  ""                            # 39
  "X Axis"                      # 40
  "XY Chart Options"            # 41
  "Tips"                        # 42
}

# The standard display formats, offered in the format menus and recognised
# in typed formats: items 1 to 18 number formats, 19 to 24 date formats
# (date format numbers 1 to 6), 25 to 29 time formats (1 to 5).
resource 'STR#' (14511, "Chart display formats") {
  "###,##0"               # 1
  "###,##0.00"            # 2
  "##0"                   # 3
  "##0.0"                 # 4
  "##0.00"                # 5
  "##0.000"               # 6
  "-##0"                  # 7
  "-##0.00"               # 8
  "$###,##0"              # 9
  "$###,##0.00"           # 10
  "##0%"                  # 11
  "##0.0%"                # 12
  "##0.00%"               # 13
  "0.0E+00"               # 14
  "0.00E+00"              # 15
  "(###,##0)"             # 16
  "(###,##0.00)"          # 17
  "&"                     # 18
  "Short"                 # 19
  "Abbreviated"           # 20
  "Long"                  # 21
  "MM/DD/YYYY"            # 22
  "Month Day, Year"       # 23
  "Abbr: Month Day"       # 24
  "HH:MM:SS"              # 25
  "HH:MM"                 # 26
  "Hour Min Sec"          # 27
  "Hour Min"              # 28
  "HH:MM AM/PM"           # 29
}

# -- the end of the chart engine's block --

# --- pie: the picture chart's menus and default pictures ---
# The placements across a bar (the picture chart's options dialog,
# "vLiAlign") and the sizes of a picture cell ("vLiVert", "vLiHoriz").
resource 'MENU' (14554, "Picture placement") {
  word 14554 0 0 0 0
  long 0xFFFFFFFF
  pstring "Placement"
  pstring "Left" byte 0 0 0 0
  pstring "Centred" byte 0 0 0 0
  pstring "Right" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14550, "Picture size") {
  word 14550 0 0 0 0
  long 0xFFFFFFFF
  pstring "Size"
  pstring "Own size" byte 0 0 0 0
  pstring "Fit the bar" byte 0 0 0 0
  pstring "Repeat" byte 0 0 0 0
  byte 0
}

# The picture chart's default pictures, one per series in order: each
# shape of the five in each colour of the ten, 24 x 24 pixels, painted
# in a solid colour over white and recorded by q7rez's shape field.
resource 'PICT' (14700, "Chart picture 1", purgeable) { shape "rect" 24 24 204 34 34 }
resource 'PICT' (14701, "Chart picture 2", purgeable) { shape "oval" 24 24 34 153 51 }
resource 'PICT' (14702, "Chart picture 3", purgeable) { shape "diamond" 24 24 34 68 204 }
resource 'PICT' (14703, "Chart picture 4", purgeable) { shape "triangle" 24 24 230 170 0 }
resource 'PICT' (14704, "Chart picture 5", purgeable) { shape "bars" 24 24 136 51 170 }
resource 'PICT' (14705, "Chart picture 6", purgeable) { shape "rect" 24 24 221 102 0 }
resource 'PICT' (14706, "Chart picture 7", purgeable) { shape "oval" 24 24 102 102 102 }
resource 'PICT' (14707, "Chart picture 8", purgeable) { shape "diamond" 24 24 204 51 136 }
resource 'PICT' (14708, "Chart picture 9", purgeable) { shape "triangle" 24 24 85 136 0 }
resource 'PICT' (14709, "Chart picture 10", purgeable) { shape "bars" 24 24 204 34 34 }
resource 'PICT' (14710, "Chart picture 11", purgeable) { shape "rect" 24 24 34 68 204 }
resource 'PICT' (14711, "Chart picture 12", purgeable) { shape "oval" 24 24 230 170 0 }
resource 'PICT' (14712, "Chart picture 13", purgeable) { shape "diamond" 24 24 136 51 170 }
resource 'PICT' (14713, "Chart picture 14", purgeable) { shape "triangle" 24 24 0 153 170 }
resource 'PICT' (14714, "Chart picture 15", purgeable) { shape "bars" 24 24 221 102 0 }
resource 'PICT' (14715, "Chart picture 16", purgeable) { shape "rect" 24 24 204 51 136 }
resource 'PICT' (14716, "Chart picture 17", purgeable) { shape "oval" 24 24 85 136 0 }
resource 'PICT' (14717, "Chart picture 18", purgeable) { shape "diamond" 24 24 204 34 34 }
resource 'PICT' (14718, "Chart picture 19", purgeable) { shape "triangle" 24 24 34 153 51 }
resource 'PICT' (14719, "Chart picture 20", purgeable) { shape "bars" 24 24 34 68 204 }
resource 'PICT' (14720, "Chart picture 21", purgeable) { shape "rect" 24 24 136 51 170 }
resource 'PICT' (14721, "Chart picture 22", purgeable) { shape "oval" 24 24 0 153 170 }
resource 'PICT' (14722, "Chart picture 23", purgeable) { shape "diamond" 24 24 221 102 0 }
resource 'PICT' (14723, "Chart picture 24", purgeable) { shape "triangle" 24 24 102 102 102 }
resource 'PICT' (14724, "Chart picture 25", purgeable) { shape "bars" 24 24 204 51 136 }
resource 'PICT' (14725, "Chart picture 26", purgeable) { shape "rect" 24 24 204 34 34 }
resource 'PICT' (14726, "Chart picture 27", purgeable) { shape "oval" 24 24 34 153 51 }
resource 'PICT' (14727, "Chart picture 28", purgeable) { shape "diamond" 24 24 34 68 204 }
resource 'PICT' (14728, "Chart picture 29", purgeable) { shape "triangle" 24 24 230 170 0 }
resource 'PICT' (14729, "Chart picture 30", purgeable) { shape "bars" 24 24 136 51 170 }
resource 'PICT' (14730, "Chart picture 31", purgeable) { shape "rect" 24 24 221 102 0 }
resource 'PICT' (14731, "Chart picture 32", purgeable) { shape "oval" 24 24 102 102 102 }
resource 'PICT' (14732, "Chart picture 33", purgeable) { shape "diamond" 24 24 204 51 136 }
resource 'PICT' (14733, "Chart picture 34", purgeable) { shape "triangle" 24 24 85 136 0 }
resource 'PICT' (14734, "Chart picture 35", purgeable) { shape "bars" 24 24 204 34 34 }
resource 'PICT' (14735, "Chart picture 36", purgeable) { shape "rect" 24 24 34 68 204 }
resource 'PICT' (14736, "Chart picture 37", purgeable) { shape "oval" 24 24 230 170 0 }
resource 'PICT' (14737, "Chart picture 38", purgeable) { shape "diamond" 24 24 136 51 170 }
resource 'PICT' (14738, "Chart picture 39", purgeable) { shape "triangle" 24 24 0 153 170 }
resource 'PICT' (14739, "Chart picture 40", purgeable) { shape "bars" 24 24 221 102 0 }
resource 'PICT' (14740, "Chart picture 41", purgeable) { shape "rect" 24 24 204 51 136 }
resource 'PICT' (14741, "Chart picture 42", purgeable) { shape "oval" 24 24 85 136 0 }
resource 'PICT' (14742, "Chart picture 43", purgeable) { shape "diamond" 24 24 204 34 34 }
resource 'PICT' (14743, "Chart picture 44", purgeable) { shape "triangle" 24 24 34 153 51 }
resource 'PICT' (14744, "Chart picture 45", purgeable) { shape "bars" 24 24 34 68 204 }
resource 'PICT' (14745, "Chart picture 46", purgeable) { shape "rect" 24 24 136 51 170 }
resource 'PICT' (14746, "Chart picture 47", purgeable) { shape "oval" 24 24 0 153 170 }
resource 'PICT' (14747, "Chart picture 48", purgeable) { shape "diamond" 24 24 221 102 0 }
resource 'PICT' (14748, "Chart picture 49", purgeable) { shape "triangle" 24 24 102 102 102 }
resource 'PICT' (14749, "Chart picture 50", purgeable) { shape "bars" 24 24 204 51 136 }
# --- end pie ---
# -- areaevents: chart areas and area events --
# The untitled window's name (item 1, followed by the window count) and the
# area layer's messages.
resource 'STR#' (14512, "Chart area texts") {
  "Chart "                                             # 1: untitled window
  "Save the changes to this chart before closing?"     # 2: the close question
  ""                                                   # 3
  ""                                                   # 4
  ""                                                   # 5
  ""                                                   # 6
  ""                                                   # 7
  ""                                                   # 8
  "Printing ^0 of ^1"                                  # 9: printing progress (record of records)
  ""                                                   # 10
  ""                                                   # 11
  "Save the changes to"                                # 12: the save question
  "^0 records selected"                                # 13: records of a selection
  ""                                                   # 14
  ""                                                   # 15
  "Other format"                                       # 16: a format of one's own
  "Fields"                                             # 17: the creation dialog's list title
  ""                                                   # 18
  "Choose a category and at least one series."         # 19: the creation dialog's message
  ""                                                   # 20
  "The X and Y lists must hold as many fields."        # 21: the XY creation message
  "New chart"                                          # 22: tip: the chart button
  "Makes a chart of the data you choose."              # 23
  "Chart type"                                         # 24: tip: the chart button over a chart
  "Changes the type of the selected chart."            # 25
  "Selection"                                          # 26: tips of the tools, two each
  "Selects, moves and resizes objects."                # 27
  "Text"                                               # 28
  "Types a text block."                                # 29
  "Line"                                               # 30
  "Draws a line."                                      # 31
  "Rectangle"                                          # 32
  "Draws a rectangle."                                 # 33
  "Rounded rectangle"                                  # 34
  "Draws a rectangle with rounded corners."            # 35
  "Oval"                                               # 36
  "Draws an oval."                                     # 37
  "Polygon"                                            # 38
  "Draws a polygon, a click at each corner."           # 39
}

# The placeholder of an area drawn in design mode: the storage description
# (items 1 to 3; "$" becomes the table and field name) and the texts of an
# area of no table (4) and of a table's area without a name (5).
resource 'STR#' (14522, "Chart area placeholder") {
  "Stored in $"                                  # 1
  "$ is not a picture or BLOB field"             # 2
  "No field $ stores this chart"                 # 3
  "Chart area"                                   # 4
  "Chart area without a name"                    # 5
}

# The placeholder's icon: a small column chart in a frame.
resource 'ICON' (14540, "Chart area placeholder") {
  word 0xFFFF 0xFFFF 0x8000 0x0001 0x8000 0x0001 0x8000 0x0001
  word 0x8000 0x0001 0x8000 0x0F01 0x8000 0x0901 0x8000 0x0901
  word 0x8000 0x0901 0x8000 0x0901 0x8000 0xF901 0x8000 0x9901
  word 0x8000 0x9901 0x8000 0x9901 0x800F 0x9901 0x8009 0x9901
  word 0x8009 0x9901 0x8009 0x9901 0x80F9 0x9901 0x8099 0x9901
  word 0x8099 0x9901 0x8099 0x9901 0x8099 0x9901 0x8099 0x9901
  word 0x8099 0x9901 0x8099 0x9901 0x8FFF 0xFFF1 0x8000 0x0001
  word 0x8000 0x0001 0x8000 0x0001 0x8000 0x0001 0xFFFF 0xFFFF
}

# The grow box of an active area in a window of its own (16 by 16 in the
# icon's top left corner).
resource 'ICON' (14541, "Chart area grow box") {
  word 0x0000 0x0000 0x7FFE 0x0000 0x4002 0x0000 0x4002 0x0000
  word 0x47F2 0x0000 0x4412 0x0000 0x4412 0x0000 0x4412 0x0000
  word 0x4412 0x0000 0x47F2 0x0000 0x4002 0x0000 0x4002 0x0000
  word 0x4002 0x0000 0x4002 0x0000 0x7FFE 0x0000 0x0000 0x0000
  word 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000
  word 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000
  word 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000
  word 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000
}
# -- end of areaevents --

# -- areaview: the chart type button and the tool palette's icons, up and pressed (+ 200),
# drawn by resources/images/source/chart_tool_icons.py.
resource 'cicn' (14510, "ChartTool14510") { png "images/ChartTool14510.png" }
resource 'cicn' (14710, "ChartTool14710") { png "images/ChartTool14710.png" }
resource 'cicn' (14520, "ChartTool14520") { png "images/ChartTool14520.png" }
resource 'cicn' (14720, "ChartTool14720") { png "images/ChartTool14720.png" }
resource 'cicn' (14521, "ChartTool14521") { png "images/ChartTool14521.png" }
resource 'cicn' (14721, "ChartTool14721") { png "images/ChartTool14721.png" }
resource 'cicn' (14522, "ChartTool14522") { png "images/ChartTool14522.png" }
resource 'cicn' (14722, "ChartTool14722") { png "images/ChartTool14722.png" }
resource 'cicn' (14523, "ChartTool14523") { png "images/ChartTool14523.png" }
resource 'cicn' (14723, "ChartTool14723") { png "images/ChartTool14723.png" }
resource 'cicn' (14524, "ChartTool14524") { png "images/ChartTool14524.png" }
resource 'cicn' (14724, "ChartTool14724") { png "images/ChartTool14724.png" }
resource 'cicn' (14525, "ChartTool14525") { png "images/ChartTool14525.png" }
resource 'cicn' (14725, "ChartTool14725") { png "images/ChartTool14725.png" }
resource 'cicn' (14526, "ChartTool14526") { png "images/ChartTool14526.png" }
resource 'cicn' (14726, "ChartTool14726") { png "images/ChartTool14726.png" }
# -- the end of areaview's block --

# -- areastate: an area's fill patterns ('PAT#' 14500) and pen patterns ('PAT#' 14501),
# loaded into each new area (chart/editor/ChartAreaState.cpp); a pattern index counts
# from 1. Both start as the system patterns 1 to 33, in their order.
resource 'PAT#' (14500, "Chart fill patterns") {
  word 33
  hex "FFFFFFFFFFFFFFFF"   #  1 solid black
  hex "FFDDFF77FFDDFF77"   #  2 dark grey (7/8)
  hex "DD77DD77DD77DD77"   #  3 dark grey (3/4)
  hex "AA55AA55AA55AA55"   #  4 grey (1/2)
  hex "8822882288228822"   #  5 light grey (1/4)
  hex "8800220088002200"   #  6 light grey (1/8)
  hex "8000080080000800"   #  7 sparse dots (1/16)
  hex "0000000000000000"   #  8 white
  hex "FF00FF00FF00FF00"   #  9 horizontal lines, every row
  hex "FF000000FF000000"   # 10 horizontal lines, every 4th row
  hex "FF00000000000000"   # 11 horizontal lines, every 8th row
  hex "FFFF0000FFFF0000"   # 12 thick horizontal bands
  hex "AAAAAAAAAAAAAAAA"   # 13 vertical lines, every column
  hex "8888888888888888"   # 14 vertical lines, every 4th column
  hex "8080808080808080"   # 15 vertical lines, every 8th column
  hex "CCCCCCCCCCCCCCCC"   # 16 thick vertical bands
  hex "FF80808080808080"   # 17 grid 8 x 8
  hex "FF888888FF888888"   # 18 grid 4 x 4
  hex "AA80008000800080"   # 19 dotted grid 8 x 8
  hex "FFAAFFAAFFAAFFAA"   # 20 dense grid 2 x 2
  hex "0102040810204080"   # 21 diagonal up, every 8th
  hex "8040201008040201"   # 22 diagonal down, every 8th
  hex "1122448811224488"   # 23 diagonal up, every 4th
  hex "8844221188442211"   # 24 diagonal down, every 4th
  hex "03060C183060C081"   # 25 thick diagonal up
  hex "C06030180C060381"   # 26 thick diagonal down
  hex "8142241818244281"   # 27 cross-hatch, every 8th
  hex "9966669999666699"   # 28 cross-hatch, every 4th
  hex "FF808080FF080808"   # 29 bricks
  hex "F0F0F0F00F0F0F0F"   # 30 checkerboard 4 x 4
  hex "CCCC3333CCCC3333"   # 31 checkerboard 2 x 2
  hex "1028448244281000"   # 32 diamonds
  hex "8080413E080814E3"   # 33 scales
}
resource 'PAT#' (14501, "Chart pen patterns") {
  word 33
  hex "FFFFFFFFFFFFFFFF"   #  1 solid black
  hex "FFDDFF77FFDDFF77"   #  2 dark grey (7/8)
  hex "DD77DD77DD77DD77"   #  3 dark grey (3/4)
  hex "AA55AA55AA55AA55"   #  4 grey (1/2)
  hex "8822882288228822"   #  5 light grey (1/4)
  hex "8800220088002200"   #  6 light grey (1/8)
  hex "8000080080000800"   #  7 sparse dots (1/16)
  hex "0000000000000000"   #  8 white
  hex "FF00FF00FF00FF00"   #  9 horizontal lines, every row
  hex "FF000000FF000000"   # 10 horizontal lines, every 4th row
  hex "FF00000000000000"   # 11 horizontal lines, every 8th row
  hex "FFFF0000FFFF0000"   # 12 thick horizontal bands
  hex "AAAAAAAAAAAAAAAA"   # 13 vertical lines, every column
  hex "8888888888888888"   # 14 vertical lines, every 4th column
  hex "8080808080808080"   # 15 vertical lines, every 8th column
  hex "CCCCCCCCCCCCCCCC"   # 16 thick vertical bands
  hex "FF80808080808080"   # 17 grid 8 x 8
  hex "FF888888FF888888"   # 18 grid 4 x 4
  hex "AA80008000800080"   # 19 dotted grid 8 x 8
  hex "FFAAFFAAFFAAFFAA"   # 20 dense grid 2 x 2
  hex "0102040810204080"   # 21 diagonal up, every 8th
  hex "8040201008040201"   # 22 diagonal down, every 8th
  hex "1122448811224488"   # 23 diagonal up, every 4th
  hex "8844221188442211"   # 24 diagonal down, every 4th
  hex "03060C183060C081"   # 25 thick diagonal up
  hex "C06030180C060381"   # 26 thick diagonal down
  hex "8142241818244281"   # 27 cross-hatch, every 8th
  hex "9966669999666699"   # 28 cross-hatch, every 4th
  hex "FF808080FF080808"   # 29 bricks
  hex "F0F0F0F00F0F0F0F"   # 30 checkerboard 4 x 4
  hex "CCCC3333CCCC3333"   # 31 checkerboard 2 x 2
  hex "1028448244281000"   # 32 diamonds
  hex "8080413E080814E3"   # 33 scales
}
# -- the end of areastate's block --

# --- menus: the module's 25 menus and the definition data of 'MDEF' 256 ---
# Menu n is 'MENU' 14500 + n with id n. An item whose key is 27 opens the
# submenu whose index is its mark. Separators ('-') are disabled by the
# loader, so every enable flag is set here.
resource 'MENU' (14501, "Chart menu 1") {
  word 1 0 0 0 0
  long 0xFFFFFFFF
  pstring "Apple"
  pstring "About Q7 Chart..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14502, "Chart menu 2") {
  word 2 0 0 0 0
  long 0xFFFFFFFF
  pstring "File"
  pstring "New" byte 0 78 0 0
  pstring "Open..." byte 0 79 0 0
  pstring "Open Picture..." byte 0 0 0 0
  pstring "Save" byte 0 83 0 0
  pstring "Save As..." byte 0 0 0 0
  pstring "Save As Picture..." byte 0 0 0 0
  pstring "Save Selection As Picture..." byte 0 0 0 0
  pstring "Save As Default" byte 0 0 0 0
  pstring "-" byte 0 0 0 0
  pstring "Page Setup..." byte 0 0 0 0
  pstring "Print..." byte 0 80 0 0
  pstring "Print Merged..." byte 0 0 0 0
  pstring "-" byte 0 0 0 0
  pstring "Edit In Window" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14503, "Chart menu 3") {
  word 3 0 0 0 0
  long 0xFFFFFFFF
  pstring "Edit"
  pstring "Undo" byte 0 90 0 0
  pstring "-" byte 0 0 0 0
  pstring "Cut" byte 0 88 0 0
  pstring "Copy" byte 0 67 0 0
  pstring "Paste" byte 0 86 0 0
  pstring "Clear" byte 0 0 0 0
  pstring "Duplicate" byte 0 68 0 0
  pstring "-" byte 0 0 0 0
  pstring "Select All" byte 0 65 0 0
  pstring "-" byte 0 0 0 0
  pstring "Preferences..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14504, "Chart menu 4") {
  word 4 0 0 0 0
  long 0xFFFFFFFF
  pstring "Text"
  pstring "Font" byte 0 27 8 0
  pstring "Size" byte 0 27 9 0
  pstring "Style" byte 0 27 10 0
  pstring "Colour" byte 0 27 11 0
  pstring "Alignment" byte 0 27 12 0
  byte 0
}
resource 'MENU' (14505, "Chart menu 5") {
  word 5 0 0 0 0
  long 0xFFFFFFFF
  pstring "Chart"
  pstring "2-D Type" byte 0 27 13 0
  pstring "3-D Type" byte 0 27 14 0
  pstring "Axes" byte 0 27 15 0
  pstring "Grid Lines" byte 0 27 16 0
  pstring "Legend..." byte 0 0 0 0
  pstring "Depth..." byte 0 0 0 0
  pstring "Values..." byte 0 0 0 0
  pstring "Tips..." byte 0 0 0 0
  pstring "Format" byte 0 0 0 0
  pstring "Titles" byte 0 27 17 0
  pstring "Refresh" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14506, "Chart menu 6") {
  word 6 0 0 0 0
  long 0xFFFFFFFF
  pstring "Shape"
  pstring "Fill Pattern" byte 0 27 19 0
  pstring "Fill Colour" byte 0 27 20 0
  pstring "-" byte 0 0 0 0
  pstring "Line Pattern" byte 0 27 21 0
  pstring "Line Colour" byte 0 27 22 0
  pstring "-" byte 0 0 0 0
  pstring "Line Width" byte 0 27 23 0
  pstring "Arrow Heads" byte 0 27 24 0
  pstring "-" byte 0 0 0 0
  pstring "Round Corners..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14507, "Chart menu 7") {
  word 7 0 0 0 0
  long 0xFFFFFFFF
  pstring "Document"
  pstring "Insert Field Reference" byte 0 0 0 0
  pstring "Publish..." byte 0 0 0 0
  pstring "Subscribe..." byte 0 0 0 0
  pstring "Links..." byte 0 0 0 0
  pstring "-" byte 0 0 0 0
  pstring "Show Values" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14508, "Chart menu 8") {
  word 8 0 0 0 0
  long 0xFFFFFFFF
  pstring "Font"
  byte 0
}
resource 'MENU' (14509, "Chart menu 9") {
  word 9 0 0 0 0
  long 0xFFFFFFFF
  pstring "Size"
  pstring "9" byte 0 0 0 0
  pstring "10" byte 0 0 0 0
  pstring "12" byte 0 0 0 0
  pstring "14" byte 0 0 0 0
  pstring "18" byte 0 0 0 0
  pstring "24" byte 0 0 0 0
  pstring "Other..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14510, "Chart menu 10") {
  word 10 0 0 0 0
  long 0xFFFFFFFF
  pstring "Style"
  pstring "Plain" byte 0 0 0 0
  pstring "Bold" byte 0 0 0 0
  pstring "Italic" byte 0 0 0 0
  pstring "Underline" byte 0 0 0 0
  pstring "Outline" byte 0 0 0 0
  pstring "Shadow" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14511, "Chart menu 11") {
  word 11 0 0 0 0
  long 0xFFFFFFFF
  pstring "Text Colour"
  pstring "Black" byte 0 0 0 0
  pstring "Red" byte 0 0 0 0
  pstring "Green" byte 0 0 0 0
  pstring "Blue" byte 0 0 0 0
  pstring "Cyan" byte 0 0 0 0
  pstring "Magenta" byte 0 0 0 0
  pstring "Yellow" byte 0 0 0 0
  pstring "Other..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14512, "Chart menu 12") {
  word 12 0 0 0 0
  long 0xFFFFFFFF
  pstring "Alignment"
  pstring "Left" byte 0 0 0 0
  pstring "Centre" byte 0 0 0 0
  pstring "Right" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14513, "Chart menu 13") {
  word 13 0 0 0 0
  long 0xFFFFFFFF
  pstring "2-D Type"
  pstring "Area" byte 0 0 0 0
  pstring "Column" byte 0 0 0 0
  pstring "Line" byte 0 0 0 0
  pstring "Pie" byte 0 0 0 0
  pstring "Picture" byte 0 0 0 0
  pstring "Scatter" byte 0 0 0 0
  pstring "XY" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14514, "Chart menu 14") {
  word 14 0 0 0 0
  long 0xFFFFFFFF
  pstring "3-D Type"
  pstring "3-D Column" byte 0 0 0 0
  pstring "3-D Line" byte 0 0 0 0
  pstring "3-D Area" byte 0 0 0 0
  pstring "3-D Surface" byte 0 0 0 0
  pstring "3-D Triangle" byte 0 0 0 0
  pstring "3-D Spike" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14515, "Chart menu 15") {
  word 15 0 0 0 0
  long 0xFFFFFFFF
  pstring "Axes"
  pstring "X Axis..." byte 0 0 0 0
  pstring "Y Axis..." byte 0 0 0 0
  pstring "Z Axis..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14516, "Chart menu 16") {
  word 16 0 0 0 0
  long 0xFFFFFFFF
  pstring "Grid Lines"
  pstring "X Grid Lines..." byte 0 0 0 0
  pstring "Y Grid Lines..." byte 0 0 0 0
  pstring "Z Grid Lines..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14517, "Chart menu 17") {
  word 17 0 0 0 0
  long 0xFFFFFFFF
  pstring "Titles"
  pstring "Chart Title..." byte 0 0 0 0
  pstring "X Title..." byte 0 0 0 0
  pstring "Y Title..." byte 0 0 0 0
  pstring "Z Title..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14518, "Chart menu 18") {
  word 18 0 0 0 0
  long 0xFFFFFFFF
  pstring "View"
  pstring "Menu Bar" byte 0 0 0 0
  pstring "Tool Palette" byte 0 0 0 0
  pstring "Chart Button" byte 0 0 0 0
  pstring "Scroll Bars" byte 0 0 0 0
  pstring "Rulers" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14519, "Chart menu 19") {
  word 19 0 0 0 0
  long 0xFFFFFFFF
  pstring "Fill Pattern"
  pstring "None" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14520, "Chart menu 20") {
  word 20 0 0 0 0
  long 0xFFFFFFFF
  pstring "Fill Colour"
  pstring "Black" byte 0 0 0 0
  pstring "Red" byte 0 0 0 0
  pstring "Green" byte 0 0 0 0
  pstring "Blue" byte 0 0 0 0
  pstring "Cyan" byte 0 0 0 0
  pstring "Magenta" byte 0 0 0 0
  pstring "Yellow" byte 0 0 0 0
  pstring "Other..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14521, "Chart menu 21") {
  word 21 0 0 0 0
  long 0xFFFFFFFF
  pstring "Line Pattern"
  pstring "None" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14522, "Chart menu 22") {
  word 22 0 0 0 0
  long 0xFFFFFFFF
  pstring "Line Colour"
  pstring "Black" byte 0 0 0 0
  pstring "Red" byte 0 0 0 0
  pstring "Green" byte 0 0 0 0
  pstring "Blue" byte 0 0 0 0
  pstring "Cyan" byte 0 0 0 0
  pstring "Magenta" byte 0 0 0 0
  pstring "Yellow" byte 0 0 0 0
  pstring "Other..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14523, "Chart menu 23") {
  word 23 0 0 0 0
  long 0xFFFFFFFF
  pstring "Line Width"
  pstring "Hairline" byte 0 0 0 0
  pstring "1 Point" byte 0 0 0 0
  pstring "2 Points" byte 0 0 0 0
  pstring "4 Points" byte 0 0 0 0
  pstring "6 Points" byte 0 0 0 0
  pstring "Other..." byte 0 0 0 0
  byte 0
}
resource 'MENU' (14524, "Chart menu 24") {
  word 24 0 0 0 0
  long 0xFFFFFFFF
  pstring "Arrow Heads"
  pstring "None" byte 0 0 0 0
  pstring "At Start" byte 0 0 0 0
  pstring "At End" byte 0 0 0 0
  pstring "Both Ends" byte 0 0 0 0
  byte 0
}
resource 'MENU' (14525, "Chart menu 25") {
  word 25 0 0 0 0
  long 0xFFFFFFFF
  pstring "Arrange"
  pstring "Bring To Front" byte 0 0 0 0
  pstring "Send To Back" byte 0 0 0 0
  pstring "Bring Forward" byte 0 0 0 0
  pstring "Send Backward" byte 0 0 0 0
  pstring "-" byte 0 0 0 0
  pstring "Align..." byte 0 0 0 0
  pstring "-" byte 0 0 0 0
  pstring "Group" byte 0 71 0 0
  pstring "Ungroup" byte 0 85 0 0
  byte 0
}
# The parameters the custom menu definitions read: words 0 to 5 spare,
# word 6 the menu size and word 7 the menu font, which a pop-up in an area
# sets to 9 and the application font while it is up.
resource 'MDEF' (256, "Chart menu definition") { word 0 0 0 0 0 0 9 1 }
# --- end menus ---
