# The application's own resources. Compiled by tools/q7rez into
# Q7Server.rsrc in the build tree (see docs/formats/resource-file.md).
# Texts are UTF-8 here and stored in Mac Roman.

# The main string list: user-visible words of the program, by item number.
resource 'STR#' (8, "Main") {
  @214 "True"
  "False"
}

# Units and markers of times written and read as text.
resource 'STR#' (149, "Time units") {
  " hour "       # 1-3 singular
  " minute "
  " second "
  " hours "      # 4-6 plural
  " minutes "
  " seconds "
  ":"            # 7 time separator
  " AM"          # 8 morning marker
  " PM"          # 9 evening marker
  "PM"           # 10 what parsing looks for to recognise an evening time
}

# The words of booleans written and read as text.
resource 'STR#' (9003, "Boolean words") {
  "False"        # 1
  "True"         # 2
}
