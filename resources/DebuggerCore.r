# The debugger's view kit: its cursors and the busy cursor's frames.

# The contextual-menu cursor, shown over a view that has a contextual menu
# while the Control key is down: the arrow with a small menu beside it.
resource 'CURS' (550, "Contextual menu") {
  word 0x0000 0x4000 0x6000 0x7000 0x7800 0x7C00 0x7E3F 0x7F21   # image
  word 0x7FAD 0x7C21 0x6C2D 0x4621 0x063F 0x0300 0x0300 0x0000
  word 0xC000 0xE000 0xF000 0xF800 0xFC00 0xFE7F 0xFF7F 0xFFFF   # mask
  word 0xFFFF 0xFFFF 0xFE7F 0xEF7F 0xCF7F 0x07FF 0x0780 0x0380
  word 1 1                                                       # hot spot v, h
}

# The watch, the busy cursor's frame.
resource 'CURS' (4, "Watch") {
  word 0x3F00 0x3F00 0x3F00 0x3F00 0x4080 0x8440 0x8440 0x8460   # image
  word 0x9C40 0x8040 0x8040 0x4080 0x3F00 0x3F00 0x3F00 0x3F00
  word 0x3F00 0x3F00 0x3F00 0x3F00 0x7F80 0xFFC0 0xFFC0 0xFFE0   # mask
  word 0xFFC0 0xFFC0 0xFFC0 0x7F80 0x3F00 0x3F00 0x3F00 0x3F00
  word 8 8                                                       # hot spot v, h
}

# The busy cursor: the number of frames, a word the animation uses, then
# each frame's 'CURS' id in the high word of a long.
resource 'acur' (0, "Busy") {
  word 1 0
  word 4 0
}

# The code view's arrow at the line that runs next.
resource 'cicn' (852, "CodeArrow") { png "images/CodeArrow.png" }

# The cursor over the code view's breakpoint margin: a colour cursor (its
# black-and-white image, mask and hot spot after the header's handle words,
# then a 2-bit pixel map of the colour image, its pixels and colour table).
resource 'crsr' (851, "Breakpoint margin") {
  word 0x8001                 # colour cursor
  long 96 146 0               # offsets of the pixel map and its pixels; no expanded data
  word 0                      # expanded data not valid
  long 0
  word 0x0000 0x0000 0x07E0 0x1818 0x1008 0x2004 0x2004 0x2004   # image
  word 0x2004 0x2004 0x2004 0x1008 0x1818 0x07E0 0x0000 0x0000
  word 0x0000 0x0000 0x07E0 0x1FF8 0x1FF8 0x3FFC 0x3FFC 0x3FFC   # mask
  word 0x3FFC 0x3FFC 0x3FFC 0x1FF8 0x1FF8 0x07E0 0x0000 0x0000
  word 7 7                    # hot spot v, h
  long 0 0                    # expanded table, id
  long 0                      # pixel map: base address
  word 0x8004                 # row bytes, a pixel map
  word 0 0 16 16              # bounds
  word 0 0                    # version, pack type
  long 0 0x00480000 0x00480000
  word 0 2 1 2                # pixel type, size, components, component size
  long 0 210 0                # plane bytes, colour table offset, reserved
  long 0x00000000 0x00000000 0x003FFC00 0x03D557C0 0x035555C0 0x0D555570 0x0D555570 0x0D555570
  long 0x0D555570 0x0D555570 0x0D555570 0x035555C0 0x03D557C0 0x003FFC00 0x00000000 0x00000000
  long 0                      # colour table: seed
  word 0 3                    # flags, entries - 1
  word 0 0xFFFF 0xFFFF 0xFFFF # white
  word 1 0xDD00 0x0800 0x0600 # red
  word 2 0x8000 0x0000 0x0000 # dark red
  word 3 0x0000 0x0000 0x0000 # black
}
