# The structure information of this version: its first word is the
# information's own version, which an upgrade compares.
resource 'INQ7' (1, "Structure information") { word 6 0 }

# Fragments of the error dialog's second line: item 1 comes before the name
# of the file the error is about.
resource 'STR#' (92, "Error fragments") {
  "File: "                                                              # 1
}
