// CommentEditor: the pane that edits the database's automatic comment
// template, a component view (VPlugIn) whose main view is a styled TextEdit
// editor. The Database Properties dialog places it in its area
// "vAutoComment"; the template is the structure's resource ('IHHE', -2).
//
// The pane edits one resource of one holder (a resource file object) at a
// time: LoadText opens it as the source, SaveText writes the stored form
// back, CloseSource releases it. Losing the keyboard focus saves and closes
// the source; getting it back loads it again, so two panes (or two
// processes) on one resource each see what the other saved.
//
// Stored form (SaveText; the text editor's loader reads it back), every
// integer 32-bit big-endian:
//   'HECO', 128, style scrap length, style scrap, text length, text (Mac
//   Roman), 0, 0, selection start, selection end.
// A stored form of kCommentRecordLimit bytes or more is not written, and the
// resource keeps what it held.
//
// The stamps insert the user's name, today's date (date format 3) and the
// time without seconds, or the placeholders "#N", "#D" and "#H" that the
// comment is filled from later.
//
// Every live pane is in CommentEditors(): each joins at construction and
// leaves at destruction.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "platform/MacTypes.h"

class VResourceFile;
class VTeTextEditor;

namespace explorer {

// The resource of the template a new database starts from.
inline constexpr ResType kCommentTemplateType = 'IHHE';
inline constexpr SInt16 kCommentTemplateId = -2;
// The stored form's tag and version.
inline constexpr OSType kCommentRecordTag = 'HECO';
inline constexpr SInt32 kCommentRecordVersion = 128;
// Stored forms this long or longer are not written.
inline constexpr SInt32 kCommentRecordLimit = 32767;
// The pane's command table ('XCOM') and shortcuts ('XKEY') in the
// application's resources, and its tool bar ('XDOK').
inline constexpr SInt16 kCommentCommandsId = 540;
inline constexpr SInt16 kCommentShortcutsId = 550;
inline constexpr SInt16 kCommentToolBarId = 540;
// The text size a loaded template takes.
inline constexpr SInt16 kCommentTextSize = 12;

// The pane's own commands (the edit commands 1, 2, 3, 5 and 6 pass to the
// text editor; the style commands share the text editor's numbers).
enum : SInt32 {
  kCommentCommandReadOnly = 100,  // state: 1 while the pane is read-only
  kCommentCommandFont = 541,      // value text: the font's name
  kCommentCommandSize = 542,      // value text: the size
  kCommentCommandColor = 544,     // value: 0xRRGGBB
  kCommentCommandBold = 545,      // value: on (not 0) or off
  kCommentCommandItalic = 546,
  kCommentCommandUnderline = 547,
  kCommentCommandUserStamp = 551,
  kCommentCommandDateStamp = 552,
  kCommentCommandTimeStamp = 553,
};

class CommentEditor : public VPlugIn {
 public:
  // areaName: the area's name (at most 31 characters are kept). setup: the
  // host's setup record, or null for a pane standing alone.
  CommentEditor(const VString& areaName, AreaSetupRecord* setup);
  // Closes the source; the text editor goes while the pane still owns it.
  ~CommentEditor() override;

  // -- VPlugIn slots replaced --
  // The key filter: while read-only, a key without modifiers that is not a
  // page or arrow key (framework keys 140 to 145) is swallowed.
  void HandleEventRecord(AreaSetupRecord* setup) override;
  // The pane takes the keyboard focus for its text.
  bool CanBecomeTarget() override { return true; }
  // Saves and closes the source when the pane held the target.
  void ResignTarget(VFrame* newTarget) override;
  // Reloads the source when the pane did not hold the target.
  void BecomeTarget() override;
  // The area's close destroys the pane's children, the text editor among
  // them: the source is released first, and from then on every operation
  // that would reach the editor does nothing.
  void BeginDestroy() override;
  // While read-only, the edit commands that change the text stop here.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  SInt32 DoCommand(VFrame* sender, SInt32 command, intptr_t param) override;

  // -- the pane's own, in slot order --
  // Opens (holder, type, id) as the source unless it already is and the
  // text is unchanged; with saveFirst the old source is saved first.
  // Answers the text editor's load (true when nothing had to be loaded).
  virtual bool LoadText(VResourceFile* holder, ResType type, SInt16 id, bool saveFirst);
  // Writes the stored form as (type, id) of holder and tells the resource
  // listeners. False, nothing written, when read-only or unmodified or the
  // stream failed; true when the stream succeeded (also when the form was
  // too long to be stored).
  virtual bool SaveText(VResourceFile* holder, ResType type, SInt16 id);
  // Loads ('IHHE', -2) of holder and saves it as (type, id) of holder.
  virtual bool LoadDefault(VResourceFile* holder, ResType type, SInt16 id);
  // Saves the open source; with close, closes it afterwards.
  virtual void Save(bool close);
  // Releases the source's resource.
  virtual void CloseSource();
  // Loads the source again, dropping the edits.
  virtual void Revert();
  virtual void SetBounds(const VRect& rect);
  // Type and id equal, and holder equal or null.
  virtual bool IsSameSource(VResourceFile* holder, ResType type, SInt16 id) const;
  virtual void InsertUserStamp(bool expand);
  virtual void InsertDateStamp(bool expand);
  virtual void InsertTimeStamp(bool expand);
  virtual void SetExpandStamps(bool expand);
  virtual bool GetExpandStamps() const;
  virtual void SetModified(bool modified);
  virtual bool IsModified() const;
  virtual void SetReadOnly(bool readOnly);
  virtual bool IsReadOnly() const;
  // Takes (holder, type, id) as the source; answers whether the resource is
  // held elsewhere for editing (false when missing or without a holder).
  virtual bool SetSource(VResourceFile* holder, ResType type, SInt16 id);

  VTeTextEditor* GetTextEditor() const { return textEditor; }
  VResourceFile* GetHolder() const { return holder; }
  bool IsSourceOpen() const { return sourceOpen; }

 private:
  // Replaces the selection with the text and marks the text modified.
  void InsertStamp(const VString& text);
  void SetCommandValue(SInt32 number, SInt32 value);

  VTeTextEditor* textEditor = nullptr;
  VResourceFile* holder = nullptr;
  ResType resourceType = 0;
  SInt16 resourceId = 0;
  bool expandStamps = true;
  bool sourceOpen = false;
  bool readOnly = false;
};

// The live panes, made on first use.
VChainListPtrOf<CommentEditor*>& CommentEditors();

}  // namespace explorer
