#include "shared/utils/HeaderConstants.h"

// All in one translation unit, so that they are made in this order at
// start-up and destroyed in the reverse order at exit.

namespace Korvanth::HeaderConstants {

const UUID ReservedGuid = UUID::Parse("{9488c49e-f007-4350-bf31-e8f74586eb88}");
const UUIDex ExtractedObjectSpaceId(UUID::Parse("{071d81e9-6ad8-4fe4-81a2-83156fe2477c}"), 0);

const String KeyFid(L"KEY_FID");
const String KeyOid(L"KEY_OID");
const String KeyOidParent(L"KEY_OID_PARENT");
const String KeyOsid(L"KEY_OSID");
const String KeyPassword(L"KEY_PASSWORD");
const String KeyRid(L"KEY_RID");
const String KeyRidBase(L"KEY_RID_BASE");
const String DefaultFontName(L"Calibri");
const String KeyPageName(L"KEY_PAGE_NAME");
const String KeyPath(L"KEY_PATH");
const String KeyText(L"KEY_TEXT");

const std::string CopyLink("copy_link");
const std::string ActionDisplay("action_display");
const std::string ActionHide("action_hide");
const std::string ActionInsertPrintout("action_insert_printout");
const std::string ActionLayout("action_layout");
const std::string ActionHighlightActiveSearchResult("action_highlight_active_search_result");
const std::string ActionActiveSearchResultsHighlightImageText(
    "action_active_search_results_highlight_image_text");
const std::string ActionNavigateToObject("action_navigate_to_object");
const std::string ActionHighlightObject("action_highlight_object");
const std::string ActionSearchResultsHighlight("action_search_results_highlight");
const std::string ActionSearchResultsHighlightImage("action_search_results_highlight_image");
const std::string ActionSearchResultsHighlightText("action_search_results_highlight_text");
const std::string ActionOpen("action_open");
const std::string ActionQuicklook("action_quicklook");
const std::string ActionSaveAs("action_save_as");
const std::string ActionShare("action_share");
const std::string ActionShow("action_show");
const std::string ActionEdit("action_edit");
const std::string ActionFocus("action_focus");
const std::string GuidesDisabled("guides_disabled");
const std::string ActionResize("action_resize");
const std::string ActionView("action_view");
const std::string AttributeFileId("attribute_file_id");
const std::string AttributeGroupId("attribute_group_id");
const std::string AttributeIconPath("attribute_icon_path");
const std::string AttributeName("attribute_name");
const std::string AttributeNumber("attribute_number");
const std::string AttributePath("attribute_path");
const std::string OptionBackground("option_background");
const std::string OptionEdit("option_edit");
const std::string OptionFocus("option_focus");
const std::string OptionPosition("option_position");
const std::string OptionResize("option_resize");
const std::string OptionScroll("option_scroll");
const std::string OptionView("option_view");

const Buffer TypeDefault("TYPE_DEFAULT");

const std::string PageMove("Page::Move");

const String EmptyWide;

const std::string Pan1Finger("pan_1_finger");
const std::string Pan2Finger("pan_2_finger");
const std::string Pan3Finger("pan_3_finger");
const std::string LongPress1Finger("long_press_1_finger");
const std::string LongPress2Finger("long_press_2_finger");
const std::string LongPress3Finger("long_press_3_finger");
const std::string Load("load");
const std::string Save("save");
const std::string Cancel("cancel");
const std::string ContextMenu("context_menu");
const std::string Capitalize("capitalize");
const std::string ChangeCase("change_case");
const std::string Complete("complete");
const std::string LowercaseWord("lowercase_word");
const std::string UppercaseWord("uppercase_word");
const std::string BreakLine("break_line");
const std::string InsertSingleQuoteIgnoringSubstitution("insert_single_quote_ignoring_substitution");
const std::string InsertDoubleQuoteIgnoringSubstitution("insert_double_quote_ignoring_substitution");
const std::string Undo("undo");
const std::string Redo("redo");
const std::string ScrollToBeginningOfDocument("scroll_to_beginning_of_document");
const std::string ScrollToEndOfDocument("scroll_to_end_of_document");
const std::string ScrollLineUp("scroll_line_up");
const std::string ScrollLineDown("scroll_line_down");
const std::string ScrollPageUp("scroll_page_up");
const std::string ScrollPageDown("scroll_page_down");
const std::string MoveLeft("move_left");
const std::string MoveRight("move_right");
const std::string MoveUp("move_up");
const std::string MoveDown("move_down");
const std::string MoveToLeftEndOfWord("move_to_left_end_of_word");
const std::string MoveToRightEndOfWord("move_to_right_end_of_word");
const std::string MoveToLeftEndOfLine("move_to_left_end_of_line");
const std::string MoveToLeftEndOfLineAndModifySelection("move_to_left_end_of_line_and_modify_selection");
const std::string MoveToRightEndOfLine("move_to_right_end_of_line");
const std::string MoveToRightEndOfLineAndModifySelection("move_to_right_end_of_line_and_modify_selection");
const std::string MoveToBeginningOfDocument("move_to_beginning_of_document");
const std::string MoveToEndOfDocument("move_to_end_of_document");
const std::string MoveToBeginningOfParagraph("move_to_beginning_of_paragraph");
const std::string MoveToEndOfParagraph("move_to_end_of_paragraph");
const std::string MoveCaret("move_caret");
const std::string Tab("tab");
const std::string Backtab("backtab");
const std::string MoveElementUp("move_element_up");
const std::string MoveElementDown("move_element_down");
const std::string DeleteSelection("delete_selection");
const std::string DeleteBackward("delete_backward");
const std::string DeleteBackwardByDecomposingPreviousCharacter(
    "delete_backward_by_decomposing_previous_character");
const std::string DeleteForward("delete_Forward");
const std::string DeleteToBeginningOfLine("delete_to_beginning_of_line");
const std::string DeleteToBeginningOfParagraph("delete_to_beginning_of_paragraph");
const std::string DeleteToEndOfLine("delete_to_end_of_line");
const std::string DeleteToEndOfParagraph("delete_to_end_of_paragraph");
const std::string DeleteToMark("delete_to_mark");
const std::string DeleteWordBackward("delete_word_backward");
const std::string DeleteWordForward("delete_word_forward");
const std::string SelectWord("select_word");
const std::string SelectInVisibleArea("select_in_visible_area");
const std::string Copy("copy");
const std::string Cut("cut");
const std::string Paste("paste");
const std::string PastePlain("pastePlain");
const std::string DiscardSelection("discardSelection");
const std::string SelectAll("selectAll");
const std::string MoveLeftAndModifySelection("moveLeftAndModifySelection");
const std::string MoveRightAndModifySelection("moveRightAndModifySelection");
const std::string MoveUpAndModifySelection("moveUpAndModifySelection");
const std::string MoveDownAndModifySelection("moveDownAndModifySelection");
const std::string MoveToEndOfLine("moveToEndOfLine");
const std::string MoveToBeginningOfLine("moveToBeginningOfLine");
const std::string MoveToBeginningOfLineAndModifySelection("moveToBeginningOfLineAndModifySelection");
const std::string MoveToEndOfLineAndModifySelection("moveToEndOfLineAndModifySelection");
const std::string MoveWordLeftAndModifySelection("moveWordLeftAndModifySelection");
const std::string MoveWordRightAndModifySelection("moveWordRightAndModifySelection");
const std::string MoveToBeginningOfParagraphAndModifySelection(
    "moveToBeginningOfParagraphAndModifySelection");
const std::string MoveToEndOfParagraphAndModifySelection("moveToEndOfParagraphAndModifySelection");
const std::string TableItem("tableItem");
const std::string CreateTableColumnAtRightSide("createTableColumnAtRightSide");
const std::string CreateTableColumnAtLeftSide("createTableColumnAtLeftSide");
const std::string CreateTableRowAtTopSide("createTableRowAtTopSide");
const std::string CreateTableRowAtBottomSide("createTableRowAtBottomSide");
const std::string DeleteTableRow("deleteTableRow");
const std::string DeleteTableColumn("deleteTableColumn");
const std::string DeleteTable("deleteTable");
const std::string SelectTableCell("selectTableCell");
const std::string SelectTableRow("selectTableRow");
const std::string SelectTableColumn("selectTableColumn");
const std::string SelectTable("selectTable");
const std::string SelectToCurrentPosition("selectToCurrentPosition");
const std::string Bold("bold");
const std::string Italic("italic");
const std::string Underline("underline");
const std::string Caret("caret");
const std::string Root("root");

const String MenuSelection(L"Selection");
const String MenuTableSelection(L"TableSelection");

const std::string ActionOpenDone("ActionOpenDone");
const std::string ActionOpenFail("ActionOpenFail");
const std::string ActionOpenInit("ActionOpenInit");
const std::string ActionOpenStop("ActionOpenStop");
const std::string ActionOpenWill("ActionOpenWill");

const String MenuImage(L"Image");
const String MenuImageBG(L"ImageBG");

const std::string ImageToggleBackground("image_toggle_background");
const std::string ImageSizeToOriginal("image_size_to_original");
const std::string ImageSizeToFit("image_size_to_fit");
const std::string EmptyNarrow;
const std::string All("all");
const std::string RegularText("regular_text");
const std::string TitleText("title_text");
const std::string TitleDate("title_date");
const std::string TitleTime("title_time");

const String StyleH1(L"h1");
const String StyleH2(L"h2");
const String StyleH3(L"h3");
const String StyleH4(L"h4");
const String StyleH5(L"h5");
const String StyleH6(L"h6");
const String StylePageTitle(L"PageTitle");
const String StyleCite(L"cite");
const String StyleBlockquote(L"blockquote");
const String StyleCode(L"code");
const String StyleP(L"p");

const std::string FocusTitle("focus_title");

const String MenuHyperlink(L"Hyperlink");
const String MenuGuesses(L"Guesses");
const String MenuSpelling(L"Spelling");
const String MenuTable(L"Table");
const String MenuTableDeletion(L"TableDeletion");

const std::string ActionTableMenu("action_table_menu");
const std::string ActionCreateColumnAtLeft("action_create_column_at_left");
const std::string ActionCreateColumnAtRight("action_create_column_at_right");
const std::string ActionCreateRowAbove("action_create_row_above");
const std::string ActionCreateRowBelow("action_create_row_below");
const std::string ActionDeleteTable("action_delete_table");
const std::string ActionDeleteColumns("action_delete_columns");
const std::string ActionDeleteRows("action_delete_rows");
const std::string TapToCreateText("TAP_TO_CREATE_TEXT");

}  // namespace Korvanth::HeaderConstants
