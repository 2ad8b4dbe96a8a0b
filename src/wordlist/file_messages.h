// The messages that tell the player the word list could not be read or written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorva {

inline constexpr std::string_view kGameTitle = "LE JEU DU ZORVA";

inline std::string unreadableMessage(const std::filesystem::path& path)
{
    return "Impossible de lire le dictionnaire :\n" + path.string() + "\n";
}

inline std::string unwritableMessage(const std::filesystem::path& path)
{
    return "Impossible d'enregistrer le dictionnaire :\n" + path.string() + "\n";
}

} // namespace zorva
