# The texts of the questions a data file's opening asks, and the
# application's choice on moved segments.
resource 'STR#' (169, "Data file pairing") {
  @1 "The data file belongs to another structure and cannot be opened with this one."  # 1
  @3 "Ended"                                                                              # 3: an ended process, as the runtime explorer shows it
  @4 "The data file has no pairing key. Pair it with this structure?"                   # 4
}

resource 'STR#' (179, "Data segments") {
  @1 "A segment of the data file cannot be found:"  # 1
}

# Present: a segment file missing at the path the data file stores is
# looked for by its name in the data file's folder first, as a database
# copied to another folder keeps its segments beside its data file. Only
# its presence counts.
resource 'TRUC' (129, "Find moved segments") { }
