// What a screen reader says of the main window's elements: letters with their state, the
// masked word as letters and blanks, and the gallows as a count of errors.
#pragma once

#include <string>
#include <string_view>

namespace zorva {

/// "Lettre A, disponible" or "Lettre A, déjà proposée".
std::string spokenLetter(int k, bool available);

/// The mask read out: " Z _ _" gives "Z, blanc, blanc"; an empty mask gives "aucun mot".
std::string spokenMask(std::string_view mask);

/// "Potence : N erreurs sur 10", N counting the strokes drawn and a red head.
std::string spokenGallows(int errors);

} // namespace zorva
