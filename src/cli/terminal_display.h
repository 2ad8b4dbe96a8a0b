// The display operations on a terminal: no board to draw, no word-entry dialog (the words come
// with the command), and each box printed as one line on standard error. With them, the one rule
// for what of an outside text a terminal may be given as it is.
#pragma once

#include "display/null_display.h"

#include <ostream>
#include <string>

namespace zorva::cli {

/// A box's text on one line: a line break (LF, CR LF or a lone CR) becomes one space, a run of
/// them that holds an empty line (the box's heading above its text) becomes " — ", and those at
/// either end go.
std::string oneLine(std::string_view text);

/// True for a character that a terminal shows as nothing, or that drives it: the controls (C0,
/// DEL, C1), the characters drawn as nothing (format and bidirectional controls, zero-width
/// spaces and joiners, the soft hyphen, variation selectors...) and the line and paragraph
/// separators.
bool cannotBeSeen(char32_t c);

/// One character as a message names it: itself, or its code point ("U+202E") when it cannot be
/// seen. A byte that is no UTF-8 stays as it is (see shown).
std::string nameOf(std::string_view character);

/// Text that came from outside (a word, a line, a path), as it can be shown on a terminal: the
/// bytes of each character that cannot be seen, and bytes that are not UTF-8, are written as
/// \xNN, so that no file can move the cursor, retitle the window or hide a character.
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
