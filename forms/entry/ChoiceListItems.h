// The items of a choice list as the entry checks read them: the texts of a
// 'List' resource of the structure, level by level, without the hierarchical
// list model that shows them.
//
// A 'List' resource is big-endian: a 44-byte header, then one level of
// items, each introduced by the word 1 and the level ended by the word 0.
// An item is a 50-byte block (its text at byte 10 as a length-prefixed
// string when shorter than 32 characters; byte 46 set when children follow,
// byte 47 set when the text follows the block as a length-prefixed string),
// then that long text, then its children's level. The bytes are read by the
// choice lists' reader (ChoiceLists.h), with its checks and depth limit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

class VString;

namespace forms {

struct ChoiceListItem {
  std::string text;  // at most 255 characters
  std::vector<ChoiceListItem> children;
  SInt32 reference = 0;  // the language's item reference, stored in the block
};

// The items of the resource's bytes. A short read, or a level deeper than
// kChoiceListMaxDepth, ends the reading: the items read so far stay and the
// answer is -1; 0 when the whole list read.
OSErr ReadChoiceListItems(const UInt8* bytes, Size size, std::vector<ChoiceListItem>* items);

// The items of the structure's 'List' `listId`; the resource error (and no
// item) when the structure has none, -1 after a short read.
OSErr LoadChoiceListItems(SInt16 listId, std::vector<ChoiceListItem>* items);

// Walks depth first in item order (an item, then its children, then its
// next sibling) and answers true at the first item whose text the test
// takes.
bool WalkChoiceListItems(const std::function<bool(ConstStr255Param)>& test,
                         const std::vector<ChoiceListItem>& items);

// The first item, depth first, whose text equals `text` by the comparison
// of variable names, or whose reference is `reference`; nullptr when none.
const ChoiceListItem* FindChoiceListItemByText(const std::vector<ChoiceListItem>& items,
                                               ConstStr255Param text);
const ChoiceListItem* FindChoiceListItemByReference(const std::vector<ChoiceListItem>& items,
                                                    SInt32 reference);

// The same over the structure's 'List' `listId` (the items read before a
// short read count): the found item's reference into *reference, or its
// text into *text; false, the out value untouched, when no item matches or
// the list does not load.
bool FindChoiceItemByText(SInt16 listId, const VString& text, SInt32* reference);
bool FindChoiceItemByRef(SInt16 listId, SInt32 reference, VString* text);

}  // namespace forms
