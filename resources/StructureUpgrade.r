# The texts of a structure's upgrade from an older version at its opening.
resource 'STR#' (400, "Structure opening") {
  @12 "The structure was written by an older version and is about to be upgraded."  # 12
  @14 "Once upgraded, the structure no longer opens in older versions."            # 14
}

resource 'STR#' (1012, "Structure changes") {
  @2 "Upgrade the structure to the current version?"                    # 2
  @25 "The data file was written by an older version and is about to be converted; older versions will not open it afterwards."  # 25
  @26 "The structure held window settings of an older version; they are dropped."  # 26
}
