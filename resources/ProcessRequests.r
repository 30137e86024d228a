# Texts of the process list a client asks for.
# Texts are UTF-8 here and stored in Mac Roman.
resource 'STR#' (202, "Process users") {
  @2 "Unknown user"  # 2: the user of a process without a token, of user 0, or of no record
}
