# Texts of importing and exporting records.

# Messages and alerts: item 1 an export with nothing to write; item 3 a
# document that no reader takes (its code follows); item 4 a document that
# cannot be created; item 5 saved settings this version cannot read; items 6
# and 7 the messages of the settings' own checks.
resource 'STR#' (441, "Import and export messages") {
  "There are no records to export."                                     # 1
  @3 "The document cannot be read in the format asked for."             # 3
  "The document cannot be created."                                     # 4
  "These import or export settings come from a version that cannot be read." # 5
  "The import or export settings are not valid."                        # 6
  "The import or export cannot be carried out."                         # 7
}

# The formats as progress messages name them: item n names format n - 1.
resource 'STR#' (431, "Import and export formats") {
  "text"                                                                # 1
  "fixed-length text"                                                   # 2
  "DIF"                                                                 # 3
  "SYLK"                                                                # 4
  "DBF"                                                                 # 5
  "exchange format"                                                     # 6
  "XML"                                                                 # 7
}

# Progress: item 5 comes before the format of an export; items 7 and 8
# frame the format and the table of an import. Items 9 and 14 are the
# words of an XML parser message's place: the line and the column.
resource 'STR#' (440, "Import and export progress and XML place words") {
  @5 "Exporting records as "                                            # 5
  @7 "Importing records from "                                          # 7
  " into "                                                              # 8
  "line"                                                                # 9
  @14 "column"                                                          # 14
}

# Item 4: the name of a field an import adds, followed by its number.
resource 'STR#' (79, "Import field names") {
  @4 "Field "                                                           # 4
}

# The open dialog of an import: every file is listed.
resource 'FGET' (441, "Import data ( Show all files )") {
  byte 0x40 0                             # flags: accept all types
  word -1 -1                              # location: the default
  pstring 32 "Choose a document to import"
  word 1 1                                # default entry, count
  pstring 32 "All documents" string "****" word 0
}

# The save dialogs of an export, one per format family.
resource 'FPUT' (441, "Export TEXT") {
  byte 0x20 0                             # flags: no type pop-up for one entry
  word -1 -1
  pstring 32 "Export the records as"
  word 1 1
  pstring 32 "Text" string "TEXT" string "TEXT" string "Q706"
}
resource 'FPUT' (442, "Export DIFF") {
  byte 0x20 0
  word -1 -1
  pstring 32 "Export the records as"
  word 1 1
  pstring 32 "DIF" string "DIFF" string "DIFF" string "Q706"
}
resource 'FPUT' (443, "Export SYLK") {
  byte 0x20 0
  word -1 -1
  pstring 32 "Export the records as"
  word 1 1
  pstring 32 "SYLK" string "SYLK" string "SYLK" string "Q706"
}

# The font of column lists: two 204-byte entries after a 4-byte head; the
# second (at byte 208) is this system's: the font name at its byte 36 (a
# length-prefixed string), the size at byte 102 and the style at byte 103.
resource 'Stlx' (430, "Column list font") {
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000 00000000 00000000 00000000"
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000"
  pstring 66 "DejaVu Sans Mono"
  byte 10 0
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
  hex "00000000"
}

# Item 13: the ODBC import and export commands find no driver manager.
resource 'STR#' (49, "ODBC messages") {
  @13 "The ODBC driver manager cannot be found: ODBC import and export are not available." # 13
}

# DBF exports write names and alpha and text values through this map: byte b
# of Mac Roman becomes entry b, its code page 850 code, the DOS code page
# dBASE files carry. Characters that page lacks take its codes no Mac Roman
# character has, so the map is one to one and imports read it backwards.
resource 'CFLT' (431, "DBF character map") {
  hex "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"   # 00-0F
  hex "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"   # 10-1F
  hex "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F"   # 20-2F
  hex "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F"   # 30-3F
  hex "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F"   # 40-4F
  hex "50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F"   # 50-5F
  hex "60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F"   # 60-6F
  hex "70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F"   # 70-7F
  hex "8E 8F 80 90 A5 99 9A A0 85 83 84 C6 86 87 82 8A"   # 80-8F
  hex "88 89 A1 8D 8C 8B A4 A2 95 93 94 E4 A3 97 96 81"   # 90-9F
  hex "9E F8 BD 9C F5 AB F4 E1 A9 B8 AC EF F9 B0 92 9D"   # A0-AF
  hex "B1 F1 B2 B3 BE E6 B4 B9 BA BB BC A6 A7 BF 91 9B"   # B0-BF
  hex "A8 AD AA C0 9F C1 C2 AE AF C3 FF B7 C7 E5 C4 C5"   # C0-CF
  hex "C8 C9 CA CB CC CD F6 CE 98 CF D0 D1 D9 DA DB DC"   # D0-DF
  hex "DD FA DF E7 E8 B6 D2 B5 D3 D4 D6 D7 D8 DE E0 E2"   # E0-EF
  hex "EC E3 E9 EA EB D5 ED F0 EE F2 F3 FB F7 FC FD FE"   # F0-FF
}
