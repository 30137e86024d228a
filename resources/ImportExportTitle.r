# The title that DIF and SYLK documents carry (their TABLE section and
# their identification line); the three digits of the version word follow
# it, separated by points.
resource 'STR#' (1001, "Document titles") {
  @7 "Q7 Server "                                                       # 7
}
