# The quick report computation's alerts. Item 4: the columns' tables reach
# the report's table along different relations, so no one table can be
# walked (the report outputs nothing). Items 1 to 3 are kept for the
# report's other alerts.
resource 'STR#' (14920, "Report computation") {
  ""
  ""
  ""
  "The report's columns reach its table through different relations: nothing is printed."
}
