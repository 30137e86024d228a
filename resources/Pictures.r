# Picture import and export.

# The test image of the compression settings dialog: the PNG beside these
# sources, recorded as a 100 x 100 picture.
resource 'PICT' (9000, "Compression test image", purgeable) {
  picture "images/CompressionTest.png"
}

# The open dialog of a picture file: one entry, every type an importer reads
# ('grip' asks the importers for their types).
resource 'FGET' (9000, "Open a picture") {
  byte 0 0                                # flags: none
  word -1 -1                              # location: the default
  pstring 32 "Choose a picture"
  word 1 1                                # default entry, count
  pstring 32 "Pictures" string "grip" word 0
}
