# The texts of a structure's checks at its opening and of its upgrade from
# an older version.
resource 'STR#' (400, "Structure opening") {
  @1 "The structure is damaged: its preferences cannot be read."              # 1
  @3 "The structure is of an older format and cannot be converted: it cannot be written."  # 3
  @9 "The structure must be confirmed before its first use. Open it?"         # 9
  @10 "This version of the application is not allowed to open the structure."  # 10
  @12 "The structure was written by an older version and is about to be upgraded."  # 12
  @14 "Once upgraded, the structure no longer opens in older versions."            # 14
  @17 "The structure was written by a version too old to be opened by this one."  # 17
}

resource 'STR#' (1012, "Structure changes") {
  @2 "Upgrade the structure to the current version?"                    # 2
  @23 "Only the Designer or an administrator may upgrade the structure."  # 23
  @25 "The data file was written by an older version and is about to be converted; older versions will not open it afterwards."  # 25
  @26 "The structure held window settings of an older version; they are dropped."  # 26
}
