/*
 * Parses the command line with getopt_long into one action, an optional list path, an import file
 * and loose words. It rejects, in French, a second action, a repeated or empty --dico, words given
 * to an action that takes none, and a missing word for --add or --delete. Only the first error
 * found is kept. It also builds the usage and help texts; the help names the player's own list
 * path when one is known.
 */
#include "cli/options.h"

#include "cli/terminal_display.h"
#include "display/display_operations.h"

#include <getopt.h>

namespace zorva::cli {
namespace {

// Codes start at 256 so that no long option can collide with a short option character, or with the
// 1 that getopt returns for a loose word.
enum LongOnly : int { kDico = 256, kList, kAdd, kDelete, kImport, kCheck, kHelp, kVersion };

const option kOptions[] = {
    {"dico", required_argument, nullptr, kDico},
    {"list", no_argument, nullptr, kList},
    {"add", no_argument, nullptr, kAdd},
    {"delete", no_argument, nullptr, kDelete},
    {"import", required_argument, nullptr, kImport},
    {"check", no_argument, nullptr, kCheck},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Why getopt_long refused an argument, in French.
std::string refusal(int optionCode, const std::string& arg)
{
    // getopt_long sets optopt to the character of an unknown short option, to the long option's
    // code when its argument is wrong, and to 0 for an unknown long option; these three cases are
    // told apart here.
    if (optionCode > 0 && optionCode < 256)
        return std::string("option inconnue : -") + static_cast<char>(optionCode);
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    // For a known long option, the only failures are an argument given with = to an option that
    // takes none, or no argument given to one that needs it.
    if (optionCode != 0) {
        return equals != std::string::npos ? "l'option " + name + " n'accepte pas d'argument"
                                           : "l'option " + name + " demande un argument";
    }
    // Counts the options whose names start with the text after the dashes: "--d" matches dico and
    // delete, so it is ambiguous, while "--x" matches none. The size test keeps an empty remainder
    // from matching every option.
    int matches = 0;
    for (const option& o : kOptions) {
        if (o.name != nullptr && name.size() > 2 &&
            std::string_view(o.name).starts_with(name.substr(2)))
            ++matches;
    }
    return (matches > 1 ? "option ambiguë : " : "option inconnue : ") + name;
}

} // namespace

std::string usage()
{
    return "usage : zorva [--dico FICHIER] --list | --add MOT... | --delete MOT... | "
           "--import FICHIER | --check\n"
           "        zorva --dico FICHIER\n"
           "        zorva --help | --version\n";
}

std::string help(const std::optional<std::filesystem::path>& playerList)
{
    const std::string most = std::to_string(kMaxWordLetters);
    return "zorva : le jeu du zorva, un jeu du pendu.\n"
           "Sans option, zorva ouvre la fenêtre du jeu sur sa liste de mots.\n"
           "\n"
           "  --dico FICHIER    utiliser cette liste au lieu de celle du jeu ; seule, joue dessus\n"
           "  --list            afficher les mots de la liste, un par ligne\n"
           "  --add MOT...      ajouter des mots (lettres, accents retirés, " +
           most +
           " au plus)\n"
           "  --delete MOT...   supprimer des mots\n"
           "  --import FICHIER  ajouter les mots d'un fichier texte en UTF-8, un par ligne (- :\n"
           "                    entrée standard)\n"
           "  --check           signaler ce qui ne va pas dans la liste\n"
           "  --help            afficher cette aide\n"
           "  --version         afficher la version\n"
           "\n"
           "La liste du jeu est dico.txt à côté du programme s'il y en a un, sinon la vôtre :\n"
           "  " +
           (playerList ? shown(playerList->string())
                       : std::string("$XDG_DATA_HOME/zorva/dico.txt")) +
           "\n"
           "faite, la première fois, d'une copie de la liste livrée avec le jeu.\n"
           "\n"
           "Code de sortie : 0 si tout va bien (un mot déjà dans la liste n'est pas une faute),\n"
           "1 si un mot a été refusé, si une ligne importée est à corriger ou si la vérification\n"
           "a trouvé un problème, 2 si la liste ou le fichier à importer ne peut être lu, si la\n"
           "liste ne peut être écrite ou si la ligne de commande est fausse.\n";
}

ParsedOptions parseOptions(int argc, char* argv[])
{
    Options options;
    std::optional<Action> action;
    std::string error;
    // Each call records the latest action. A second action sets the error only when there is no
    // earlier error, so the first problem is the one reported.
    const auto take = [&](Action a) {
        if (action && error.empty())
            error = "une seule action à la fois";
        action = a;
    };

    // Errors are reported by the caller, in French; getopt_long stays silent. The leading "-"
    // hands over words in place, wherever they stand, even under POSIXLY_CORRECT.
    opterr = 0;
    // Setting 0 rather than 1 also makes glibc reset its internal scanning state.
    optind = 0; // a fresh scan, even when called twice in one process
    for (;;) {
        const int c = getopt_long(argc, argv, "-", kOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
        // With the "-" optstring, each non-option argument comes back as code 1, with optarg
        // pointing to it.
        case 1:
            options.words.emplace_back(optarg);
            break;
        case kDico:
            if (error.empty() && options.dico)
                error = "--dico donné deux fois";
            if (error.empty() && *optarg == '\0')
                error = "--dico demande un nom de fichier";
            options.dico = optarg;
            break;
        case kList:
            take(Action::List);
            break;
        case kAdd:
            take(Action::Add);
            break;
        case kDelete:
            take(Action::Delete);
            break;
        case kImport:
            take(Action::Import);
            options.importFile = optarg;
            break;
        case kCheck:
            take(Action::Check);
            break;
        case kHelp:
            take(Action::Help);
            break;
        case kVersion:
            take(Action::Version);
            break;
        default:
            // The argument just scanned, argv[optind - 1], is taken as the refused one; optind is
            // bounds-checked first.
            if (error.empty())
                error = refusal(optopt, optind > 0 && optind <= argc ? argv[optind - 1] : "");
            break;
        }
    }
    for (int i = optind; i < argc; ++i)
        options.words.emplace_back(argv[i]);

    if (!error.empty())
        return {std::nullopt, error};
    // No action means Play, which is allowed only with --dico. "zorva --dico f" plays on f, while
    // bare words with no action get "argument en trop".
    options.action = action.value_or(Action::Play);
    const bool takesWords = options.action == Action::Add || options.action == Action::Delete;
    if (takesWords && options.words.empty())
        return {std::nullopt, "--add et --delete demandent au moins un mot"};
    if (!takesWords && !options.words.empty())
        return {std::nullopt, "argument en trop : " + options.words.front()};
    if (!action && !options.dico)
        return {std::nullopt, "rien à faire"};
    return {options, {}};
}

} // namespace zorva::cli
