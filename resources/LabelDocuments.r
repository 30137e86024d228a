# Label documents: the patterns a new field block is framed and filled
# with, item 20 (the dense 2 x 2 grid the editor showed a block in).
resource 'PAT#' (1300, "Label element patterns") {
  word 20
  hex "FFFFFFFFFFFFFFFF"   #  1 solid black
  hex "FFDDFF77FFDDFF77"   #  2 dark grey (7/8)
  hex "DD77DD77DD77DD77"   #  3 dark grey (3/4)
  hex "AA55AA55AA55AA55"   #  4 grey (1/2)
  hex "8822882288228822"   #  5 light grey (1/4)
  hex "8800220088002200"   #  6 light grey (1/8)
  hex "8000080080000800"   #  7 sparse dots (1/16)
  hex "0000000000000000"   #  8 white
  hex "FF00FF00FF00FF00"   #  9 horizontal lines, every row
  hex "FF000000FF000000"   # 10 horizontal lines, every 4th row
  hex "FF00000000000000"   # 11 horizontal lines, every 8th row
  hex "FFFF0000FFFF0000"   # 12 thick horizontal bands
  hex "AAAAAAAAAAAAAAAA"   # 13 vertical lines, every column
  hex "8888888888888888"   # 14 vertical lines, every 4th column
  hex "8080808080808080"   # 15 vertical lines, every 8th column
  hex "CCCCCCCCCCCCCCCC"   # 16 thick vertical bands
  hex "FF80808080808080"   # 17 grid 8 x 8
  hex "FF888888FF888888"   # 18 grid 4 x 4
  hex "AA80008000800080"   # 19 dotted grid 8 x 8
  hex "FFAAFFAAFFAAFFAA"   # 20 dense grid 2 x 2
}
