# A colour icon whose PNG is not there.
resource 'cicn' (5000, "Missing") {
  png "no_such_picture.png"
}
