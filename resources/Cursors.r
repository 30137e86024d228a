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
