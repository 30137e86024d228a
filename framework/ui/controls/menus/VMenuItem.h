// The items of a text menu. Each item stands for one command: it shows the
// command's enabled state, its value as a mark (the check or the dash of the
// symbol font "%Menu"), its name (VMenuItemName) and its shortcut, and it
// measures and draws itself for the menu's own drawing. The menu lays its
// items out in shared columns (mark, text, key, key glyph), the widest of
// the items' measures, and hands the column widths to every Draw.
//
// An item joins its menu's item list when made and leaves it when destroyed;
// the menu deletes the items it still holds. Items with a submenu are in
// VMenuItemSub.h.
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"

class VCommand;
class VIcon;
class VMenu;
class VPainter;
class VResourceFile;
class VShortcut;
class VString;
class VValue;

// The symbol font the items draw their marks, arrows and modifier keys in,
// and its glyph codes.
inline constexpr const char* kMenuSymbolFontName = "%Menu";
enum : UInt16 {
  kMenuGlyphNone = 0,
  kMenuGlyphSubMenu = 1,  // the submenu arrow
  kMenuGlyphCommand = 2,
  kMenuGlyphShift = 3,
  kMenuGlyphOption = 4,
  kMenuGlyphCheck = 48,
  kMenuGlyphDash = 50,
  kMenuGlyphUp = 64,  // the scroll arrows
  kMenuGlyphDown = 65,
};

class VMenuObject : public VObject {
 public:
  explicit VMenuObject(VMenu* menu) : fMenu(menu) {}

  // -- the virtual slots, in their order --
  virtual bool IsMenuItem();

  VMenu* GetMenu() const { return fMenu; }

 protected:
  VMenu* fMenu;
};

class VMenuItem : public VMenuObject {
 public:
  // Joins the menu's list (position above 0: that 1-based place, else the
  // end) and looks the command up through the menu; no menu: neither.
  VMenuItem(VMenu* menu, SInt32 commandNumber, SInt16 position);
  // Leaves the menu's list.
  ~VMenuItem() override;
  VMenuItem(const VMenuItem&) = delete;
  VMenuItem& operator=(const VMenuItem&) = delete;

  // -- the virtual slots, in their order --
  bool IsMenuItem() override;
  virtual bool HasSubMenu();
  virtual bool IsSeparator();
  virtual bool HasIcon();
  virtual bool HasText();
  // The item's height for the menu's default item height (stored, see
  // GetHeight) and its four column widths; the base answers the default
  // height and widths of 0.
  virtual SInt16 Measure(VPainter* painter, SInt16 defaultHeight, SInt16* markWidth,
                         SInt16* textWidth, SInt16* keyWidth, SInt16* keyGlyphWidth);
  // Draws the item at the painter's origin, width wide and GetHeight high,
  // in the menu's column widths; nothing in the base.
  virtual void Draw(VPainter* painter, bool hilited, SInt16 width, SInt16 markWidth,
                    SInt16 textWidth, SInt16 keyWidth, SInt16 keyGlyphWidth);
  // The text shown; empty in the base.
  virtual void GetText(VString& out);
  virtual void SetLook(SInt16 look);

  // -- non-virtual --
  bool IsEnabled() const { return fEnabled; }
  void SetEnabled(bool enabled) { fEnabled = enabled; }
  SInt16 GetHeight() const { return fHeight; }
  bool IsCheckable() const { return fCheckable; }
  bool IsSmall() const { return fSmall; }
  void SetSmall(bool small) { fSmall = small; }
  SInt16 GetLook() const { return fLook; }
  VCommand* GetCommand() const { return fCommand; }
  // The command's number, 0 without a command.
  SInt32 GetCommandNumber() const;
  SInt32 GetTag() const { return fTag; }
  void SetTag(SInt32 tag) { fTag = tag; }
  // Whether it draws enabled: a command and a menu, the enabled flag and the
  // command enabled.
  bool DrawsEnabled() const;
  // The command went: an item holding it forgets it.
  void ForgetCommand(const VCommand* command);
  // The menu went first: the item no longer leaves its list.
  void ForgetMenu() { fMenu = nullptr; }

 protected:
  VCommand* fCommand = nullptr;
  SInt16 fHeight = 0;
  bool fEnabled = true;
  bool fCheckable = false;
  bool fSmall = false;
  SInt16 fLook = -1;
  SInt32 fTag = 0;
};

// A separator: half the default height, no command, never enabled; a look
// box of kind 7 across its middle in the classic drawing, nothing in the
// theme drawing (the background shows).
class VMenuItemLine : public VMenuItem {
 public:
  VMenuItemLine(VMenu* menu, SInt16 position);

  bool IsSeparator() override;
  SInt16 Measure(VPainter* painter, SInt16 defaultHeight, SInt16* markWidth, SInt16* textWidth,
                 SInt16* keyWidth, SInt16* keyGlyphWidth) override;
  void Draw(VPainter* painter, bool hilited, SInt16 width, SInt16 markWidth, SInt16 textWidth,
            SInt16 keyWidth, SInt16 keyGlyphWidth) override;
};

// A text item: the mark, an icon (owned), the text and the shortcut or the
// submenu arrow.
class VMenuItemText : public VMenuItem {
 public:
  // From a menu resource entry: the length-prefixed text is resolved as a
  // string reference in the file; an icon id other than 0 loads that 'cicn'
  // (the file's, else the application's; none when missing).
  VMenuItemText(VMenu* menu, SInt32 commandNumber, VResourceFile* file, ConstStr255Param text,
                SInt16 iconID, bool checkable, SInt16 position);
  // Made in code: appended, not checkable; the icon (may be null) is adopted.
  VMenuItemText(VMenu* menu, SInt32 commandNumber, const VString& text, VIcon* icon);
  // Deletes the icon.
  ~VMenuItemText() override;

  bool HasIcon() override;
  bool HasText() override;
  SInt16 Measure(VPainter* painter, SInt16 defaultHeight, SInt16* markWidth, SInt16* textWidth,
                 SInt16* keyWidth, SInt16* keyGlyphWidth) override;
  void Draw(VPainter* painter, bool hilited, SInt16 width, SInt16 markWidth, SInt16 textWidth,
            SInt16 keyWidth, SInt16 keyGlyphWidth) override;
  void GetText(VString& out) override;

  // -- slots of its own --
  // The width of what an item without text draws instead (DrawContent); 0.
  virtual SInt16 GetContentWidth(VPainter* painter);
  // Draws in place of the text when the text is empty; nothing here.
  virtual void DrawContent(VPainter* painter, bool hilited, SInt16 width, SInt16 markWidth,
                           SInt16 textWidth, SInt16 keyWidth, SInt16 keyGlyphWidth);
  // The mark glyph for the command's value, its group command's value (null
  // when it has no group) and its number: a group value of -97 the dash, one
  // equal to the number the check; else, when checkable, an own value of 1
  // the check and 2 the dash; else kMenuGlyphNone.
  virtual UInt16 GetMark(const VValue* ownValue, const VValue* groupValue, SInt32 commandNumber);

  // -- non-virtual --
  VIcon* GetIcon() const { return fIcon; }
  void SetText(const VString& text) { fText.AssignString(text); }
  // The mark for the command's present state; none without a command.
  UInt16 GetCurrentMark();

 protected:
  // The shortcut of the item's command through its menu; null when none.
  const VShortcut* FindShortcut() const;

  VStr<255> fText;
  VIcon* fIcon = nullptr;

 private:
  void DrawClassic(VPainter* painter, bool hilited, SInt16 width, SInt16 markWidth,
                   SInt16 textWidth, SInt16 keyWidth, SInt16 keyGlyphWidth);
  void DrawTheme(VPainter* painter, bool hilited, SInt16 width, SInt16 textWidth, SInt16 keyWidth,
                 SInt16 keyGlyphWidth);
};

// An item showing its command's name.
class VMenuItemName : public VMenuItemText {
 public:
  VMenuItemName(VMenu* menu, SInt32 commandNumber, VResourceFile* file, ConstStr255Param text,
                SInt16 iconID, bool checkable, SInt16 position);

  void GetText(VString& out) override;
};
