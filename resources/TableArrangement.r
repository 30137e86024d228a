# The progress message of the automatic arrangement of the table boxes.
resource 'STR#' (680, "Structure window") {
  @7 "Arranging the tables"  # 7
}
