#pragma once
// Named texts the engine's parts must spell alike: two identifiers, keys of
// dictionaries, the default font and the words of the page engine (actions,
// editor commands, gestures, options, attributes, menus, paragraph styles,
// what happens when a page opens). Lookups compare these texts exactly, so
// they are written once here and referred to everywhere else.
//
// Every constant is defined once, in HeaderConstants.cpp, and never changes:
// it may be read from any thread without locking.

#include <string>

#include "shared/utils/Buffer.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::HeaderConstants {

// ---- Identifiers ----
// {9488c49e-f007-4350-bf31-e8f74586eb88}; reserved, read by nothing.
extern const UUID ReservedGuid;
// {071d81e9-6ad8-4fe4-81a2-83156fe2477c}, 0: the single object space of a
// file that holds one revision extracted from a section.
extern const UUIDex ExtractedObjectSpaceId;

// ---- Dictionary key names and the default font name ----
extern const String KeyFid;
extern const String KeyOid;
extern const String KeyOidParent;
extern const String KeyOsid;
extern const String KeyPassword;
extern const String KeyRid;
extern const String KeyRidBase;
extern const String DefaultFontName;
extern const String KeyPageName;
extern const String KeyPath;
extern const String KeyText;

// ---- Wide texts of the page engine ----
// The empty text, equal to String().
extern const String EmptyWide;
// Menu names.
extern const String MenuSelection;
extern const String MenuTableSelection;
extern const String MenuImage;
extern const String MenuImageBG;
extern const String MenuHyperlink;
extern const String MenuGuesses;
extern const String MenuSpelling;
extern const String MenuTable;
extern const String MenuTableDeletion;
// Paragraph style names.
extern const String StyleH1;
extern const String StyleH2;
extern const String StyleH3;
extern const String StyleH4;
extern const String StyleH5;
extern const String StyleH6;
extern const String StylePageTitle;
extern const String StyleCite;
extern const String StyleBlockquote;
extern const String StyleCode;
extern const String StyleP;

// ---- Named actions, attributes and options ----
extern const std::string CopyLink;
extern const std::string ActionDisplay;
extern const std::string ActionHide;
extern const std::string ActionInsertPrintout;
extern const std::string ActionLayout;
extern const std::string ActionHighlightActiveSearchResult;
extern const std::string ActionActiveSearchResultsHighlightImageText;
extern const std::string ActionNavigateToObject;
extern const std::string ActionHighlightObject;
extern const std::string ActionSearchResultsHighlight;
extern const std::string ActionSearchResultsHighlightImage;
extern const std::string ActionSearchResultsHighlightText;
extern const std::string ActionOpen;
extern const std::string ActionQuicklook;
extern const std::string ActionSaveAs;
extern const std::string ActionShare;
extern const std::string ActionShow;
extern const std::string ActionEdit;
extern const std::string ActionFocus;
extern const std::string GuidesDisabled;
extern const std::string ActionResize;
extern const std::string ActionView;
extern const std::string AttributeFileId;
extern const std::string AttributeGroupId;
extern const std::string AttributeIconPath;
extern const std::string AttributeName;
extern const std::string AttributeNumber;
extern const std::string AttributePath;
extern const std::string OptionBackground;
extern const std::string OptionEdit;
extern const std::string OptionFocus;
extern const std::string OptionPosition;
extern const std::string OptionResize;
extern const std::string OptionScroll;
extern const std::string OptionView;

// ---- Page move action ----
extern const std::string PageMove;

// ---- Gestures, editor commands, selection and table commands, text styles ----
// Two naming styles stand side by side ("move_left", "moveLeftAndModifySelection")
// and "delete_Forward" has a capital F: the texts are exactly what the engine
// looks up.
extern const std::string Pan1Finger;
extern const std::string Pan2Finger;
extern const std::string Pan3Finger;
extern const std::string LongPress1Finger;
extern const std::string LongPress2Finger;
extern const std::string LongPress3Finger;
extern const std::string Load;
extern const std::string Save;
extern const std::string Cancel;
extern const std::string ContextMenu;
extern const std::string Capitalize;
extern const std::string ChangeCase;
extern const std::string Complete;
extern const std::string LowercaseWord;
extern const std::string UppercaseWord;
extern const std::string BreakLine;
extern const std::string InsertSingleQuoteIgnoringSubstitution;
extern const std::string InsertDoubleQuoteIgnoringSubstitution;
extern const std::string Undo;
extern const std::string Redo;
extern const std::string ScrollToBeginningOfDocument;
extern const std::string ScrollToEndOfDocument;
extern const std::string ScrollLineUp;
extern const std::string ScrollLineDown;
extern const std::string ScrollPageUp;
extern const std::string ScrollPageDown;
extern const std::string MoveLeft;
extern const std::string MoveRight;
extern const std::string MoveUp;
extern const std::string MoveDown;
extern const std::string MoveToLeftEndOfWord;
extern const std::string MoveToRightEndOfWord;
extern const std::string MoveToLeftEndOfLine;
extern const std::string MoveToLeftEndOfLineAndModifySelection;
extern const std::string MoveToRightEndOfLine;
extern const std::string MoveToRightEndOfLineAndModifySelection;
extern const std::string MoveToBeginningOfDocument;
extern const std::string MoveToEndOfDocument;
extern const std::string MoveToBeginningOfParagraph;
extern const std::string MoveToEndOfParagraph;
extern const std::string MoveCaret;
extern const std::string Tab;
extern const std::string Backtab;
extern const std::string MoveElementUp;
extern const std::string MoveElementDown;
extern const std::string DeleteSelection;
extern const std::string DeleteBackward;
extern const std::string DeleteBackwardByDecomposingPreviousCharacter;
extern const std::string DeleteForward;
extern const std::string DeleteToBeginningOfLine;
extern const std::string DeleteToBeginningOfParagraph;
extern const std::string DeleteToEndOfLine;
extern const std::string DeleteToEndOfParagraph;
extern const std::string DeleteToMark;
extern const std::string DeleteWordBackward;
extern const std::string DeleteWordForward;
extern const std::string SelectWord;
extern const std::string SelectInVisibleArea;
extern const std::string Copy;
extern const std::string Cut;
extern const std::string Paste;
extern const std::string PastePlain;
extern const std::string DiscardSelection;
extern const std::string SelectAll;
extern const std::string MoveLeftAndModifySelection;
extern const std::string MoveRightAndModifySelection;
extern const std::string MoveUpAndModifySelection;
extern const std::string MoveDownAndModifySelection;
extern const std::string MoveToEndOfLine;
extern const std::string MoveToBeginningOfLine;
extern const std::string MoveToBeginningOfLineAndModifySelection;
extern const std::string MoveToEndOfLineAndModifySelection;
extern const std::string MoveWordLeftAndModifySelection;
extern const std::string MoveWordRightAndModifySelection;
extern const std::string MoveToBeginningOfParagraphAndModifySelection;
extern const std::string MoveToEndOfParagraphAndModifySelection;
extern const std::string TableItem;
extern const std::string CreateTableColumnAtRightSide;
extern const std::string CreateTableColumnAtLeftSide;
extern const std::string CreateTableRowAtTopSide;
extern const std::string CreateTableRowAtBottomSide;
extern const std::string DeleteTableRow;
extern const std::string DeleteTableColumn;
extern const std::string DeleteTable;
extern const std::string SelectTableCell;
extern const std::string SelectTableRow;
extern const std::string SelectTableColumn;
extern const std::string SelectTable;
extern const std::string SelectToCurrentPosition;
extern const std::string Bold;
extern const std::string Italic;
extern const std::string Underline;
extern const std::string Caret;
extern const std::string Root;

// ---- Events of opening a page ----
extern const std::string ActionOpenDone;
extern const std::string ActionOpenFail;
extern const std::string ActionOpenInit;
extern const std::string ActionOpenStop;
extern const std::string ActionOpenWill;

// ---- Image commands and text kinds (EmptyNarrow is the empty text) ----
extern const std::string ImageToggleBackground;
extern const std::string ImageSizeToOriginal;
extern const std::string ImageSizeToFit;
extern const std::string EmptyNarrow;
extern const std::string All;
extern const std::string RegularText;
extern const std::string TitleText;
extern const std::string TitleDate;
extern const std::string TitleTime;

// ---- Title focus action ----
extern const std::string FocusTitle;

// ---- Table menu actions and the tap-to-create marker ----
extern const std::string ActionTableMenu;
extern const std::string ActionCreateColumnAtLeft;
extern const std::string ActionCreateColumnAtRight;
extern const std::string ActionCreateRowAbove;
extern const std::string ActionCreateRowBelow;
extern const std::string ActionDeleteTable;
extern const std::string ActionDeleteColumns;
extern const std::string ActionDeleteRows;
extern const std::string TapToCreateText;

// ---- Byte buffer ----
// The twelve ASCII bytes "TYPE_DEFAULT"; reserved, read by nothing.
extern const Buffer TypeDefault;

}  // namespace Korvanth::HeaderConstants
