# Texts of the views framework.

# The texts a frame offers when it has none of its own (VFrame's
# GetDefaultText and GetAlternateText).
resource 'STR#' (9002, "Frame texts") {
  "Untitled"     # 1 default text
  "Other"        # 2 alternate text
}

# The cursor shown while frames drag and drop: an arrow over a dotted item
# box ('X' black, '.' the white inside of the mask).
#   X
#   XX
#   X.X
#   X..X
#   X...X
#   X....X
#   X.....X
#   X..XXXX
#   X.X X.X
#   XX  X.X X X X X
#   X    XX
#         X        X
#                  .
#         X        X
#                  .
#         X X X X XX
resource 'CURS' (601, "Drag and drop") {
  word 0x8000 0xC000 0xA000 0x9000 0x8800 0x8400 0x8200 0x9E00   # image
  word 0xAA00 0xCAAA 0x8600 0x0201 0x0000 0x0201 0x0000 0x02AB
  word 0x8000 0xC000 0xE000 0xF000 0xF800 0xFC00 0xFE00 0xFE00   # mask
  word 0xEE00 0xCEAA 0x8600 0x0201 0x0001 0x0201 0x0001 0x02AB
  word 0 0                                                       # hot spot v, h
}
