# The application's cursors.

# The cursor shown while a tool bar is dragged by its grip: four arrows.
#          X
#         XXX
#        XXXXX
#          X
#          X
#     X    X    X
#    XX    X    XX
#   XXXXXXXXXXXXXXX
#    XX    X    XX
#     X    X    X
#          X
#          X
#        XXXXX
#         XXX
#          X
resource 'CURS' (9001, "Move tool bar") {
  word 0x0100 0x0380 0x07C0 0x0100 0x0100 0x2108 0x610C 0xFFFE   # image
  word 0x610C 0x2108 0x0100 0x0100 0x07C0 0x0380 0x0100 0x0000
  word 0x0100 0x0380 0x07C0 0x0100 0x0100 0x2108 0x610C 0xFFFE   # mask
  word 0x610C 0x2108 0x0100 0x0100 0x07C0 0x0380 0x0100 0x0000
  word 7 7                                                       # hot spot v, h
}

# A cell view's column header over a column edge: the edge with arrows
# left and right.
#
#
#          XX
#          XX
#          XX
#      X   XX   X
#     XX   XX   XX
#    XXXXXXXXXXXXXX
#    XXXXXXXXXXXXXX
#     XX   XX   XX
#      X   XX   X
#          XX
#          XX
#          XX
#
#
resource 'CURS' (9008, "Resize column") {
  word 0x0000 0x0000 0x0180 0x0180 0x0180 0x1188 0x318C 0x7FFE   # image
  word 0x7FFE 0x318C 0x1188 0x0180 0x0180 0x0180 0x0000 0x0000
  word 0x0000 0x03C0 0x03C0 0x03C0 0x3BDC 0x7BDE 0xFFFF 0xFFFF   # mask
  word 0xFFFF 0xFFFF 0x7BDE 0x3BDC 0x03C0 0x03C0 0x03C0 0x0000
  word 7 7                                                       # hot spot v, h
}

# A cell view's row header over a row edge: the edge with arrows up and
# down.
#
#          XX
#         XXXX
#        XXXXXX
#          XX
#          XX
#          XX
#     XXXXXXXXXXXX
#     XXXXXXXXXXXX
#          XX
#          XX
#          XX
#        XXXXXX
#         XXXX
#          XX
#
resource 'CURS' (9009, "Resize row") {
  word 0x0000 0x0180 0x03C0 0x07E0 0x0180 0x0180 0x0180 0x3FFC   # image
  word 0x3FFC 0x0180 0x0180 0x0180 0x07E0 0x03C0 0x0180 0x0000
  word 0x03C0 0x07E0 0x0FF0 0x0FF0 0x0FF0 0x03C0 0x7FFE 0x7FFE   # mask
  word 0x7FFE 0x7FFE 0x03C0 0x0FF0 0x0FF0 0x0FF0 0x07E0 0x03C0
  word 7 7                                                       # hot spot v, h
}
