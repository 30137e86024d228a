# The cursors of the debugger's standard views: the text cursor over text
# views, and the two cursors over the splitter bars between a window's panes
# (a bar wider than high moves up and down, any other left and right).
#       XX   XX
#         X X
#          X
#          X
#          X
#          X
#          X
#          X
#          X
#          X
#          X
#          X
#          X
#         X X
#       XX   XX
#
resource 'CURS' (1, "Text") {
  word 0x0C60 0x0280 0x0100 0x0100 0x0100 0x0100 0x0100 0x0100   # image
  word 0x0100 0x0100 0x0100 0x0100 0x0100 0x0280 0x0C60 0x0000
  word 0x1EF0 0x0FE0 0x0380 0x0380 0x0380 0x0380 0x0380 0x0380   # mask
  word 0x0380 0x0380 0x0380 0x0380 0x0380 0x0FE0 0x1EF0 0x0C60
  word 8 7                                                       # hot spot v, h
}

#
#          X
#         XXX
#        XXXXX
#          X
#          X
#          X
#
#   XXXXXXXXXXXXXXX
#   XXXXXXXXXXXXXXX
#
#          X
#          X
#          X
#        XXXXX
#         XXX
#          X
resource 'CURS' (352, "Move a bar up or down") {
  word 0x0100 0x0380 0x07C0 0x0100 0x0100 0x0100 0x0000 0xFFFE   # image
  word 0xFFFE 0x0000 0x0100 0x0100 0x0100 0x07C0 0x0380 0x0100
  word 0x0380 0x07C0 0x0FE0 0x07C0 0x0380 0x0380 0xFFFE 0xFFFF   # mask
  word 0xFFFF 0xFFFE 0x0380 0x0380 0x07C0 0x0FE0 0x07C0 0x0380
  word 7 7                                                       # hot spot v, h
}

#
#          XX
#          XX
#          XX
#          XX
#          XX
#     X    XX    X
#    XX    XX    XX
#   XXXXXX XX XXXXXX
#    XX    XX    XX
#     X    XX    X
#          XX
#          XX
#          XX
#          XX
#          XX
#
resource 'CURS' (500, "Move a bar left or right") {
  word 0x0180 0x0180 0x0180 0x0180 0x0180 0x2184 0x6186 0xFDBF   # image
  word 0x6186 0x2184 0x0180 0x0180 0x0180 0x0180 0x0180 0x0000
  word 0x03C0 0x03C0 0x03C0 0x03C0 0x23C4 0x73CE 0xFFFF 0xFFFF   # mask
  word 0xFFFF 0x73CE 0x23C4 0x03C0 0x03C0 0x03C0 0x03C0 0x0180
  word 7 7                                                       # hot spot v, h
}
