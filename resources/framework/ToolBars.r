# The tool bars' menus and the menu tool bar's menu-bar button.
#
# A tool bar's contextual menu: items send their command to the bar, which
# hides itself (31), docks back from floating (32) or has its dock view run
# the tool bars dialog (33). The menus' own command, which enables their
# items, is 31: the bar answers 31 to 33 when its owner has none of them.
# 'XMNU' layout: docs/formats/xmnu.md.
resource 'XMNU' (9000, "Floating tool bar") {
  pstring 32 ""
  long 31
  word 4
  pstring 32 "Hide Tool Bar"
  word 0 0
  long 31
  string "TEXT"
  byte 0 0
  word 0
  pstring 32 "Dock Tool Bar"
  word 0 0
  long 32
  string "TEXT"
  byte 0 0
  word 0
  pstring 32 ""
  word 0 0
  long 0
  string "LINE"
  byte 0 0
  word 0
  pstring 32 "Tool Bars\xC9"
  word 0 0
  long 33
  string "TEXT"
  byte 0 0
  word 0
}

resource 'XMNU' (9001, "Docked tool bar") {
  pstring 32 ""
  long 31
  word 3
  pstring 32 "Hide Tool Bar"
  word 0 0
  long 31
  string "TEXT"
  byte 0 0
  word 0
  pstring 32 ""
  word 0 0
  long 0
  string "LINE"
  byte 0 0
  word 0
  pstring 32 "Tool Bars\xC9"
  word 0 0
  long 33
  string "TEXT"
  byte 0 0
  word 0
}

# The menu-bar button at the right end of a menu tool bar ('XBUT': the
# control head of command, left, top, width, height and title, then the
# icon id, a reserved word and the flags byte). Its command, 20, comes from
# the bar, which binds it.
resource 'XBUT' (9054, "Menu bar button") {
  long 20 0 0 44 18
  pstring 32 "Menus"
  word 0 0
  byte 32
}
