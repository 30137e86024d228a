# The print job's waiting window: a process that wants to print while
# another holds the printer shows its title (1) and the text made of 3,
# its own name, 2 and the holder's name.
resource 'STR#' (173, "Waiting for the printer") {
  "Waiting for the Printer"   # 1
  " waits for the printer, in use by "   # 2
  "The process "   # 3
}
