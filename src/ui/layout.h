// Where everything stands, in twips (1/1440 inch) from the top-left corner of a client area,
// and every fixed colour as 0xBBGGRR. The view converts both in one place each.
#pragma once

#include "display/display_operations.h"
#include "version.h"

#include <array>
#include <string_view>

namespace zorva::layout {

inline constexpr double kTwipsPerPixel = 15.0;

struct Rect {
    int left, top, width, height;
};

struct Line {
    int x1, y1, x2, y2;
    int widthPixels;
};

struct Letter {
    int left, top;
    Colour background;
};

// Main window.
inline constexpr std::string_view kCaption = " LE JEU DU ZORVA v " ZORVA_CAPTION_VERSION;
inline constexpr int kClientWidth = 7710;
inline constexpr int kClientHeight = 3135;

inline constexpr Rect kMask{120, 120, 5655, 495}; // the masked word
inline constexpr Colour kMaskBackground = 0xC0C000;
inline constexpr double kMaskFontPoints = 18;

inline constexpr Rect kLetterFrame{120, 840, 5655, 1815}; // around the letters
inline constexpr Colour kLetterFrameColour = 0x000000;
inline constexpr Rect kGallowsFrame{6000, 120, 1575, 2535}; // around the gallows
inline constexpr Colour kGallowsFrameColour = 0x808000;
inline constexpr int kFrameWidthPixels = 3;

inline constexpr int kLetterSize = 375;
inline constexpr double kLetterFontPoints = 13.5;
inline constexpr Colour kVowel = 0x80FFFF;
inline constexpr Colour kConsonant = 0xFFFFFF;

inline constexpr std::array<Letter, kLetterCount> kLetters{{
    {600, 1080, kVowel},      {1200, 1080, kConsonant}, {1800, 1080, kConsonant},
    {2400, 1080, kConsonant}, {3000, 1080, kVowel},     {3600, 1080, kConsonant},
    {4200, 1080, kConsonant}, {4800, 1080, kConsonant}, {360, 1560, kVowel},
    {960, 1560, kConsonant},  {1560, 1560, kConsonant}, {2160, 1560, kConsonant},
    {2760, 1560, kConsonant}, {3360, 1560, kConsonant}, {3960, 1560, kVowel},
    {4560, 1560, kConsonant}, {5160, 1560, kConsonant}, {360, 2040, kConsonant},
    {960, 2040, kConsonant},  {1560, 2040, kConsonant}, {2160, 2040, kVowel},
    {2760, 2040, kConsonant}, {3360, 2040, kConsonant}, {3960, 2040, kConsonant},
    {4560, 2040, kVowel},     {5175, 2040, kConsonant},
}};

inline constexpr std::array<Line, kStrokeCount> kStrokes{{
    {6240, 2400, 7320, 2400, 4}, // ground
    {6360, 2400, 6360, 360, 4},  // post
    {6960, 360, 6360, 360, 4},   // beam
    {6960, 360, 6960, 600, 3},   // rope
    {6960, 1080, 6960, 1560, 3}, // body
    {6960, 1080, 6720, 1320, 2}, // arm, to the left
    {7080, 1080, 7320, 1200, 2}, // arm, to the right
    {6960, 1560, 6720, 1920, 2}, // leg, to the left
    {7080, 1560, 7320, 1920, 2}, // leg, to the right
}};

inline constexpr Rect kHead{6720, 720, 495, 255}; // a circle of the box's smaller side
inline constexpr int kHeadWidthPixels = 3;

inline constexpr Rect kCredit{75, 2775, 7515, 255}; // the credit line
inline constexpr Colour kCreditBackground = 0x00FF00;
inline constexpr std::string_view kCreditText = "Le jeu du zorva - un pendu pour le bureau Linux";

// The word of the game in progress has no place: it is never drawn and lives in the window
// model only (MainWindowModel::wordCaption).

// Word-entry dialog.
inline constexpr int kDialogClientWidth = 2820;
inline constexpr int kDialogClientHeight = 1365;
inline constexpr Rect kDialogText{240, 240, 2295, 375}; // the text box
inline constexpr double kDialogTextFontPoints = 9;
inline constexpr Rect kDialogOk{240, 840, 975, 375};      // "OK"
inline constexpr Rect kDialogCancel{1560, 840, 975, 375}; // "ANNULER"
inline constexpr int kDialogGapBelowMain = 20;

} // namespace zorva::layout
