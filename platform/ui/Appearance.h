// The appearance theme: our own flat renderer over the drawing layer. One
// table holds its metrics, brushes, text colours, accent colours and the
// shapes of its elements; every call draws into the current port with the
// drawing layer's own calls, so pictures being recorded and offscreen worlds
// receive theme elements as they receive any other drawing. The aim is
// stable sizes and recognisable elements: push buttons, check boxes, radio
// buttons (regular, small and mini), bevel, round and list header buttons,
// pop-up buttons and arrows, edit text frames, separators, menu titles, items
// and bars, scroll bar arrows, sliders and progress bars, tabs and tab panes,
// and window frames with their title bars.
//
// The theme's text and its drawing state (fonts, GetThemeDrawingState,
// NormalizeThemeDrawingState) are in platform/draw/Theme.h.
//
// Every call draws in the current port's coordinates and leaves the port's
// pen, colours and patterns as it found them.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Controls.h"

using ThemeMetric = UInt32;
using ThemeBrush = SInt16;
using ThemeTextColor = SInt16;
using ThemeButtonKind = UInt16;
using ThemeButtonValue = UInt16;
using ThemeButtonAdornment = UInt16;
using ThemeTrackKind = UInt16;
using ThemeTrackAttributes = UInt16;
using ThemeTrackEnableState = UInt8;
using ThemeTrackPressState = UInt8;
using ThemeMenuState = UInt16;
using ThemeMenuItemType = UInt16;
using ThemeMenuBarState = UInt16;
using ThemeScrollBarThumbStyle = UInt16;
using ThemeScrollBarArrowStyle = UInt16;
using ThemeWindowType = UInt16;
using ThemeWindowAttributes = UInt32;
using AppearancePartCode = SInt16;
using URefCon = uintptr_t;

// Errors of the theme calls.
enum : OSStatus {
  appearanceBadBrushIndexErr = -30560,
  appearanceBadTextColorIndexErr = -30561,
  appearanceProcessNotRegisteredErr = -30562,
  appearanceBadCursorIndexErr = -30565,
  appearanceThemeHasNoAccents = -30566,
};

// Draw states beyond Theme.h's inactive (0), active (1) and pressed (2).
enum : ThemeDrawState {
  kThemeStateDisabled = 0,
  kThemeStatePressedUp = 2,
  kThemeStatePressedDown = 3,
  kThemeStateRollover = 6,
  kThemeStateUnavailable = 7,
  kThemeStateUnavailableInactive = 8,
};

// Metrics (GetThemeMetric), in pixels.
enum : ThemeMetric {
  kThemeMetricScrollBarWidth = 0,
  kThemeMetricSmallScrollBarWidth = 1,
  kThemeMetricCheckBoxHeight = 2,
  kThemeMetricRadioButtonHeight = 3,
  kThemeMetricEditTextWhitespace = 4,
  kThemeMetricEditTextFrameOutset = 5,
  kThemeMetricListBoxFrameOutset = 6,
  kThemeMetricFocusRectOutset = 7,
  kThemeMetricImageWellThickness = 8,
  kThemeMetricScrollBarOverlap = 9,
  kThemeMetricLargeTabHeight = 10,
  kThemeMetricLargeTabCapsWidth = 11,
  kThemeMetricTabFrameOverlap = 12,
  kThemeMetricTabIndentOrStyle = 13,
  kThemeMetricTabOverlap = 14,
  kThemeMetricSmallTabHeight = 15,
  kThemeMetricSmallTabCapsWidth = 16,
  kThemeMetricDisclosureButtonHeight = 17,
  kThemeMetricRoundButtonSize = 18,
  kThemeMetricPushButtonHeight = 19,
  kThemeMetricListHeaderHeight = 20,
  kThemeMetricSmallCheckBoxHeight = 21,
  kThemeMetricDisclosureButtonWidth = 22,
  kThemeMetricSmallDisclosureButtonHeight = 23,
  kThemeMetricSmallDisclosureButtonWidth = 24,
  kThemeMetricDisclosureTriangleHeight = 25,
  kThemeMetricDisclosureTriangleWidth = 26,
  kThemeMetricLittleArrowsHeight = 27,
  kThemeMetricLittleArrowsWidth = 28,
  kThemeMetricPopupButtonHeight = 30,
  kThemeMetricSmallPopupButtonHeight = 31,
  kThemeMetricLargeProgressBarThickness = 32,
  kThemeMetricPullDownHeight = 33,
  kThemeMetricSmallPullDownHeight = 34,
  kThemeMetricSmallPushButtonHeight = 35,
  kThemeMetricSmallRadioButtonHeight = 36,
  kThemeMetricRelevanceIndicatorHeight = 37,
  kThemeMetricResizeControlHeight = 38,
  kThemeMetricSmallResizeControlHeight = 39,
  kThemeMetricLargeRoundButtonSize = 40,
  kThemeMetricHSliderHeight = 41,
  kThemeMetricHSliderTickHeight = 42,
  kThemeMetricVSliderWidth = 45,
  kThemeMetricVSliderTickWidth = 46,
  kThemeMetricTitleBarControlsHeight = 49,
  kThemeMetricCheckBoxWidth = 50,
  kThemeMetricSmallCheckBoxWidth = 51,
  kThemeMetricRadioButtonWidth = 52,
  kThemeMetricSmallRadioButtonWidth = 53,
  kThemeMetricSmallHSliderHeight = 54,
  kThemeMetricSmallVSliderWidth = 55,
  kThemeMetricMenuMarkColumnWidth = 64,
  kThemeMetricMenuExcludedMarkColumnWidth = 65,
  kThemeMetricMenuMarkIndent = 66,
  kThemeMetricMenuTextLeadingEdgeMargin = 67,
  kThemeMetricMenuTextTrailingEdgeMargin = 68,
  kThemeMetricMenuIndentWidth = 69,
  kThemeMetricMenuIconTrailingEdgeMargin = 70,
};

// Brushes (GetThemeBrushAsColor, SetThemeBackground). The negative ones are
// plain colours; the positive ones name the backgrounds and parts of the
// theme's elements.
enum : ThemeBrush {
  kThemeBrushAlternatePrimaryHighlightColor = -5,
  kThemeBrushSecondaryHighlightColor = -4,
  kThemeBrushPrimaryHighlightColor = -3,
  kThemeBrushWhite = -2,
  kThemeBrushBlack = -1,
  kThemeBrushDialogBackgroundActive = 1,
  kThemeBrushDialogBackgroundInactive = 2,
  kThemeBrushAlertBackgroundActive = 3,
  kThemeBrushAlertBackgroundInactive = 4,
  kThemeBrushModelessDialogBackgroundActive = 5,
  kThemeBrushModelessDialogBackgroundInactive = 6,
  kThemeBrushUtilityWindowBackgroundActive = 7,
  kThemeBrushUtilityWindowBackgroundInactive = 8,
  kThemeBrushListViewSortColumnBackground = 9,
  kThemeBrushListViewBackground = 10,
  kThemeBrushIconLabelBackground = 11,
  kThemeBrushListViewSeparator = 12,
  kThemeBrushChasingArrows = 13,
  kThemeBrushDragHilite = 14,
  kThemeBrushDocumentWindowBackground = 15,
  kThemeBrushFinderWindowBackground = 16,
  kThemeBrushScrollBarDelimiterActive = 17,
  kThemeBrushScrollBarDelimiterInactive = 18,
  kThemeBrushFocusHighlight = 19,
  kThemeBrushPopupArrowActive = 20,
  kThemeBrushPopupArrowPressed = 21,
  kThemeBrushPopupArrowInactive = 22,
  kThemeBrushAppleGuideCoachmark = 23,
  kThemeBrushIconLabelBackgroundSelected = 24,
  kThemeBrushStaticAreaFill = 25,
  kThemeBrushActiveAreaFill = 26,
  kThemeBrushButtonFrameActive = 27,
  kThemeBrushButtonFrameInactive = 28,
  kThemeBrushButtonFaceActive = 29,
  kThemeBrushButtonFaceInactive = 30,
  kThemeBrushButtonFacePressed = 31,
  kThemeBrushButtonActiveDarkShadow = 32,
  kThemeBrushButtonActiveDarkHighlight = 33,
  kThemeBrushButtonActiveLightShadow = 34,
  kThemeBrushButtonActiveLightHighlight = 35,
  kThemeBrushButtonInactiveDarkShadow = 36,
  kThemeBrushButtonInactiveDarkHighlight = 37,
  kThemeBrushButtonInactiveLightShadow = 38,
  kThemeBrushButtonInactiveLightHighlight = 39,
  kThemeBrushButtonPressedDarkShadow = 40,
  kThemeBrushButtonPressedDarkHighlight = 41,
  kThemeBrushButtonPressedLightShadow = 42,
  kThemeBrushButtonPressedLightHighlight = 43,
  kThemeBrushBevelActiveLight = 44,
  kThemeBrushBevelActiveDark = 45,
  kThemeBrushBevelInactiveLight = 46,
  kThemeBrushBevelInactiveDark = 47,
  kThemeBrushNotificationWindowBackground = 48,
  kThemeBrushMovableModalBackground = 49,
  kThemeBrushSheetBackgroundOpaque = 50,
  kThemeBrushDrawerBackground = 51,
  kThemeBrushToolbarBackground = 52,
  kThemeBrushSheetBackgroundTransparent = 53,
  kThemeBrushMenuBackground = 54,
  kThemeBrushMenuBackgroundSelected = 55,
  kThemeBrushLast = 55,
};

// Text colours (GetThemeTextColor).
enum : ThemeTextColor {
  kThemeTextColorDialogActive = 1,
  kThemeTextColorDialogInactive = 2,
  kThemeTextColorAlertActive = 3,
  kThemeTextColorAlertInactive = 4,
  kThemeTextColorModelessDialogActive = 5,
  kThemeTextColorModelessDialogInactive = 6,
  kThemeTextColorWindowHeaderActive = 7,
  kThemeTextColorWindowHeaderInactive = 8,
  kThemeTextColorPlacardActive = 9,
  kThemeTextColorPlacardInactive = 10,
  kThemeTextColorPlacardPressed = 11,
  kThemeTextColorPushButtonActive = 12,
  kThemeTextColorPushButtonInactive = 13,
  kThemeTextColorPushButtonPressed = 14,
  kThemeTextColorBevelButtonActive = 15,
  kThemeTextColorBevelButtonInactive = 16,
  kThemeTextColorBevelButtonPressed = 17,
  kThemeTextColorPopupButtonActive = 18,
  kThemeTextColorPopupButtonInactive = 19,
  kThemeTextColorPopupButtonPressed = 20,
  kThemeTextColorIconLabel = 21,
  kThemeTextColorListView = 22,
  kThemeTextColorDocumentWindowTitleActive = 23,
  kThemeTextColorDocumentWindowTitleInactive = 24,
  kThemeTextColorMovableModalWindowTitleActive = 25,
  kThemeTextColorMovableModalWindowTitleInactive = 26,
  kThemeTextColorUtilityWindowTitleActive = 27,
  kThemeTextColorUtilityWindowTitleInactive = 28,
  kThemeTextColorPopupWindowTitleActive = 29,
  kThemeTextColorPopupWindowTitleInactive = 30,
  kThemeTextColorRootMenuActive = 31,
  kThemeTextColorRootMenuSelected = 32,
  kThemeTextColorRootMenuDisabled = 33,
  kThemeTextColorMenuItemActive = 34,
  kThemeTextColorMenuItemSelected = 35,
  kThemeTextColorMenuItemDisabled = 36,
  kThemeTextColorPopupLabelActive = 37,
  kThemeTextColorPopupLabelInactive = 38,
  kThemeTextColorTabFrontActive = 39,
  kThemeTextColorTabNonFrontActive = 40,
  kThemeTextColorTabNonFrontPressed = 41,
  kThemeTextColorTabFrontInactive = 42,
  kThemeTextColorTabNonFrontInactive = 43,
  kThemeTextColorIconLabelSelected = 44,
  kThemeTextColorBevelButtonStickyActive = 45,
  kThemeTextColorBevelButtonStickyInactive = 46,
  kThemeTextColorNotification = 47,
  kThemeTextColorLast = 47,
  kThemeTextColorBlack = -1,
  kThemeTextColorWhite = -2,
};

// Button kinds (DrawThemeButton).
enum : ThemeButtonKind {
  kThemePushButton = 0,
  kThemeCheckBox = 1,
  kThemeRadioButton = 2,
  kThemeMediumBevelButton = 3,
  kThemeArrowButton = 4,
  kThemePopupButton = 5,
  kThemeDisclosureButton = 6,
  kThemeIncDecButton = 7,
  kThemeSmallBevelButton = 8,
  kThemeLargeBevelButton = 9,
  kThemeListHeaderButton = 10,
  kThemeRoundButton = 11,
  kThemeLargeRoundButton = 12,
  kThemeSmallCheckBox = 13,
  kThemeSmallRadioButton = 14,
};

// Button values.
enum : ThemeButtonValue { kThemeButtonOff = 0, kThemeButtonOn = 1, kThemeButtonMixed = 2 };

// Button adornments (bits). The list header's: 0x40 and 0x80 a selected
// neighbour on the left or right, 0x100 sorted upwards.
enum : ThemeButtonAdornment {
  kThemeAdornmentNone = 0,
  kThemeAdornmentDefault = 0x0001,
  kThemeAdornmentFocus = 0x0004,
  kThemeAdornmentRightToLeft = 0x0010,
  kThemeAdornmentDrawIndicatorOnly = 0x0020,
  kThemeAdornmentHeaderButtonLeftNeighborSelected = 0x0040,
  kThemeAdornmentHeaderButtonRightNeighborSelected = 0x0080,
  kThemeAdornmentHeaderButtonSortUp = 0x0100,
  kThemeAdornmentHeaderMenuButton = 0x0200,
  kThemeAdornmentHeaderButtonNoShadow = 0x0400,
  kThemeAdornmentHeaderButtonShadowOnly = 0x0800,
  kThemeAdornmentArrowLeftArrow = 0x0040,
  kThemeAdornmentArrowDownArrow = 0x0080,
  kThemeAdornmentArrowDoubleArrow = 0x0100,
  kThemeAdornmentArrowUpArrow = 0x0200,
};

struct ThemeButtonDrawInfo {
  ThemeDrawState state;
  ThemeButtonValue value;
  ThemeButtonAdornment adornment;
};

// Procedures the button drawing calls: the eraser gets the button's
// rectangle before the button is drawn; the label procedure gets the
// rectangle its label belongs in (beside a check box or radio button, the
// face of the others), after the button is drawn.
using ThemeEraseProcPtr = void (*)(const Rect* bounds, URefCon eraseData, SInt16 depth,
                                   Boolean isColorDev);
using ThemeButtonDrawProcPtr = void (*)(const Rect* bounds, ThemeButtonKind kind,
                                        const ThemeButtonDrawInfo* info, URefCon userData,
                                        SInt16 depth, Boolean isColorDev);
using ThemeEraseUPP = ThemeEraseProcPtr;
using ThemeButtonDrawUPP = ThemeButtonDrawProcPtr;
ThemeEraseUPP NewThemeEraseUPP(ThemeEraseProcPtr proc);
void DisposeThemeEraseUPP(ThemeEraseUPP upp);
ThemeButtonDrawUPP NewThemeButtonDrawUPP(ThemeButtonDrawProcPtr proc);
void DisposeThemeButtonDrawUPP(ThemeButtonDrawUPP upp);

// Menu drawing.
enum : ThemeMenuState {
  kThemeMenuActive = 0,
  kThemeMenuSelected = 1,
  kThemeMenuDisabled = 3,
};
enum : ThemeMenuItemType {
  kThemeMenuItemPlain = 0,
  kThemeMenuItemHierarchical = 1,
  kThemeMenuItemScrollUpArrow = 2,
  kThemeMenuItemScrollDownArrow = 3,
  kThemeMenuItemAtTop = 0x0100,
  kThemeMenuItemAtBottom = 0x0200,
  kThemeMenuItemHierBackground = 0x0400,
  kThemeMenuItemPopUpBackground = 0x0800,
};
enum : ThemeMenuBarState { kThemeMenuBarNormal = 0, kThemeMenuBarSelected = 1 };
// Called with the rectangle the item's or title's content belongs in.
using MenuItemDrawingProcPtr = void (*)(const Rect* inBounds, SInt16 inDepth,
                                        Boolean inIsColorDevice, URefCon inUserData);
using MenuTitleDrawingProcPtr = void (*)(const Rect* inBounds, SInt16 inDepth,
                                         Boolean inIsColorDevice, URefCon inUserData);
using MenuItemDrawingUPP = MenuItemDrawingProcPtr;
using MenuTitleDrawingUPP = MenuTitleDrawingProcPtr;

// Scroll bars and other tracks.
enum : ThemeTrackKind {
  kThemeMediumScrollBar = 0,
  kThemeSmallScrollBar = 1,
  kThemeMediumSlider = 2,
  kThemeMediumProgressBar = 3,
  kThemeMediumIndeterminateBar = 4,
};
enum : ThemeTrackAttributes {
  kThemeTrackHorizontal = 0x0001,
  kThemeTrackRightToLeft = 0x0002,
  kThemeTrackShowThumb = 0x0004,
  kThemeTrackThumbRgnIsNotGhost = 0x0008,
  kThemeTrackNoScrollBarArrows = 0x0010,
};
enum : ThemeTrackEnableState {
  kThemeTrackActive = 0,
  kThemeTrackDisabled = 1,
  kThemeTrackNothingToScroll = 2,
  kThemeTrackInactive = 3,
};
// Which part is drawn pressed. An arrow may sit at either end of the bar,
// so the arrow bits name the arrow's place: outside at the end it points
// to, inside next to the track's other end.
enum : ThemeTrackPressState {
  kThemeLeftOutsideArrowPressed = 0x01,
  kThemeLeftInsideArrowPressed = 0x02,
  kThemeLeftTrackPressed = 0x04,
  kThemeThumbPressed = 0x08,
  kThemeRightTrackPressed = 0x10,
  kThemeRightInsideArrowPressed = 0x20,
  kThemeRightOutsideArrowPressed = 0x40,
  kThemeTopOutsideArrowPressed = kThemeLeftOutsideArrowPressed,
  kThemeTopInsideArrowPressed = kThemeLeftInsideArrowPressed,
  kThemeTopTrackPressed = kThemeLeftTrackPressed,
  kThemeBottomTrackPressed = kThemeRightTrackPressed,
  kThemeBottomInsideArrowPressed = kThemeRightInsideArrowPressed,
  kThemeBottomOutsideArrowPressed = kThemeRightOutsideArrowPressed,
};
enum : ThemeScrollBarThumbStyle {
  kThemeScrollBarThumbNormal = 0,
  kThemeScrollBarThumbProportional = 1,
};
enum : ThemeScrollBarArrowStyle {
  kThemeScrollBarArrowsSingle = 0,      // one arrow at each end
  kThemeScrollBarArrowsLowerRight = 1,  // both at the bottom or right end
};

struct ScrollBarTrackInfo {
  SInt32 viewsize;  // the visible amount, for a proportional thumb (0: none)
  ThemeTrackPressState pressState;
};
struct SliderTrackInfo {
  UInt8 thumbDir;
  ThemeTrackPressState pressState;
};
struct ProgressTrackInfo {
  UInt8 phase;
};
struct ThemeTrackDrawInfo {
  ThemeTrackKind kind;
  Rect bounds;
  SInt32 min;
  SInt32 max;
  SInt32 value;
  UInt32 reserved;
  ThemeTrackAttributes attributes;
  ThemeTrackEnableState enableState;
  UInt8 filler1;
  union {
    ScrollBarTrackInfo scrollbar;
    SliderTrackInfo slider;
    ProgressTrackInfo progress;
  } trackInfo;
};

// Part codes of the hit tests.
enum : AppearancePartCode {
  kAppearancePartMetaNone = 0,
  kAppearancePartUpButton = 20,
  kAppearancePartDownButton = 21,
  kAppearancePartPageUpArea = 22,
  kAppearancePartPageDownArea = 23,
  kAppearancePartLeftButton = kAppearancePartUpButton,
  kAppearancePartRightButton = kAppearancePartDownButton,
  kAppearancePartPageLeftArea = kAppearancePartPageUpArea,
  kAppearancePartPageRightArea = kAppearancePartPageDownArea,
  kAppearancePartIndicator = 129,
};

// Window frames.
enum : ThemeWindowType {
  kThemeDocumentWindow = 0,
  kThemeDialogWindow = 1,
  kThemeMovableDialogWindow = 2,
  kThemeAlertWindow = 3,
  kThemeMovableAlertWindow = 4,
  kThemePlainDialogWindow = 5,
  kThemeShadowDialogWindow = 6,
  kThemePopupWindow = 7,
  kThemeUtilityWindow = 8,
  kThemeUtilitySideWindow = 9,
  kThemeSheetWindow = 10,
  kThemeDrawerWindow = 11,
};
enum : ThemeWindowAttributes {
  kThemeWindowHasGrow = 1u << 1,
  kThemeWindowHasHorizontalZoom = 1u << 3,
  kThemeWindowHasVerticalZoom = 1u << 4,
  kThemeWindowHasFullZoom = kThemeWindowHasHorizontalZoom | kThemeWindowHasVerticalZoom,
  kThemeWindowHasCloseBox = 1u << 5,
  kThemeWindowHasCollapseBox = 1u << 6,
  kThemeWindowHasTitleText = 1u << 7,
  kThemeWindowIsCollapsed = 1u << 8,
  kThemeWindowHasDirty = 1u << 9,
};
struct ThemeWindowMetrics {
  UInt16 metricSize;  // sizeof(ThemeWindowMetrics)
  SInt16 titleHeight;
  SInt16 titleWidth;
  SInt16 popupTabOffset;
  SInt16 popupTabWidth;
  UInt16 popupSide;
};
// Draws the title text into the title rectangle it is given.
using WindowTitleDrawingProcPtr = void (*)(const Rect* bounds, SInt16 depth, Boolean colorDevice,
                                           URefCon userData);
using WindowTitleDrawingUPP = WindowTitleDrawingProcPtr;

// ---- Metrics and colours ----

// The metric's value: 0 scroll bar width 15, 20 list header height 18, 26
// disclosure triangle width 13 and the rest of the table. paramErr for a
// metric not in the table (or any metric while the tests make the call fail).
OSStatus GetThemeMetric(ThemeMetric inMetric, SInt32* outMetric);
// Always proportional thumbs.
OSStatus GetThemeScrollBarThumbStyle(ThemeScrollBarThumbStyle* outStyle);
// One arrow at each end unless the tests set another style.
OSStatus GetThemeScrollBarArrowStyle(ThemeScrollBarArrowStyle* outStyle);
// A new colour table of the eight accent colours, lightest (entry 0) to
// darkest (entry 7); the caller disposes of it (DisposeCTable).
OSStatus GetThemeAccentColors(CTabHandle* outColors);
// The brush's colour at that depth; appearanceBadBrushIndexErr for a brush
// not in the table.
OSStatus GetThemeBrushAsColor(ThemeBrush inBrush, SInt16 inDepth, Boolean inColorDev,
                              RGBColor* outColor);
// The text colour's value; appearanceBadTextColorIndexErr for one not in
// the table.
OSStatus GetThemeTextColor(ThemeTextColor inColor, SInt16 inDepth, Boolean inColorDev,
                           RGBColor* outColor);
// Sets the current port's background (back colour and a white background
// pattern) to the brush's colour. appearanceBadBrushIndexErr for an unknown
// brush, which leaves the port alone.
OSStatus SetThemeBackground(ThemeBrush inBrush, SInt16 inDepth, Boolean inIsColorDevice);
// The same for the pen: fore colour and black pen pattern.
OSStatus SetThemePen(ThemeBrush inBrush, SInt16 inDepth, Boolean inIsColorDevice);
// Fore colour of the text colour.
OSStatus SetThemeTextColor(ThemeTextColor inColor, SInt16 inDepth, Boolean inIsColorDevice);

// ---- Buttons ----

// Draws the button of the kind in inBounds with the state, value and
// adornment of newInfo (prevInfo, for a transition, is ignored: the theme
// draws the final state). A push button draws a rounded face; with the
// default adornment a thicker outline three pixels outside its bounds. A
// check box or radio button draws its mark at the left of inBounds,
// vertically centred, and the label rectangle is the rest. The eraser (may
// be null) is told inBounds first; the label procedure (may be null) is
// told the label rectangle last. The arrow button draws one arrow, or with
// kThemeAdornmentArrowDoubleArrow the up and down arrows of a pop-up button
// on a face of its own; a pop-up button with kThemeAdornmentArrowDownArrow
// shows one down arrow in its arrow part; a closed disclosure triangle
// points left with kThemeAdornmentRightToLeft. The procedures are told the
// port's depth and, as a colour device, whether it is deeper than 7 bits.
// paramErr for an unknown kind.
OSStatus DrawThemeButton(const Rect* inBounds, ThemeButtonKind inKind,
                         const ThemeButtonDrawInfo* inNewInfo,
                         const ThemeButtonDrawInfo* inPrevInfo, ThemeEraseUPP inEraseProc,
                         ThemeButtonDrawUPP inLabelProc, URefCon inUserData);
// The rectangle the button's pixels cover (the default outline included).
// For a check box or radio button, the band of its mark across inBounds'
// width (lower than inBounds when the mark is).
OSStatus GetThemeButtonBackgroundBounds(const Rect* inBounds, ThemeButtonKind inKind,
                                        const ThemeButtonDrawInfo* inDrawInfo, Rect* outBounds);
// The rectangle its label belongs in, as DrawThemeButton tells the label
// procedure.
OSStatus GetThemeButtonContentBounds(const Rect* inBounds, ThemeButtonKind inKind,
                                     const ThemeButtonDrawInfo* inDrawInfo, Rect* outBounds);

// ---- Frames, separators, menus ----

// A two-pixel sunken frame just outside inRect.
OSStatus DrawThemeEditTextFrame(const Rect* inRect, ThemeDrawState inState);
// A one-pixel sunken frame just outside inRect.
OSStatus DrawThemeListBoxFrame(const Rect* inRect, ThemeDrawState inState);
// A focus ring of two pixels just outside inRect when inHasFocus.
OSStatus DrawThemeFocusRect(const Rect* inRect, Boolean inHasFocus);
// An etched line across the middle of the longer side of inRect.
OSStatus DrawThemeSeparator(const Rect* inRect, ThemeDrawState inState);
// A group box's etched frame.
OSStatus DrawThemePrimaryGroup(const Rect* inRect, ThemeDrawState inState);
// The bar behind the menu titles.
OSStatus DrawThemeMenuBarBackground(const Rect* inBounds, ThemeMenuBarState inState,
                                    UInt32 inAttributes);
// A title of the menu bar: selected draws it highlighted. The procedure
// (may be null) is told the title's content rectangle.
OSStatus DrawThemeMenuTitle(const Rect* inMenuBarRect, const Rect* inTitleRect,
                            ThemeMenuState inState, UInt32 inAttributes,
                            MenuTitleDrawingUPP inTitleProc, URefCon inTitleData);
// The background of a menu's rectangle.
OSStatus DrawThemeMenuBackground(const Rect* inMenuRect, ThemeMenuItemType inMenuType);
// One item of a menu: its background (highlighted when selected) and, for
// the hierarchical and scroll types, their arrows. inVirtualMenuTop and
// inVirtualMenuBottom are the menu's whole extent (items may scroll). The
// procedure (may be null) is told the item's content rectangle.
OSStatus DrawThemeMenuItem(const Rect* inMenuRect, const Rect* inItemRect, SInt16 inVirtualMenuTop,
                           SInt16 inVirtualMenuBottom, ThemeMenuState inState,
                           ThemeMenuItemType inItemType, MenuItemDrawingUPP inDrawProc,
                           URefCon inUserData);
// A separator line of a menu.
OSStatus DrawThemeMenuSeparator(const Rect* inItemRect);

// ---- Scroll bars and tracks ----

// The arrows of a scroll bar occupying bounds (one at each end, or both at
// the bottom or right end, by the arrow style); *trackBounds (may be null)
// is the rest of the bar, where the track goes.
OSStatus DrawThemeScrollBarArrows(const Rect* bounds, ThemeTrackEnableState enableState,
                                  ThemeTrackPressState pressState, Boolean isHoriz,
                                  Rect* trackBounds);
// The track of drawInfo: its page areas and, when the attributes show the
// thumb and there is something to scroll, the thumb (proportional to the
// view size when it is given). A slider draws a groove across the middle
// and a square thumb of the bar's thickness, pointed by its thumb
// direction; a progress bar fills from its minimum end (the left, or the
// right with kThemeTrackRightToLeft; the bottom of a vertical one) in the
// accent colour up to its value. rgnGhost, eraseProc and eraseData are
// ignored.
OSStatus DrawThemeTrack(const ThemeTrackDrawInfo* drawInfo, RgnHandle rgnGhost,
                        ThemeEraseUPP eraseProc, URefCon eraseData);
// Which arrow of the scroll bar in scrollBarBounds holds ptHit: true with
// kAppearancePartUpButton (20) or kAppearancePartDownButton (21) in
// *partcode, else false with 0. *trackBounds (may be null) is the track's
// rectangle either way.
Boolean HitTestThemeScrollBarArrows(const Rect* scrollBarBounds, ThemeTrackEnableState enableState,
                                    ThemeTrackPressState pressState, Boolean isHoriz, Point ptHit,
                                    Rect* trackBounds, ControlPartCode* partcode);
// Which part of the track holds mousePoint: kAppearancePartPageUpArea (22)
// before the thumb, kAppearancePartIndicator (129) on it,
// kAppearancePartPageDownArea (23) after it; false with 0 outside the track
// or when nothing can scroll (disabled, inactive, max <= min).
Boolean HitTestThemeTrack(const ThemeTrackDrawInfo* drawInfo, Point mousePoint,
                          AppearancePartCode* partHit);
// The thumb's rectangle in the track (empty with no thumb).
OSStatus GetThemeTrackThumbRgn(const ThemeTrackDrawInfo* drawInfo, RgnHandle thumbRgn);
OSStatus GetThemeTrackThumbBounds(const ThemeTrackDrawInfo* drawInfo, Rect* outBounds);

// ---- Windows ----

// The frame and title bar around contRect (the content, in the current
// port's coordinates): a one-pixel frame and, for the kinds that have one,
// a title bar of kWindowTitleBarHeight above the content, highlighted when
// active, with the title in theme font 104 centred and the close box when
// the attributes ask for it. titleProc (may be null) is told the title's
// rectangle; without one, the title of inTitle is drawn.
OSStatus DrawThemeWindowFrame(ThemeWindowType flavor, const Rect* contRect, ThemeDrawState state,
                              const ThemeWindowMetrics* metrics, ThemeWindowAttributes attributes,
                              WindowTitleDrawingUPP titleProc, URefCon titleData);
// DrawThemeWindowFrame with the title drawn from a Mac Roman string.
OSStatus DrawThemeWindowFrameWithTitle(ThemeWindowType flavor, const Rect* contRect,
                                       ThemeDrawState state, ThemeWindowAttributes attributes,
                                       ConstStr255Param title);
// The title bar's height for the kind (0 for kinds without one).
SInt16 ThemeWindowTitleBarHeight(ThemeWindowType flavor);

// ==== Tabs, tab panes, pop-up arrows, the smaller buttons and tracks ====
//
// What the form looks drawn through the theme need besides the calls above.
// Every call answers noErr or the error that made it draw nothing; a call the
// tests make fail (platform::sim::SetThemeCallFails: these, the button
// calls and the frames and tracks above) draws nothing, touches none of its
// out parameters and answers paramErr.

using ThemeTabStyle = UInt16;
using ThemeTabDirection = UInt16;
using ThemeArrowOrientation = UInt16;
using ThemePopupArrowSize = UInt16;
using ThemeThumbDirection = UInt8;

// Button kinds beyond the first fifteen. A small or mini push button is a
// push button of the smaller face; a mini check box or radio button has a
// 10-pixel mark (kThemeMetricMiniCheckBoxHeight).
enum : ThemeButtonKind {
  kThemeBevelButton = kThemeMediumBevelButton,
  kThemeRoundedBevelButton = 15,
  kThemeMiniCheckBox = 19,
  kThemeMiniRadioButton = 20,
  kThemePushButtonSmall = 26,
  kThemePushButtonMini = 27,
};

// Metrics of the mini kinds (numbers ours: the table had none for them).
enum : ThemeMetric {
  kThemeMetricMiniPushButtonHeight = 90,
  kThemeMetricMiniCheckBoxHeight = 91,
  kThemeMetricMiniCheckBoxWidth = 92,
  kThemeMetricMiniRadioButtonHeight = 93,
  kThemeMetricMiniRadioButtonWidth = 94,
};

// Tracks beyond the first five: a slider of the small thumb and a progress
// bar of the large thickness (kThemeMetricLargeProgressBarThickness).
enum : ThemeTrackKind {
  kThemeSmallSlider = 6,
  kThemeLargeProgressBar = 7,
};
// A slider thumb's point (SliderTrackInfo::thumbDir): up or left, down or
// right, or none.
enum : ThemeThumbDirection {
  kThemeThumbPlain = 0,
  kThemeThumbUpward = 1,
  kThemeThumbDownward = 2,
};

// Tab styles: front (selected) or not, in an active window, an inactive one,
// or unavailable; a non-front tab may be pressed.
enum : ThemeTabStyle {
  kThemeTabNonFront = 0,
  kThemeTabNonFrontPressed = 1,
  kThemeTabNonFrontInactive = 2,
  kThemeTabFront = 3,
  kThemeTabFrontInactive = 4,
  kThemeTabNonFrontUnavailable = 5,
  kThemeTabFrontUnavailable = 6,
};
// Where the tabs stand against their pane: above it (north), below it
// (south), on its right (east) or on its left (west).
enum : ThemeTabDirection {
  kThemeTabNorth = 0,
  kThemeTabSouth = 1,
  kThemeTabEast = 2,
  kThemeTabWest = 3,
};

// Pop-up arrows: the way the point faces and the arrow's height in pixels
// (3, 5, 7 or 9; the base is twice that less one).
enum : ThemeArrowOrientation {
  kThemeArrowLeft = 0,
  kThemeArrowDown = 1,
  kThemeArrowRight = 2,
  kThemeArrowUp = 3,
};
enum : ThemePopupArrowSize {
  kThemeArrow3pt = 0,
  kThemeArrow5pt = 1,
  kThemeArrow7pt = 2,
  kThemeArrow9pt = 3,
};

// Draws a tab's title (and picture) into bounds, the tab's inside. The
// style and direction are those DrawThemeTab was given.
using ThemeTabTitleDrawProcPtr = void (*)(const Rect* bounds, ThemeTabStyle style,
                                          ThemeTabDirection direction, SInt16 depth,
                                          Boolean isColorDev, URefCon userData);
using ThemeTabTitleDrawUPP = ThemeTabTitleDrawProcPtr;
ThemeTabTitleDrawUPP NewThemeTabTitleDrawUPP(ThemeTabTitleDrawProcPtr proc);
void DisposeThemeTabTitleDrawUPP(ThemeTabTitleDrawUPP upp);

// The tab in inRect: a face whose two outer corners (those away from the
// pane) are cut by kThemeTabCornerCut pixels, framed, the front styles with
// an accent stripe along the outer edge. Its inner edge is the pane's frame
// line: a front tab draws it in its face (open onto the pane), the others in
// the frame colour. The title procedure (may be null) is called once, after
// the tab is drawn, with the tab's inside. paramErr for a null or empty
// rectangle, an unknown style or direction.
OSStatus DrawThemeTab(const Rect* inRect, ThemeTabStyle inStyle, ThemeTabDirection inDirection,
                      ThemeTabTitleDrawUPP labelProc, URefCon userData);
// The pane under the tabs: filled, framed, lit along its top and left.
// Inactive states draw it lighter. paramErr for a null or empty rectangle.
OSStatus DrawThemeTabPane(const Rect* inRect, ThemeDrawState inState);
// ioRgn becomes the pixels DrawThemeTab covers for the tab (the rectangle
// less its cut corners); the style does not change the shape. paramErr for
// a null rectangle or region, an unknown style or direction.
OSStatus GetThemeTabRegion(const Rect* inRect, ThemeTabStyle inStyle, ThemeTabDirection inDirection,
                           RgnHandle ioRgn);
// The pixels a tab's corner cut takes along each side of its outer edge.
inline constexpr SInt16 kThemeTabCornerCut = 3;
// The inside DrawThemeTab gives the title procedure: the tab less its frame
// and corner cuts.
OSStatus GetThemeTabContentBounds(const Rect* inRect, ThemeTabDirection inDirection,
                                  Rect* outBounds);

// A solid triangle of the size pointing as oriented, centred in bounds and
// clipped to it, in the pop-up arrow brush of the state (active, pressed,
// or inactive for the inactive and unavailable states). eraseProc (may be
// null) is told bounds first. paramErr for a null rectangle, an unknown
// orientation or size.
OSStatus DrawThemePopupArrow(const Rect* bounds, ThemeArrowOrientation orientation,
                             ThemePopupArrowSize size, ThemeDrawState state,
                             ThemeEraseUPP eraseProc, URefCon eraseData);

namespace platform::sim {

// The calls whose failure the tests choose: the new ones and the frames and
// tracks the form looks draw with.
enum class ThemeCall {
  kDrawThemeButton,
  kGetThemeButtonBackgroundBounds,
  kGetThemeButtonContentBounds,
  kDrawThemeTab,
  kDrawThemeTabPane,
  kGetThemeTabRegion,
  kDrawThemePopupArrow,
  kDrawThemeEditTextFrame,
  kDrawThemeListBoxFrame,
  kDrawThemeFocusRect,
  kDrawThemePrimaryGroup,
  kDrawThemeScrollBarArrows,
  kDrawThemeTrack,
};
// Makes every call of that kind fail (paramErr, nothing drawn) while set;
// ResetTheme clears them all.
void SetThemeCallFails(ThemeCall call, bool fail);

}  // namespace platform::sim

namespace platform::sim {

// Makes every GetThemeMetric call fail (paramErr) while set.
void SetThemeMetricsFail(bool fail);
// The arrow style GetThemeScrollBarArrowStyle answers.
void SetThemeScrollBarArrowStyle(ThemeScrollBarArrowStyle style);
// Back to the theme's own settings.
void ResetTheme();

// -- what GetThemeAccentColors answers (tests of the accents' readers) --
enum class ThemeAccentAnswer {
  kEightEntries,  // the theme's own table
  kNoAccents,     // appearanceThemeHasNoAccents and no table
  kSevenEntries,  // a table one entry short of an accent table
};
void SetThemeAccentAnswer(ThemeAccentAnswer answer);
// How many times GetThemeAccentColors was called since the last reset.
int ThemeAccentColorCalls();

}  // namespace platform::sim
