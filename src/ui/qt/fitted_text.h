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

/// UTF-8 text as it shows in width pixels with font: whole when it fits; when it has at most
/// wholeUpTo characters, whole and squeezed across until it fits; otherwise with its middle
/// elided ("…"), its first and last characters kept.
FittedText fitText(std::string_view utf8, const QFont& font, int width, qsizetype wholeUpTo = 0);

} // namespace zorva::qt
