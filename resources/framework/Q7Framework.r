# The framework's own resources, compiled by tools/q7rez into
# Q7Framework.rsrc beside the application's Q7Server.rsrc. They are kept
# apart because some ids mean other things in the application's file: the
# application's 'STR#' 9003 holds the boolean words.
# Texts are UTF-8 here and stored in Mac Roman.

# The words after a time of day on the 12-hour clock.
resource 'STR#' (9003, "Morning and evening") {
  "AM"           # 1
  "PM"           # 2
}

# The colour picker's prompt (ChooseColorDialog).
resource 'STR#' (9001, "Colour picker") {
  "Choose a colour:"     # 1
}
