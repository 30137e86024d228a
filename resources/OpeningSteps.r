# The texts of the database opening's later steps: the structure's compiled
# modules refused.
resource 'STR#' (444, "Structure modules") {
  @3 "The compiled modules of the structure cannot be loaded: the structure is not opened."  # 3
  @4 "The structure's compiled modules were built for another version: the structure is not opened."  # 4
  @5 "The structure's compiled modules were built for another platform: the structure is not opened."  # 5
}
