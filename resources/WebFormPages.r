# The texts of the form pages a browser gets.

# Item 4: the title of the accept button a list form's page gets when its
# footer has no button of its own ("zzzdone").
resource 'STR#' (26, "Web form buttons") {
  @4 "Accept"  # 4
}
