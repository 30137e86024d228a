# The quick report's save dialogs: a report written to a text file (14901)
# and to an HTML page (14902).
resource 'FPUT' (14901, "Report to text") {
  byte 0x20 0                             # flags: no type pop-up for one entry
  word -1 -1
  pstring 32 "Save the report as"
  word 1 1
  pstring 32 "Text" string "TEXT" string "TEXT" string "Q706"
}
resource 'FPUT' (14902, "Report to HTML") {
  byte 0x20 0
  word -1 -1
  pstring 32 "Save the report page as"
  word 1 1
  pstring 32 "HTML" string "HTML" string "HTML" string "Q706"
}
