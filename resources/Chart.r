# The chart module's own resources (plug-in 14500): the command names of its
# language commands, its preferences and templates, its texts, alerts,
# cursors and icons. The wording and the images are ours.

# -- the entry point, the globals and the commands' names --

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
