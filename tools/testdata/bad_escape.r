# A source with an error on line 4, for the q7rez error test.
resource 'STR#' (1) {
  "ok"
  "bad\q"
}
