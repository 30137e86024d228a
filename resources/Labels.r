# Label printing: item 5 is what a field block puts between two fields of
# one line (a reference whose field number is negative starts a new line
# instead). Items 1 to 4 belong to the label editor, which the program
# does not have.
resource 'STR#' (1301, "Labels") {
  ""   # 1
  ""   # 2
  ""   # 3
  ""   # 4
  " "   # 5
}
