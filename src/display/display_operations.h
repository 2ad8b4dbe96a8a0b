// The operations through which the game and the word-list commands act on a screen: the window
// model implements them for the main window, the command line for a terminal, the tests with a
// recording fake. The rules know no other way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

/// A colour written 0xBBGGRR: blue in the high byte, red in the low byte.
using Colour = std::uint32_t;

inline constexpr Colour kErased = 0xE0E0E0;   ///< an undrawn stroke or head
inline constexpr Colour kDrawn = 0x004080;    ///< a drawn stroke, dark brown
inline constexpr Colour kLostHead = 0x0000FF; ///< the head of a lost game, red

inline constexpr int kLetterCount = 26;
inline constexpr int kStrokeCount = 9;

/// The most letters a word may hold: what the word-entry dialog takes.
inline constexpr std::size_t kMaxWordLetters = 15;

enum class MessageIcon { Information, Critical };

class DisplayOperations {
public:
    virtual ~DisplayOperations() = default;

    /// Caption of the hidden label that holds the word of the game in progress; empty between
    /// games.
    virtual std::string wordCaption() const = 0;
    virtual void setWordCaption(std::string caption) = 0;

    /// Caption of letter label k (0 is "A").
    virtual std::string letterCaption(int k) const = 0;
    virtual void setLetterAvailable(int k, bool available) = 0;
    virtual bool isLetterAvailable(int k) const = 0;

    /// Caption of the masked-word label.
    virtual void setMaskCaption(std::string caption) = 0;

    /// Colour of gallows stroke k (0 to 8) and of the head.
    virtual void setStrokeColour(int k, Colour colour) = 0;
    virtual void setHeadColour(Colour colour) = 0;

    /// The new-game menu item.
    virtual void setNewGameEnabled(bool enabled) = 0;

    virtual void beep() = 0;

    /// A modal message box with one OK button; returns when the player has dismissed it.
    virtual void showMessage(std::string_view title, std::string_view text, MessageIcon icon) = 0;

    /// Shows the modal word-entry dialog under the given caption and returns the word confirmed
    /// there, in capitals, or the empty text when the player cancelled.
    virtual std::string askWord(std::string_view caption) = 0;
};

} // namespace zorva
