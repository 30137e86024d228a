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
