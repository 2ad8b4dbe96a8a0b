// Helpers for the fuzz targets: the input written to a file, and a display that shows nothing.
#pragma once

#include "ui/display_operations.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zorva::fuzz {

inline const std::filesystem::path& scratchFile()
{
    static const std::filesystem::path path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zorva-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern) / "dico.txt";
    }();
    return path;
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#define ZORVA_CHECK(condition)                                                                     \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);          \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

class SilentDisplay final : public DisplayOperations {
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
    bool isNewGameEnabled() const override { return true; }
    void beep() override {}
    void showMessage(std::string_view, std::string_view, MessageIcon) override {}
    std::string askWord(std::string_view) override { return answer; }
    WindowGeometry geometry() const override { return {}; }

    std::string word;
    std::string answer;
};

} // namespace zorva::fuzz
