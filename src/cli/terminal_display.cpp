#include "cli/terminal_display.h"

namespace zorva::cli {

std::string oneLine(std::string_view text)
{
    std::string line;
    bool pendingSpace = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            pendingSpace = !line.empty();
            continue;
        }
        if (pendingSpace)
            line += ' ';
        pendingSpace = false;
        line += c;
    }
    return line;
}

TerminalDisplay::TerminalDisplay(std::ostream& err, std::vector<std::string> words)
    : m_err(err), m_words(words.begin(), words.end())
{
}

void TerminalDisplay::showMessage(std::string_view, std::string_view text, MessageIcon icon)
{
    ++(icon == MessageIcon::Critical ? m_failures : m_refusals);
    m_err << "zorva: " << oneLine(text) << '\n';
}

std::string TerminalDisplay::askWord(std::string_view)
{
    if (m_words.empty())
        return {};
    std::string next = std::move(m_words.front());
    m_words.pop_front();
    return next;
}

} // namespace zorva::cli
