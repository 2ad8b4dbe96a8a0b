#include "ui/accessible_text.h"

#include "game/characters.h"

namespace zorva {

std::string spokenLetter(int k, bool available)
{
    return std::string("Lettre ") + static_cast<char>('A' + k) +
           (available ? ", disponible" : ", déjà proposée");
}

std::string spokenMask(std::string_view mask)
{
    std::string spoken;
    for (const auto character : charactersOf(mask)) {
        if (character == " ")
            continue;
        if (!spoken.empty())
            spoken += ", ";
        spoken += character == "_" ? std::string("blanc") : std::string(character);
    }
    return spoken.empty() ? "aucun mot" : spoken;
}

std::string spokenGallows(int errors)
{
    return "Potence : " + std::to_string(errors) + (errors > 1 ? " erreurs" : " erreur") +
           " sur 10";
}

} // namespace zorva
