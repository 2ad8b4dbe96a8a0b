// A display that shows nothing and answers the word-entry dialog with a set word: for running
// the game and the word-list commands where no screen exists (benchmarks, fuzzing), and the
// board-less base of the command line's display.
#pragma once

#include "display/display_operations.h"

#include <string>

namespace zorva {

class NullDisplay : public DisplayOperations {
public:
    std::string wordCaption() const override { return word; }
    void setWordCaption(std::string caption) override { word = std::move(caption); }
    std::string letterCaption(int k) const override { return std::string(1, char('A' + k)); }
    void setLetterAvailable(int, bool) override {}
    bool isLetterAvailable(int) const override { return true; }
    void setMaskCaption(std::string) override {}
    void setStrokeColour(int, Colour) override {}
    void setHeadColour(Colour) override {}
    void setNewGameEnabled(bool) override {}
    void beep() override {}
    void showMessage(std::string_view, std::string_view, MessageIcon) override { ++messages; }
    std::string askWord(std::string_view) override { return answer; }

    std::string word;   ///< caption of the hidden word label
    std::string answer; ///< what the word-entry dialog gives back
    int messages = 0;   ///< message boxes that would have been shown
};

} // namespace zorva
