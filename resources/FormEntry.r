# The texts of a data-entry window's standard actions and record checks.

# The delete-record button's confirmation.
resource 'STR#' (27, "Record deletion") {
  @11 "Delete this record?"  # 11
}

# The alert of a mandatory field left empty: item 1, the field's name,
# item 2, then item 4 and the table's name in brackets, or item 3 and the
# subtable field's name, then item 5.
resource 'STR#' (146, "Mandatory fields") {
  "The field "              # 1
  " must not be left empty"  # 2
  " in the subtable "       # 3
  " in the table "          # 4
  "."                       # 5
}
