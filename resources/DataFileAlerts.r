# The texts of the alerts a data file's opening and growth give. An alert
# is made of one or more items of a list, said in the log in that order;
# "^0" stands for the name or path the alert is given (a table, a file).
resource 'STR#' (30, "Interrupted operations") {
  @1 "The last session ended while an operation on the data file was still in progress."  # 1
  @2 "The operation cannot be taken back or finished: the data file may be inconsistent."  # 2
  @3 "The operation left nothing that needs repair."  # 3
  @4 "The operation was building or deleting an index."  # 4
  @6 "The data file is not opened. Restore it from a backup, or open it with a repair tool, before it is served."  # 6
  @9 "The data file is opened as it is."  # 9
  @10 "The index is deleted and built again."  # 10
  @11 "The last session ended before an operation on the data file was finished; its end is completed now."  # 11
}

resource 'STR#' (144, "Interrupted table operations") {
  @7 "The last session ended while an operation on the table ^0 was still in progress: the data file is not opened. Restore it from a backup, or open it with a repair tool, before it is served."  # 7
}

resource 'STR#' (171, "Interrupted cache writes") {
  @5 "The last session ended while the cache was being written to the data file: the data file is not opened. Restore it from a backup before it is served."  # 5
}

resource 'STR#' (180, "Data segments growth") {
  @3 "A new segment of the data file cannot be made at ^0: saves that need room fail until space is freed."  # 3
}
