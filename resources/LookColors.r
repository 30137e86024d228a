# The interface colours of database look byte 3, installed over the
# start-up ones while that look is in use: 'RGB ' 0 the highlight (and the
# face of the standard colours), 1 the mid shadow (and both shadows of the
# standard colours), 2 the shadow. Red, green, blue, 16 bits each.
resource 'RGB ' (0, "Look highlight") { hex "E8E8 E8E8 F0F0" }
resource 'RGB ' (1, "Look mid shadow") { hex "B0B0 B4B4 C0C0" }
resource 'RGB ' (2, "Look shadow") { hex "6F6F 7373 8080" }
