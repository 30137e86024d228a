# The file types documents are made with, for the document dialogs'
# filters and the file-type table: 40-byte entries, each the type, its
# three-character extension without the dot and its display name,
# zero-padded to 33 bytes.
resource 'ExtW' (128, "Document types") {
  string "TEXT" string "txt" string "Text document" hex "0000000000000000000000000000000000000000"
  string "SETT" string "set" string "Set document" hex "000000000000000000000000000000000000000000"
  string "VAR1" string "var" string "Variable document" hex "00000000000000000000000000000000"
  string "FILT" string "flt" string "Character map" hex "0000000000000000000000000000000000000000"
  string "PICT" string "pct" string "Picture" hex "0000000000000000000000000000000000000000000000000000"
  string "dat5" string "q7d" string "Data file" hex "000000000000000000000000000000000000000000000000"
  string "dax5" string "q7x" string "Data segment" hex "000000000000000000000000000000000000000000"
  string "BAS5" string "q7b" string "Structure" hex "000000000000000000000000000000000000000000000000"
}

# Texts of the document dialogs.
resource 'STR#' (128, "Document dialogs") {
  @5 "Choose where the data file is to be kept."   # 5 caption of a data file's save dialog
  @7 "Document"                                  # 7 filter name of a type the table lacks
}

# The icons a document and a folder are shown with (GET DOCUMENT ICON):
# PNGs of images/, made into 'cicn' by q7rez. There is no desktop on the
# server, so every document has the one icon and every folder the other.
resource 'cicn' (700, "DocumentIcon") { png "images/DocumentIcon.png" }
resource 'cicn' (701, "FolderIcon") { png "images/FolderIcon.png" }
