# Texts of the views framework.

# The texts a frame offers when it has none of its own (VFrame's
# GetDefaultText and GetAlternateText).
resource 'STR#' (9002, "Frame texts") {
  "Untitled"     # 1 default text
  "Other"        # 2 alternate text
}
