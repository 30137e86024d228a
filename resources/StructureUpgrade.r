# The texts of a structure's checks at its opening and of its upgrade from
# an older version.
resource 'STR#' (400, "Structure opening") {
  @1 "The structure is damaged: its preferences cannot be read."              # 1
  @3 "The structure is of an older format and cannot be converted: it cannot be written."  # 3
  @7 "The data file cannot be written: it is not converted and not opened."  # 7
  @9 "The structure must be confirmed before its first use. Open it?"         # 9
  @10 "This version of the application is not allowed to open the structure."  # 10
  @12 "The structure was written by an older version and is about to be upgraded."  # 12
  @14 "Once upgraded, the structure no longer opens in older versions."            # 14
  @17 "The structure was written by a version too old to be opened by this one."  # 17
  @18 "A segment of the data file cannot be written, and the database does not allow read-only segments: the data file is not opened."  # 18
}

resource 'STR#' (1012, "Structure changes") {
  @2 "Upgrade the structure to the current version?"                    # 2
  @4 "The structure of an older version has problems, listed in the conversion report beside it. Convert it all the same?"  # 4
  @5 "The check of the older structure was stopped before its end; what it found is in the conversion report beside it. Convert it all the same?"  # 5
  @6 "The structure was not converted."                                   # 6
  @7 "Checking the structure before its conversion"                       # 7
  @10 "The check was stopped here."                                       # 10
  @11 "Damaged users and groups, list"                                    # 11
  @12 "Damaged table list, tables:"                                       # 12
  @13 "Damaged table structure, table"                                    # 13
  @14 "Table names missing, from table"                                   # 14
  @15 "Damaged form list"                                                 # 15
  @16 "Damaged or missing method"                                         # 16
  @17 "Damaged form"                                                      # 17
  @18 "Damaged menu"                                                      # 18
  @19 "Damaged choice list"                                               # 19
  @20 "Damaged font list of the form"                                     # 20
  @21 "Damaged project method list, whole entries:"                       # 21
  @22 "The structure cannot be converted: the opening could not be given the Designer's access."  # 22
  @23 "Only the Designer or an administrator may upgrade the structure."  # 23
  @24 "(a method nothing names)"                                          # 24
  @25 "The data file was written by an older version and is about to be converted; older versions will not open it afterwards."  # 25
  @26 "The structure held window settings of an older version; they are dropped."  # 26
}

# The question asked before a structure file that cannot be written is
# opened, when its 'RWDB' -2 asks for it.
resource 'STR#' (1017, "Structure file") {
  @39 "The structure file cannot be written: changes made to it will not be saved. Open it anyway?"  # 39
}

# The name of the report a conversion's check writes beside the structure,
# and the start of each report's header (the database's name, the date and
# the time follow).
resource 'STR#' (8006, "Conversion report") {
  @1 "Conversion report"                  # 1
  @2 "Problems found while converting "   # 2
}
