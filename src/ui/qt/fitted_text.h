// Text fitted to the pixels a label or a box gives it: Qt is handed only what can be seen.
#pragma once

#include <QFont>
#include <QString>
#include <string_view>

namespace zorva::qt {

struct FittedText {
    QString text;
    /// Horizontal stretch of the font, in percent: below 100 when a short text is squeezed.
    int stretch = 100;
};

/// What becomes of a text of at most wholeUpTo characters that is wider than its room.
enum class ShortText {
    Squeezed, ///< the font is narrowed across until it fits (a label, whose room is fixed)
    AsIs,     ///< it is left whole (a box, which grows with its text)
};

/// UTF-8 text as it shows in width pixels with font: whole when it fits, or when it has at most
/// wholeUpTo characters (see ShortText); otherwise with its middle elided ("…"), its first and
/// last characters kept.
FittedText fitText(std::string_view utf8, const QFont& font, int width, qsizetype wholeUpTo,
                   ShortText shortText);

/// The widest a line of a message box gets, in pixels, on a screen whose available width is
/// screenWidth, before its middle is elided.
int boxLineWidth(int screenWidth);

} // namespace zorva::qt
