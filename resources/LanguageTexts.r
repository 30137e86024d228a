# The language's runtime error texts and the debugger's trace reasons.
# Texts are UTF-8 here and stored in Mac Roman.

# The message of a runtime error given with a code of 0 or below (a system
# or engine error), by the code's magnitude. The first "^" stands for the
# name of the table the error concerns. Only the codes the program raises
# today are written.
resource 'STR#' (35, "Runtime system error texts") {
  @33 "The folder is full."                                             # 33
  "The disk is full."                                                   # 34
  "The volume cannot be found."                                         # 35
  "The disk could not be read or written."                              # 36
  "The name is not a valid file name."                                  # 37
  "The file is not open."                                               # 38
  "The end of the file was reached before all the data was read."       # 39
  @42 "Too many files are open."                                        # 42
  "The file cannot be found."                                           # 43
  "The disk is locked or cannot be written."                            # 44
  "The file is locked."                                                 # 45
  @47 "The file is in use or already open for writing."                 # 47
  "A file of that name already exists."                                 # 48
  @108 "There is not enough memory."                                    # 108
  "A memory block reference is not valid."                              # 109
  @120 "The folder cannot be found."                                    # 120
  @192 "The resource cannot be found."                                  # 192
  @9984 "A record of table ^ was changed by another process."           # 9984
  "A record of table ^ is locked by another process."                   # 9985
  @9996 "The stack is full: too many calls are nested."                 # 9996
  "An index of table ^ is damaged."                                     # 9997
  "The value is already used in a unique field of table ^."             # 9998
  "The data file is full: add a segment to it."                         # 9999
}

# A syntax message: item 3 opens it, item 5 separates two expected items,
# item 4 closes it.
resource 'STR#' (142, "Syntax message") {
  @3 "Expected: "                                                       # 3
  "."                                                                   # 4
  ", or "                                                               # 5
}

# The expected items of a syntax message, by their code.
resource 'STR#' (143, "Expected items") {
  "an operator"                                                         # 1
  "a value"                                                             # 2
  "a number"                                                            # 3
  "a text"                                                              # 4
  "a date"                                                              # 5
  "a time"                                                              # 6
  "a field"                                                             # 7
  "a table"                                                             # 8
  "a variable"                                                          # 9
  "an array"                                                            # 10
  "a pointer"                                                           # 11
  "a boolean"                                                           # 12
  "a semicolon"                                                         # 13
  "an opening parenthesis"                                              # 14
  "a closing parenthesis"                                               # 15
  "a method name"                                                       # 16
}

# Why a process stops in the debugger, by trace reason + 1.
resource 'STR#' (870, "Trace reasons") {
  "Stepped into a new process"                                          # 1: reason 0
  "TRACE command"                                                       # 2: reason 1
  "Trace requested"                                                     # 3: reason 2
  "Breakpoint"                                                          # 4: reason 3
  "Catch"                                                               # 5: reason 4
}
