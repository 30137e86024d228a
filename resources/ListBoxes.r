# The list boxes' texts: what a design-mode column bound to no array shows
# in its cells.
resource 'STR#' (1800, "List box texts") {
  "Array undefined"   # 1: a column without an array, in the design view
}
