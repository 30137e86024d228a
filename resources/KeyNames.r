# The names of keys shown beside menu items and in tips (VShortcut's display
# text). Items 2 to 4 name the modifier keys; the others the keys that have
# no character of their own. Items 1, 32 and 36 are not used.
resource 'STR#' (9000, "Key names") {
  ""              # 1
  "Cmd"           # 2 Command
  "Opt"           # 3 Option
  "Shift"         # 4
  "F1"            # 5
  "F2"            # 6
  "F3"            # 7
  "F4"            # 8
  "F5"            # 9
  "F6"            # 10
  "F7"            # 11
  "F8"            # 12
  "F9"            # 13
  "F10"           # 14
  "F11"           # 15
  "F12"           # 16
  "F13"           # 17
  "F14"           # 18
  "F15"           # 19
  "Help"          # 20
  "Del"           # 21 forward delete
  "Home"          # 22
  "End"           # 23
  "PgUp"          # 24
  "PgDn"          # 25
  "Left"          # 26
  "Right"         # 27
  "Up"            # 28
  "Down"          # 29
  "Tab"           # 30
  "Space"         # 31
  ""              # 32
  "Backspace"     # 33
  "Enter"         # 34
  "Esc"           # 35
  ""              # 36
  "Return"        # 37
}
