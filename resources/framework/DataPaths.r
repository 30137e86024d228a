# Names the framework gives files it proposes.
resource 'STR#' (14, "File names") {
  "Untitled"    # 1
  ".Q7D"        # 2 appended to a structure name without ".Q7B" for its data file
  @7 "The text is not a date."  # 7 the refusal of a date typed into a form
}
