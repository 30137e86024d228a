# The application's own resources. Compiled by tools/q7rez into
# Q7Server.rsrc in the build tree (see docs/formats/resource-file.md).
# Texts are UTF-8 here and stored in Mac Roman.

# Units and markers of times written and read as text.
resource 'STR#' (149, "Time units") {
  " hour "       # 1-3 singular
  " minute "
  " second "
  " hours "      # 4-6 plural
  " minutes "
  " seconds "
  ":"            # 7 time separator
  " AM"          # 8 morning marker
  " PM"          # 9 evening marker
  "PM"           # 10 what parsing looks for to recognise an evening time
}

# The names a component gives its undo and redo commands, as they stand
# and when there is nothing to undo or redo.
resource 'STR#' (9002, "Edit command names") {
  "Undo"         # 1 undo
  "Redo"         # 2 redo
  "Can't Undo"   # 3 undo, nothing to undo
  "Can't Redo"   # 4 redo, nothing to redo
}

# The words of booleans written and read as text.
resource 'STR#' (9003, "Boolean words") {
  "False"        # 1
  "True"         # 2
}

# The application's settings: seventeen 16-bit values read once at start-up
# (shell/InitApplication.cpp). 0 leaves a setting at its default.
resource 'INT4' (0, "Settings") {
  word 1 12 10 0 12      # 1-5 interface fonts: font, two sizes, second font, its size
  word 1 12 10 0 12      # 6-10 the same on other systems
  word 0 0 0 0           # 11-14 unused
  word 0 0 0             # 15-17 date and time display settings: the defaults
}

# Stack sizes in bytes per process kind (shell/ProcessCreation.cpp); a kind
# without one gets 512 KB. The kinds that run methods get room for deep
# calls; a fiber's stack is only touched as it is used.
resource 'QSTK' (3, "Database methods") { long 1048576 }
resource 'QSTK' (4, "About window") { long 262144 }
resource 'QSTK' (5, "Client processes") { long 1048576 }
resource 'QSTK' (8, "Web processes") { long 1048576 }
resource 'QSTK' (9, "Core processes") { long 524288 }

# Present: a server running as a service converts a structure of an older
# version without asking, as nobody is there to answer. Only its presence
# counts.
resource 'TRUC' (128, "Convert unattended") { }

# The cache's settings ('mem!' -2 to -8, 'LCKM' -1) are preferences of each
# database, kept in its structure; they are not application resources, and
# their defaults live with the code that reads them (shell/CacheMemory.h).

# Number, date and time formats: the server's own, whatever the locale it is
# started in. Layout by byte offset: 0 decimal separator, 1 thousands
# separator, 2 list separator, 3-5 currency symbol, 6 currency format,
# 7 date order (0 month-day-year), 8 short date flags (128 century,
# 64 leading zero of the month, 32 of the day), 9 date separator,
# 10 time cycle (0 24 hours, 255 12 hours), 11 time format, 12-15 morning
# marker, 16-19 evening marker, 20 time separator, 21-28 time suffixes,
# 29 metric (255) or not (0), 30-31 version.
resource 'itl0' (0, "Formats") {
  string ".,;"           # 0-2 separators: decimal, thousands, list
  string "$"  byte 0 0   # 3-5 currency symbol
  byte 0                 # 6 currency format
  byte 0                 # 7 month-day-year
  byte 0                 # 8 short years, no leading zeros
  string "/"             # 9 date separator
  byte 255               # 10 12-hour clock
  byte 0                 # 11
  string "AM" byte 0 0   # 12-15
  string "PM" byte 0 0   # 16-19
  string ":"             # 20 time separator
  byte 0 0 0 0 0 0 0 0   # 21-28
  byte 0                 # 29
  word 0                 # 30-31
}

# Day and month names, each a length-prefixed name in 16 bytes: Sunday
# first, then January to December; then four option bytes, the last being
# how many characters an abbreviated name keeps; then 24 unused bytes.
# Id 0 names the days and months of the platform's date texts; id 2000
# those of the long date formats the language writes (5 and above).
resource 'itl1' (0, "Names") {
  pstring 16 "Sunday"  pstring 16 "Monday"  pstring 16 "Tuesday"
  pstring 16 "Wednesday"  pstring 16 "Thursday"  pstring 16 "Friday"
  pstring 16 "Saturday"
  pstring 16 "January"  pstring 16 "February"  pstring 16 "March"
  pstring 16 "April"  pstring 16 "May"  pstring 16 "June"  pstring 16 "July"
  pstring 16 "August"  pstring 16 "September"  pstring 16 "October"
  pstring 16 "November"  pstring 16 "December"
  byte 0 0 0 3           # 304-307: 307 abbreviations keep three characters
  long 0 0 0 0 0 0       # 308-331
}

resource 'itl1' (2000, "Long date names") {
  pstring 16 "Sunday"  pstring 16 "Monday"  pstring 16 "Tuesday"
  pstring 16 "Wednesday"  pstring 16 "Thursday"  pstring 16 "Friday"
  pstring 16 "Saturday"
  pstring 16 "January"  pstring 16 "February"  pstring 16 "March"
  pstring 16 "April"  pstring 16 "May"  pstring 16 "June"  pstring 16 "July"
  pstring 16 "August"  pstring 16 "September"  pstring 16 "October"
  pstring 16 "November"  pstring 16 "December"
  byte 0 0 0 3           # 304-307
  long 0 0 0 0 0 0       # 308-331
}

# The 36 system patterns, copied at start-up into the program's pattern
# table (shell/InitApplication.cpp) for the pattern numbers forms and the
# language use. A count word, then 8 bytes per pattern, top row first, the
# most significant bit at the left. Our own set: solid, greys, lines, grids,
# diagonals and a few textures; every pattern differs.
resource 'PAT#' (0, "System patterns") {
  word 36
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
  hex "8850200288052000"   # 34 weave
  hex "F000000000F00000"   # 35 dashes
  hex "0022007700220000"   # 36 stars
}

# The default style sheet: one entry of a style sheet table (name, id,
# variant count, five font specifications of a 64-byte name, the font number
# filled in when the table is loaded, size and face), 376 bytes. A structure
# without style sheets starts with a table of this one entry
# (framework/system/StyleSheets.cpp). The sans family, 12 points, plain.
resource 'Styl' (803, "Default style sheet") {
  pstring 32 "Default"
  word 0 5                # id, variant count
  pstring 64 "DejaVu Sans" word 0 byte 12 byte 0   # variant 0
  pstring 64 "DejaVu Sans" word 0 byte 12 byte 0   # variant 1
  pstring 64 "DejaVu Sans" word 0 byte 12 byte 0   # variant 2
  pstring 64 "DejaVu Sans" word 0 byte 12 byte 0   # variant 3
  pstring 64 "DejaVu Sans" word 0 byte 12 byte 0   # variant 4
}

# The font that shows method code: the same 376-byte layout, of which the
# code font reads variant 2 (systems before 0x1000) or variant 3 (later
# ones): a 64-byte name and, at byte 66, the size (shell/CodeFont.cpp).
# The mono family, 10 points.
resource 'Styl' (805, "Code font") {
  pstring 32 "Code"
  word 0 5
  pstring 64 "DejaVu Sans Mono" word 0 byte 10 byte 0   # variant 0
  pstring 64 "DejaVu Sans Mono" word 0 byte 10 byte 0   # variant 1
  pstring 64 "DejaVu Sans Mono" word 0 byte 10 byte 0   # variant 2
  pstring 64 "DejaVu Sans Mono" word 0 byte 10 byte 0   # variant 3
  pstring 64 "DejaVu Sans Mono" word 0 byte 10 byte 0   # variant 4
}

# The colours and faces method code shows its tokens in, by the token's
# style (shell/CodeFont.h): red, green and blue words, the face (1 bold,
# 2 italic, 4 underline) and a byte of padding.
resource 'CSty' (805, "Code styles") {
  word 0x0000 0x0000 0x0000 byte 0 0   #  0 operators, punctuation, constants
  word 0x0000 0x0000 0xA000 byte 0 0   #  1 fields and tables
  word 0xCC00 0x0000 0x0000 byte 2 0   #  2 a field the structure no longer has
  word 0x0000 0x6600 0x0000 byte 0 0   #  3 process variables
  word 0x0000 0x3300 0x9900 byte 0 0   #  4 method calls
  word 0x0000 0x0000 0x0000 byte 1 0   #  5 commands
  word 0x0000 0x0000 0x0000 byte 1 0   #  6 control keywords
  word 0x6600 0x0000 0x6600 byte 1 0   #  7 plug-in routines
  word 0xDD00 0x0000 0x0000 byte 0 0   #  8 unresolved text
  word 0x7000 0x7000 0x7000 byte 2 0   #  9 comments
  word 0x0000 0x6600 0x6600 byte 0 0   # 10 local variables
  word 0x6600 0x3300 0x0000 byte 0 0   # 11 parameters
  word 0x9900 0x4C00 0x0000 byte 0 0   # 12 interprocess variables
  word 0x5500 0x0000 0x9900 byte 4 0   # 13 constant names
}
