# Texts of the server's shut-down.

# Item 4 is logged when a quit is refused.
resource 'STR#' (209, "Server shut-down") {
  ""                     # 1-3 unused here
  ""
  ""
  "The server cannot quit while a process holds it in an exclusive transaction."   # 4
}
