# The pop-up property menus of the debugger's views (debugger/ui/
# APropertyMenuHandler.h): the texts that name their submenus, the menus hung
# on them, the display formats offered by value type, and the spare menu bar
# shown while such a menu is up.

# An item of a view's menu list equal to item n of this list gets submenu n;
# the first character only marks it and is not shown. Other lists rely on
# these exact texts (the catch list's commands item is item 5).
resource 'STR#' (658, "Property submenus") {
  "*Font"       # 1 the installed fonts
  "*Size"       # 2 'MENU' 854
  "*Style"      # 3 'MENU' 853
  "*Marks"      # 4 'MENU' 852
  "*Commands"   # 5 the language's commands by theme
  "*Format"     # 6 display formats by value type
  "*Tables"     # 7 the tables with their fields
  "*Methods"    # 8 the project methods
}

# The format categories, in the order of their lists below.
resource 'STR#' (72, "Format categories") {
  "Number"    # 1 'STR#' 74
  "Date"      # 2 'STR#' 73
  "Picture"   # 3 'STR#' 75
  "Time"      # 4 'STR#' 148
  "Text"      # 5 'STR#' 156
}

resource 'STR#' (74, "Number formats") {
  "###,###,##0"
  "###,###,##0.00"
  "-###,###,##0.00"
  "###,###,##0.00;(###,###,##0.00)"
  "0.00"
  "&x"
  "&$"
}

resource 'STR#' (73, "Date formats") {
  "Numeric Date"
  "System Date Short"
  "System Date Long"
  "System Date Abbreviated"
  "Abbreviated Date"
  "Long Date"
  "Numeric Date Full Year"
  "ISO Date"
}

resource 'STR#' (75, "Picture formats") {
  "Truncated (centered)"
  "Scaled to fit"
  "On background"
  "Truncated (non-centered)"
  "Scaled to fit (proportional)"
}

resource 'STR#' (148, "Time formats") {
  "HH:MM:SS"
  "HH:MM"
  "Hour Min Sec"
  "Hour Min"
  "HH:MM AM/PM"
}

resource 'STR#' (156, "Text formats") {
  "(###) ###-####"
  "###-##-####"
  "##-##-##"
}

# A 'MENU': its id, width, height, definition id, a filler word, the enable
# flags (bit 0 the menu, bit n item n), the title; then per item its text
# and its icon, key, mark and style bytes; a zero byte ends the items. The
# ids are the ones the property menu gives these menus, so that no submenu
# shares an id with another while the menu is up.

# Marked options a view checks before the menu is shown (choice: the item,
# negated while it carries a mark).
resource 'MENU' (852, "Property marks") {
  word 6 0 0 0 0
  long 0xFFFFFFFF
  pstring "Show"
  pstring "Decimal"      byte 0 0 0 0
  pstring "Hexadecimal"  byte 0 0 0 0
  pstring "Character"    byte 0 0 0 0
  byte 0
}

# Text faces, in the order of QuickDraw's style bits after plain.
resource 'MENU' (853, "Property styles") {
  word 2 0 0 0 0
  long 0xFFFFFFFF
  pstring "Style"
  pstring "Plain"      byte 0 0 0 0
  pstring "Bold"       byte 0 0 0 1
  pstring "Italic"     byte 0 0 0 2
  pstring "Underline"  byte 0 0 0 4
  pstring "Outline"    byte 0 0 0 8
  pstring "Shadow"     byte 0 0 0 16
  pstring "Condensed"  byte 0 0 0 32
  pstring "Extended"   byte 0 0 0 64
  byte 0
}

# Point sizes: the choice is the item's text read as a number.
resource 'MENU' (854, "Property sizes") {
  word 3 0 0 0 0
  long 0xFFFFFFFF
  pstring "Size"
  pstring "9"   byte 0 0 0 0
  pstring "10"  byte 0 0 0 0
  pstring "11"  byte 0 0 0 0
  pstring "12"  byte 0 0 0 0
  pstring "14"  byte 0 0 0 0
  pstring "18"  byte 0 0 0 0
  pstring "24"  byte 0 0 0 0
  byte 0
}

# The fonts menu: the installed fonts are appended to it once.
resource 'MENU' (855, "Property fonts") {
  word 4 0 0 0 0
  long 0xFFFFFFFF
  pstring "Font"
  byte 0
}

# The spare menu bar: shown while a property menu is up, it holds nothing
# but that menu's submenus, whose ids could otherwise meet the
# application's own menus.
resource 'MBAR' (851, "Property menu bar") {
  word 0
}
