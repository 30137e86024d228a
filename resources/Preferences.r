# The settings the Database Properties dialog edits and the application's
# defaults behind them: sort orders, shortcut keys, number forms, the
# standard menus of a new database, and the names of the preference files.

# Sort orders. 'Q7TR': the code, the 'TRIC' ids of the ordering, the order
# map and the weight table, then the 'TRI2' id holding the code again.
# "Standard" (17476) is the comparison's own default order written out:
# the map folds case and marks, the weight ranks each character, and the
# ordering lists the characters by weight. "Character codes" (2) compares
# the bytes as they are.
resource 'Q7TR' (1, "Standard") { word 17476 1001 1002 1003 1 }
resource 'Q7TR' (2, "Character codes") { word 2 2001 2002 2003 2 }
resource 'TRI2' (1, "Standard") { word 17476 }
resource 'TRI2' (2, "Character codes") { word 2 }
# The application's sort order until its preferences choose another.
resource 'TRI2' (3, "Application sort order") { word 17476 }
resource 'TRIC' (1001, "Standard ordering") {
  hex "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
  hex "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D AD 3E"
  hex "3F 40 41 61 CB E7 E5 CC 80 81 88 87 89 8B 8A 8C 42 62 43 63 82 8D 44 64 45 65 E9 83 E6 E8 8F 8E"
  hex "90 91 46 66 47 67 48 68 49 69 ED EA EB EC 93 92 94 95 F5 4A 6A 4B 6B 4C 6C 4D 6D 4E 6E 84 96 4F"
  hex "6F F1 EE EF CD 85 98 97 99 9B 9A 50 70 51 71 52 72 53 73 54 74 55 75 F4 F2 F3 86 9D 9C 9E 9F 56"
  hex "76 57 77 58 78 59 79 D8 D9 5A 7A 5B 5C 5D 5E 5F 60 7B 7C 7D 7E 7F A0 A1 A2 A3 A4 A5 A6 A7 A8 A9"
  hex "AA AB AC AE BE AF BF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA"
  hex "CE CF D0 D1 D2 D3 D4 D5 D6 D7 DA DB DC DD DE DF E0 E1 E2 E3 E4 F0 F6 F7 F8 F9 FA FB FC FD FE FF"
}
resource 'TRIC' (1002, "Standard map") {
  hex "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
  hex "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F"
  hex "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F"
  hex "60 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 7B 7C 7D 7E 7F"
  hex "41 41 43 45 4E 4F 55 41 41 41 41 41 41 43 45 45 45 45 49 49 49 49 4E 4F 4F 4F 4F 4F 55 55 55 55"
  hex "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC 3D AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD AE AF"
  hex "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA 41 41 4F CE CE D0 D1 D2 D3 D4 D5 D6 D7 59 59 DA DB DC DD DE DF"
  hex "E0 E1 E2 E3 E4 41 45 41 45 45 49 49 49 49 4F 4F F0 4F 55 55 55 49 F6 F7 F8 F9 FA FB FC FD FE FF"
}
resource 'TRIC' (1003, "Standard weights") {
  hex "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
  hex "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3F 40"
  hex "41 42 50 52 56 58 62 64 66 68 73 75 77 79 7B 7F 8B 8D 8F 91 93 95 9F A1 A3 A5 A9 AB AC AD AE AF"
  hex "B0 43 51 53 57 59 63 65 67 69 74 76 78 7A 7C 80 8C 8E 90 92 94 96 A0 A2 A4 A6 AA B1 B2 B3 B4 B5"
  hex "48 49 54 5B 7D 85 9A 4B 4A 4C 4E 4D 4F 55 5F 5E 60 61 6F 6E 70 71 7E 87 86 88 8A 89 9C 9B 9D 9E"
  hex "B6 B7 B8 B9 BA BB BC BD BE BF C0 C1 C2 3E C3 C5 C7 C8 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 C4 C6"
  hex "D5 D6 D7 D8 D9 DA DB DC DD DE DF 44 47 84 E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 A7 A8 EA EB EC ED EE EF"
  hex "F0 F1 F2 F3 F4 46 5C 45 5D 5A 6B 6C 6D 6A 82 83 F5 81 98 99 97 72 F6 F7 F8 F9 FA FB FC FD FE FF"
}
resource 'TRIC' (2001, "Character codes ordering") {
  hex "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
  hex "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F"
  hex "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F"
  hex "60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F"
  hex "80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F 90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F"
  hex "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF"
  hex "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF"
  hex "E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF"
}
resource 'TRIC' (2002, "Character codes map") {
  hex "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
  hex "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F"
  hex "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F"
  hex "60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F"
  hex "80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F 90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F"
  hex "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF"
  hex "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF"
  hex "E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF"
}
resource 'TRIC' (2003, "Character codes weights") {
  hex "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
  hex "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F"
  hex "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F"
  hex "60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F"
  hex "80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F 90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F"
  hex "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF"
  hex "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF"
  hex "E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF"
}

# Shortcut keys of forms (key code << 8 | character, then modifiers):
# add-subrecord command-shift-slash, accept Enter, cancel Escape.
resource 'KEYS' (1, "Form keys") { word 0x2C2F 0x0300 0x4C03 0 0x351B 0 }
# Dates through the 64-bit calls; digits from "0" with no second script.
resource 'SHDT' (1, "Short date range") { word 0 }
resource 'ZRNT' (1, "Digits") { word 48 0 }

# The standard menus of a new database ('MENQ', docs/formats/menu-bars.md):
# item count, the title, the copies' use count and menu reference, then
# 86-byte items (text; flags 0x01 enabled, 0x02 separator, 0x04 shortcut;
# shift and check flags; icon; shortcut character; mark; the rest zero).
resource 'MENQ' (128, "File") {
  word 1
  pstring 16 "File"
  word 0 long 0
  pstring 64 "Quit" byte 0x05 0 word 0 byte 81 0 hex "000000000000" word 0 hex "0000000000000000"
}
resource 'MENQ' (129, "Edit") {
  word 7
  pstring 16 "Edit"
  word 0 long 0
  pstring 64 "Undo" byte 0x05 0 word 0 byte 90 0 hex "000000000000" word 0 hex "0000000000000000"
  pstring 64 "-" byte 0x02 0 word 0 byte 0 0 hex "000000000000" word 0 hex "0000000000000000"
  pstring 64 "Cut" byte 0x05 0 word 0 byte 88 0 hex "000000000000" word 0 hex "0000000000000000"
  pstring 64 "Copy" byte 0x05 0 word 0 byte 67 0 hex "000000000000" word 0 hex "0000000000000000"
  pstring 64 "Paste" byte 0x05 0 word 0 byte 86 0 hex "000000000000" word 0 hex "0000000000000000"
  pstring 64 "Clear" byte 0x01 0 word 0 byte 0 0 hex "000000000000" word 0 hex "0000000000000000"
  pstring 64 "Select All" byte 0x05 0 word 0 byte 65 0 hex "000000000000" word 0 hex "0000000000000000"
}
resource 'MENQ' (130, "Mode") {
  word 3
  pstring 16 "Mode"
  word 0 long 0
  pstring 64 "Design" byte 0x01 0 word 0 byte 0 0 hex "000000000000" word 0 hex "0000000000000000"
  pstring 64 "User" byte 0x01 0 word 0 byte 0 0 hex "000000000000" word 0 hex "0000000000000000"
  pstring 64 "Runtime" byte 0x01 0 word 0 byte 0 0 hex "000000000000" word 0 hex "0000000000000000"
}

# Names of the application's files in its data folder.
resource 'STR#' (2, "Preference files") {
  "Q7 Server Preferences"   # 1 the preferences file
  "Q7 Server Backup"        # 2
  "Q7 Server Databases"     # 3 the recent databases (".XML" is appended)
}

# The name of a new database's first menu bar ("1" is appended), and the
# title of the clipboard window the standard action 23 shows.
resource 'STR#' (71, "Menu bars") {
  "Menu Bar #"
  @6 "Clipboard"  # 6
}

# The first item of the sort-order popups.
resource 'STR#' (1020, "Properties") {
  @18 "None"
}

# The text comparison modes of the properties dialog (codes 0, 128, 130, 126).
resource 'STR#' (11138, "Comparison modes") {
  "Standard"
  "Double-byte"
  "Expand sharp s"
  "Ignore marks"
}
