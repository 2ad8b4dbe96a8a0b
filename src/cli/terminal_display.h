// The display operations on a terminal: no board to draw, no word-entry dialog (the words come
// with the command), and each box printed as one line on standard error.
#pragma once

#include "display/null_display.h"

#include <ostream>
#include <string>

namespace zorva::cli {

/// A box's text on one line: each run of line breaks becomes one space, trailing ones go.
std::string oneLine(std::string_view text);

/// Text that came from outside (a word, a line, a path), as it can be shown on a terminal:
/// control characters (C0, DEL and the C1 controls U+0080 to U+009F) and bytes that are not
/// UTF-8 are written as \xNN, so that no file can move the cursor or retitle the window.
std::string shown(std::string_view text);

class TerminalDisplay final : public NullDisplay {
public:
    /// Boxes go to err.
    explicit TerminalDisplay(std::ostream& err) : m_err(err) {}

    void showMessage(std::string_view title, std::string_view text, MessageIcon icon) override;

    /// Boxes shown so far with the information icon (a word refused) and the critical icon (the
    /// list could not be read or written).
    int refusals() const noexcept { return m_refusals; }
    int failures() const noexcept { return m_failures; }

private:
    std::ostream& m_err;
    int m_refusals = 0;
    int m_failures = 0;
};

} // namespace zorva::cli
