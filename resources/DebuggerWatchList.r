# The watch lists' pop-up menus (debugger/ui/AWatchView.h). Items that
# show an option carry a check mark while it is on; "-" items separate.

# The editable list's menu (the user's own watch list). Item 2, equal to
# 'STR#' 658 item 5, carries the language's commands by theme: choosing one
# starts a new expression with its name; its text shows as 'STR#' 852
# item 17.
resource 'STR#' (854, "Watch list menu") {
  "New Expression"       # 1
  "*Commands"            # 2
  "-"                    # 3
  "Remove All"           # 4
  "Show Categories"      # 5
  "Collapse All"         # 6
  "Expand All"           # 7
  "-"                    # 8
  "Show Types"           # 9
  "Show Numbers"         # 10
  "Show Icons"           # 11
  "Sort by Name"         # 12
  "Hexadecimal Values"   # 13
  "Timing Statistics"    # 14
}

# The menu of a list that is not editable (the category tree).
resource 'STR#' (853, "Category list menu") {
  "Collapse All"         # 1
  "Expand All"           # 2
  "-"                    # 3
  "Show Types"           # 4
  "Show Numbers"         # 5
  "Show Icons"           # 6
  "Sort by Name"         # 7
  "Hexadecimal Values"   # 8
  "Timing Statistics"    # 9
}
