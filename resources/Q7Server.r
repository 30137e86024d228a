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
