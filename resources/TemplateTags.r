# The texts of the page template tags. Texts are UTF-8 here and stored in Mac Roman.

# Items 13 and 14 end a tag's error comment. Item 13 is cut at its "%":
# what stands before it is written after the tag that has no "-->". In item
# 14 the "%" and the character after it are replaced by the missing tag.
resource 'STR#' (872, "Template tags") {
  @13 "the tag is not closed%1"                                       # 13: a tag without "-->"
  "%1 is missing."                                                    # 14: a block without its end
}

