# A shape the picture field does not know.
resource 'PICT' (1, "Good") { shape "oval" 8 8 255 0 0 }

resource 'PICT' (2, "Bad") { shape "star" 8 8 255 0 0 }
