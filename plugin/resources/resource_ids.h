// Numbers of the plug-in's module resources (artwork.cpp holds the data).
#pragma once

#include <cstdint>

namespace scribova {

// The inking tool's cursor; loading it marks the tool as ready.
inline constexpr std::uint32_t kCursorInkingTool = 1000;

// Toolbar and menu bitmaps.
enum BitmapId : std::uint32_t {
    kBmpBlackPen = 1001,
    kBmpPreferences = 1002,
    kBmpRedPen = 1003,
    kBmpBluePen = 1004,
    kBmpInkToText = 1008,
    kBmpEraseAll = 1009,
    kBmpGreenPen = 1011,
    kBmpLimeHighlighter = 1012,
    kBmpCyanHighlighter = 1013,
    kBmpYellowHighlighter = 1014,
    kBmpMagentaHighlighter = 1015,
    kBmpEraser = 1016,
    kBmpFlatten = 1017,
    kBmpHelp = 1022,
    kBmpWhitePen = 1025,
    kBmpInsertPage = 1026,
    kBmpRedHighlighter = 1027,
    kBmpRemoveHighlights = 1053,
    kBmpInkToTextAllPages = 1055,
    kBmpTextYellow = 1056,
    kBmpTextGreen = 1057,
    kBmpTextRed = 1058,
    kBmpTextCyan = 1059,
    kBmpTextMagenta = 1060,
    kBmpHighlightBySearch = 1061,
    kBmpInsertYellowPage = 1062,
    kBmpInsertGreenPage = 1063,
    kBmpInsertGridPage = 1064,
    kBmpInsertNotebookPage = 1065,
    kBmpShowOnlyBlack = 1066,
    kBmpShowOnlyRed = 1067,
    kBmpShowOnlyBlue = 1068,
    kBmpShowOnlyGreen = 1069,
    kBmpShowAll = 1070,
    kBmpHideAll = 1071,
    kBmpLockAll = 1073,
    kBmpUnlockAll = 1074,
    kBmpUnlockBlack = 1075,
    kBmpUnlockRed = 1076,
    kBmpUnlockBlue = 1077,
    kBmpUnlockGreen = 1078,
};

}  // namespace scribova
