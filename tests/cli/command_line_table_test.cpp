// The command line as one table: the arguments, standard input and the list before; standard
// output, standard error, the exit status and the list's bytes after. Every row runs through
// runCommandLine as main calls it; the rows marked real run through the program itself too, with
// a real standard input and no display (label e2e).
#include "cli/command_line.h"
#include "support.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorva::cli {
namespace {

using zorva::testing::crlf;
using zorva::testing::readFile;
using zorva::testing::TempDir;
using zorva::testing::writeFile;

constexpr std::string_view kLine10 =
    " 10,CHAT,CHIEN,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,";
const std::string kWorked = crlf({kLine10, " 20,OURS,,,,,,,,,,"});

// What follows every refused command line: the README's synopsis, byte for byte.
const std::string kUsage = "usage : zorva [--dico FICHIER] --list | --add MOT... | --delete MOT... "
                           "| --import FICHIER | --check\n"
                           "        zorva --dico FICHIER\n"
                           "        zorva --help | --version\n";

const std::string kNfsWarning = ", qui garde les verrous sur chaque machine : deux machines "
                                "peuvent alors écrire la liste en même temps, et des mots ajoutés "
                                "se perdent. Montez-le sans cette option.\n";

// A system call of the list's that fails with an error that says nothing a player can act on.
enum class Fault { None, ReadFails, WriteFails };

struct Row {
    const char* name = "";
    // In: "{dir}" stands for the row's own folder, in the arguments and in what is told.
    std::vector<std::string> args{};
    bool inFolder = false; ///< run with the row's folder as the current folder
    std::string input{};
    bool inputUnreadable = false;              ///< standard input cannot be read (a folder)
    std::optional<std::string> list = kWorked; ///< {dir}/dico.txt, the game's own list
    bool listReadOnly = false;                 ///< the list has no write bit
    // /proc/self/mountinfo as the list's reader reads it; "{dev}" is the list's device.
    std::string mountinfo{};
    Fault fault = Fault::None;
    // Out.
    int status = kSuccess; ///< -1: the game would start
    std::string out{};
    bool outPrefix = false; ///< out is the beginning of standard output
    std::string err{};
    std::string file = "dico.txt"; ///< the file of the folder looked at after the call
    // Its bytes then; nothing: as they were before (a file absent stays absent).
    std::optional<std::string> after{};
    bool real = false; ///< run through the program too
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

std::string filled(std::string text, const std::filesystem::path& dir)
{
    const std::string token = "{dir}";
    for (std::size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + dir.string().size()))
        text.replace(at, token.size(), dir.string());
    return text;
}

const std::string kLong = "a" + std::string(4999, 'b');
const std::string kLongShown = "a" + std::string(4095, 'b') + "...";

const std::vector<Row> kRows = {
    // Lists, adds and deletes.
    {.name = "list",
     .args = {"--list"},
     .out = "CHAT\nCHIEN\nLAPIN\nSOURIS\nCHEVAL\nVACHE\nPOULE\nCANARD\nTIGRE\nLION\nOURS\n"},
    {.name = "add_refused_and_present",
     .args = {"--add", "loup", "LION", "B@D", "abcdefghijklmnop"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : B@D refusé : « @ » n'est pas une lettre.\n"
            "zorva: Mot : abcdefghijklmnop refusé : plus de 15 lettres.\n"
            "zorva: Mot : LION — Ce mot existe déjà.\n",
     .after = crlf({kLine10, " 20,OURS,LOUP,,,,,,,,,"})},
    {.name = "fifteen_letters_go_in",
     .args = {"--add", "abcdefghijklmno"},
     .after = crlf({kLine10, " 20,OURS,ABCDEFGHIJKLMNO,,,,,,,,,"})},
    {.name = "sixteen_letters_are_refused",
     .args = {"--add", "abcdefghijklmnop"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : abcdefghijklmnop refusé : plus de 15 lettres.\n"},
    {.name = "delete_absent",
     .args = {"--delete", "absent"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : ABSENT — Ce mot est inconnu !\n"},
    {.name = "delete_present",
     .args = {"--delete", "Chien", "lion"},
     .after =
         crlf({" 10,CHAT,,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,,", " 20,OURS,,,,,,,,,,"})},
    // The first deletes the word; the second is told as given twice, not as unknown.
    {.name = "delete_twice",
     .args = {"--delete", "chien", "CHIEN"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : CHIEN — Ce mot a déjà été supprimé : il était donné deux fois.\n",
     .after = crlf(
         {" 10,CHAT,,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,", " 20,OURS,,,,,,,,,,"})},
    // Words after "--" are words, even those that look like options.
    {.name = "words_after_a_double_dash",
     .args = {"--dico", "{dir}/dico.txt", "--add", "--", "loup", "--list"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : --list refusé : « - » n'est permis qu'entre deux lettres.\n",
     .after = crlf({kLine10, " 20,OURS,LOUP,,,,,,,,,"}),
     .real = true},
    {.name = "delete_after_a_double_dash",
     .args = {"--delete", "--", "chien", "-x"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : -x refusé : « - » n'est permis qu'entre deux lettres.\n",
     .after = crlf(
         {" 10,CHAT,,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,", " 20,OURS,,,,,,,,,,"})},
    {.name = "nothing_after_a_double_dash",
     .args = {"--add", "--"},
     .status = kFailure,
     .err = "zorva: --add et --delete demandent au moins un mot\n" + kUsage},
    // An empty word is refused with its reason, shown as it was given.
    {.name = "empty_word",
     .args = {"--add", ""},
     .status = kSomethingRefused,
     .err = "zorva: Mot :  refusé : aucune lettre.\n"},
    {.name = "blank_word",
     .args = {"--delete", " \t", "chat"},
     .status = kSomethingRefused,
     .err = "zorva: Mot :  \\x09 refusé : aucune lettre.\n",
     .after = crlf(
         {" 10,,CHIEN,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,", " 20,OURS,,,,,,,,,,"})},
    // The words of a CR LF file handed over by xargs keep their CR: it goes with the spaces.
    {.name = "carriage_returns_around_words",
     .args = {"--dico", "{dir}/dico.txt", "--add", "loup\r", "\rzebre", "\r"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : \\x0D refusé : aucune lettre.\n",
     .after = crlf({kLine10, " 20,OURS,LOUP,ZEBRE,,,,,,,,"}),
     .real = true},
    {.name = "delete_with_a_carriage_return",
     .args = {"--delete", "lion\r"},
     .after = crlf(
         {" 10,CHAT,CHIEN,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,,", " 20,OURS,,,,,,,,,,"})},
    // Capital ligatures fold as the small ones do.
    {.name = "capital_ligatures",
     .args = {"--add", "ÆTHER", "ŒUVRE"},
     .after = crlf({kLine10, " 20,OURS,AETHER,OEUVRE,,,,,,,,"})},
    // A word too long to read is shown cut, and says so.
    {.name = "long_word_shown_cut",
     .args = {"--dico", "{dir}/dico.txt", "--add", kLong},
     .status = kSomethingRefused,
     .err = "zorva: Mot : " + kLongShown + " refusé : plus de 4096 octets.\n",
     .real = true},
    {.name = "long_word_deleted",
     .args = {"--delete", " " + kLong + " "},
     .status = kSomethingRefused,
     .err = "zorva: Mot : " + kLongShown + " refusé : plus de 4096 octets.\n"},
    // A variation selector is drawn as nothing: it is never printed as it is.
    {.name = "variation_selector_in_a_word",
     .args = {"--dico", "{dir}/dico.txt", "--add", "cœur\xEF\xB8\x8F"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : cœur\\xEF\\xB8\\x8F refusé : « U+FE0F » n'est pas une lettre du "
            "français.\n",
     .real = true},
    {.name = "variation_selectors_in_a_list",
     .args = {"--list"},
     .list = crlf({" 10,LOUP\xEF\xB8\x8F,OURS\xEF\xB8\x80,,,,,,,,,"}),
     .out = "LOUP\\xEF\\xB8\\x8F\nOURS\\xEF\\xB8\\x80\n"},
    {.name = "variation_selector_checked",
     .args = {"--check"},
     .list = crlf({" 10,LOUP\xEF\xB8\x8F,,,,,,,,,,"}),
     .status = kSomethingRefused,
     .out = "Liste vérifiée : {dir}/dico.txt\n"
            "ligne 1 : « LOUP\\xEF\\xB8\\x8F » contient autre chose que les lettres A à Z : il ne "
            "peut jamais être deviné\n"
            "1 mot peut être tiré.\n"},
    {.name = "variation_selector_imported",
     .args = {"--import", "-"},
     .input = "\xEF\xB8\x8Floup\n",
     .status = kSomethingRefused,
     .err = "zorva: ligne 1 : \\xEF\\xB8\\x8Floup à corriger (« U+FE0F » n'est pas une lettre du "
            "français)\n"
            "zorva: aucun mot ajouté, 1 ligne à corriger.\n"},
    // --add creates a missing list, even when every word is refused; --check never does.
    {.name = "refused_words_only_still_make_the_list",
     .args = {"--dico", "{dir}/classe.txt", "--add", "1", "2"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : 1 refusé : « 1 » n'est pas une lettre.\n"
            "zorva: Mot : 2 refusé : « 2 » n'est pas une lettre.\n",
     .file = "classe.txt",
     .after = crlf({" 10,,,,,,,,,,,"}),
     .real = true},
    {.name = "refused_words_only_leave_a_list_as_it_is",
     .args = {"--add", "1"},
     .status = kSomethingRefused,
     .err = "zorva: Mot : 1 refusé : « 1 » n'est pas une lettre.\n"},
    {.name = "add_creates_a_missing_list",
     .args = {"--dico", "{dir}/classe.txt", "--add", "chat"},
     .file = "classe.txt",
     .after = crlf({" 10,CHAT,,,,,,,,,,"})},
    {.name = "check_leaves_a_missing_list_missing",
     .args = {"--dico", "{dir}/classe.txt", "--check"},
     .status = kFailure,
     .err = "zorva: Impossible de lire le dictionnaire, car le fichier n'existe pas : "
            "{dir}/classe.txt\n",
     .file = "classe.txt"},
    {.name = "a_list_without_a_write_bit_is_not_changed",
     .args = {"--add", "loup", "renard"},
     .listReadOnly = true,
     .status = kFailure,
     .err = "zorva: Vous n'avez pas le droit de modifier ce dictionnaire : {dir}/dico.txt\n"},
    // A list named without a folder is in the current folder.
    {.name = "list_named_without_a_folder",
     .args = {"--dico", "classe.txt", "--add", "loup"},
     .inFolder = true,
     .file = "classe.txt",
     .after = crlf({" 10,LOUP,,,,,,,,,,"}),
     .real = true},
    {.name = "missing_list_named_without_a_folder",
     .args = {"--dico", "classe.txt", "--check"},
     .inFolder = true,
     .status = kFailure,
     .err = "zorva: Impossible de lire le dictionnaire, car le fichier n'existe pas : classe.txt\n",
     .file = "classe.txt"},
    // A hand-edited last line whose marker the draw does not find: a new line would take its
    // words' numbers.
    {.name = "add_where_a_new_line_would_hide_words",
     .args = {"--add", "zebre"},
     .list = crlf({" 10,A,B,C,D,E,F,G,H,I,J,", " 20 ,K,L,M,N,O,P,Q,R,S,T,"}),
     .status = kSomethingRefused,
     .err = "zorva: Mot : ZEBRE — Une nouvelle ligne ôterait du jeu les mots de la ligne 2 : "
            "donnez-lui le repère qui manque (une espace, puis un multiple de 10).\n"},

    // Options, and command lines refused with the usage after the reason.
    {.name = "version", .args = {"--version"}, .out = "zorva 2.0.0\n"},
    {.name = "help", .args = {"--help"}, .out = "zorva : le jeu du zorva", .outPrefix = true},
    {.name = "play_on_a_list", .args = {"--dico", "classe.txt"}, .status = -1},
    {.name = "unknown_option",
     .args = {"--frobnicate"},
     .status = kFailure,
     .err = "zorva: option inconnue : --frobnicate\n" + kUsage},
    // An option's value is no part of its name.
    {.name = "unknown_option_with_a_value",
     .args = {"--frobnicate=3"},
     .status = kFailure,
     .err = "zorva: option inconnue : --frobnicate\n" + kUsage,
     .real = true},
    // The first fault of a command line is the one told.
    {.name = "first_fault_told",
     .args = {"--frobnicate", "--dico", "a", "--dico", "b", "--list", "--check"},
     .status = kFailure,
     .err = "zorva: option inconnue : --frobnicate\n" + kUsage},
    {.name = "unknown_short_option",
     .args = {"-xy"},
     .status = kFailure,
     .err = "zorva: option inconnue : -x\n" + kUsage},
    {.name = "ambiguous_option",
     .args = {"--d", "x", "--list"},
     .status = kFailure,
     .err = "zorva: option ambiguë : --d\n" + kUsage},
    {.name = "ambiguous_option_with_a_value",
     .args = {"--d=x", "--list"},
     .status = kFailure,
     .err = "zorva: option ambiguë : --d\n" + kUsage},
    {.name = "argument_to_a_flag",
     .args = {"--list=3"},
     .status = kFailure,
     .err = "zorva: l'option --list n'accepte pas d'argument\n" + kUsage},
    {.name = "add_without_word",
     .args = {"--add"},
     .status = kFailure,
     .err = "zorva: --add et --delete demandent au moins un mot\n" + kUsage},
    {.name = "two_actions",
     .args = {"--list", "--check"},
     .status = kFailure,
     .err = "zorva: une seule action à la fois\n" + kUsage},
    {.name = "one_action_twice",
     .args = {"--list", "--list"},
     .status = kFailure,
     .err = "zorva: une seule action à la fois\n" + kUsage},
    {.name = "dico_without_file",
     .args = {"--list", "--dico"},
     .status = kFailure,
     .err = "zorva: l'option --dico demande un argument\n" + kUsage},
    {.name = "dico_twice",
     .args = {"--dico", "a", "--dico", "b", "--list"},
     .status = kFailure,
     .err = "zorva: --dico donné deux fois\n" + kUsage},
    {.name = "dico_empty",
     .args = {"--dico=", "--list"},
     .status = kFailure,
     .err = "zorva: --dico demande un nom de fichier\n" + kUsage},
    {.name = "import_without_file",
     .args = {"--import"},
     .status = kFailure,
     .err = "zorva: l'option --import demande un argument\n" + kUsage},
    {.name = "stray_argument",
     .args = {"--list", "extra"},
     .status = kFailure,
     .err = "zorva: argument en trop : extra\n" + kUsage},
    {.name = "stray_argument_with_an_escape",
     .args = {"--list", "\x1B[2J\xC2\x9B"},
     .status = kFailure,
     .err = "zorva: argument en trop : \\x1B[2J\\xC2\\x9B\n" + kUsage},
    {.name = "nothing_to_do",
     .args = {"--"},
     .status = kFailure,
     .err = "zorva: rien à faire\n" + kUsage},

    // Imports.
    {.name = "import_a_folder",
     .args = {"--import", "/"},
     .status = kFailure,
     .err = "zorva: Impossible de lire le fichier, car c'est un dossier : /\n"},
    {.name = "import_missing",
     .args = {"--import", "/nonexistent/words.txt"},
     .status = kFailure,
     .err = "zorva: Impossible de lire le fichier, car le fichier n'existe pas : "
            "/nonexistent/words.txt\n"},
    // Standard input that cannot be read is told as the file named "-", and makes nothing.
    {.name = "unreadable_standard_input",
     .args = {"--dico", "{dir}/classe.txt", "--import", "-"},
     .inputUnreadable = true,
     .status = kFailure,
     .err = "zorva: Impossible de lire le fichier : -\n",
     .file = "classe.txt",
     .real = true},
    {.name = "unreadable_standard_input_changes_nothing",
     .args = {"--import", "-"},
     .inputUnreadable = true,
     .status = kFailure,
     .err = "zorva: Impossible de lire le fichier : -\n"},
    {.name = "import_where_a_new_line_would_hide_words",
     .args = {"--import", "-"},
     .input = "zebre\nk\n",
     .list = crlf({" 10,A,B,C,D,E,F,G,H,I,J,", " 20 ,K,L,M,N,O,P,Q,R,S,T,"}),
     .status = kSomethingRefused,
     .err = "zorva: ligne 1 : zebre à corriger (Une nouvelle ligne ôterait du jeu les mots de la "
            "ligne 2 : donnez-lui le repère qui manque (une espace, puis un multiple de 10).)\n"
            "zorva: ligne 2 : k déjà dans la liste\n"
            "zorva: aucun mot ajouté, 1 déjà dans la liste, 1 ligne à corriger.\n"},
    // A list that cannot be written or read is all an import says: no line is told.
    {.name = "import_into_a_missing_folder",
     .args = {"--dico", "{dir}/absent/classe.txt", "--import", "-"},
     .input = "loup\nx1\n",
     .status = kFailure,
     .err = "zorva: Impossible d'enregistrer le dictionnaire, car son dossier n'existe pas : "
            "{dir}/absent/classe.txt\n"},
    {.name = "import_into_a_list_without_a_write_bit",
     .args = {"--import", "-"},
     .input = "loup\n",
     .listReadOnly = true,
     .status = kFailure,
     .err = "zorva: Vous n'avez pas le droit de modifier ce dictionnaire : {dir}/dico.txt\n"},
    {.name = "import_into_a_folder",
     .args = {"--dico", "{dir}", "--import", "-"},
     .input = "loup\n",
     .status = kFailure,
     .err = "zorva: Impossible de lire le dictionnaire, car c'est un dossier : {dir}\n"},
    {.name = "import_of_blank_lines_into_a_folder",
     .args = {"--dico", "{dir}", "--import", "-"},
     .input = "\n",
     .status = kFailure,
     .err = "zorva: Impossible de lire le dictionnaire, car c'est un dossier : {dir}\n"},
    {.name = "import_all_there_already",
     .args = {"--import", "-"},
     .input = "chat\n  Lion \n\nChat\n",
     .err = "zorva: ligne 1 : chat déjà dans la liste\n"
            "zorva: ligne 2 : Lion déjà dans la liste\n"
            "zorva: ligne 4 : Chat déjà à la ligne 1\n"
            "zorva: aucun mot ajouté, 3 déjà dans la liste, aucune ligne à corriger.\n"},
    // Each line end of any editor, an empty line (silent) and a last line without an end.
    {.name = "import_line_ends",
     .args = {"--dico", "{dir}/dico.txt", "--import", "-"},
     .input = "\xEF\xBB\xBF"
              "renard\r\nloup\n\nzebre\rpuma",
     .err = "zorva: 4 mots ajoutés, aucune ligne à corriger.\n",
     .after = crlf({kLine10, " 20,OURS,RENARD,LOUP,ZEBRE,PUMA,,,,,,"}),
     .real = true},
    {.name = "import_a_nul_byte",
     .args = {"--import", "-"},
     .input = std::string("loup\r\nours\0\r\n", 12),
     .status = kSomethingRefused,
     .err = "zorva: ligne 2 : ours\\x00 à corriger (octet nul)\n"
            "zorva: 1 mot ajouté, 1 ligne à corriger.\n",
     .after = crlf({kLine10, " 20,OURS,LOUP,,,,,,,,,"})},
    // UTF-16 without its mark but for one character with no zero byte (U+0153, œ): not UTF-16.
    {.name = "import_almost_utf16",
     .args = {"--import", "-"},
     .input = std::string("c\0S\x01\n\0", 6),
     .status = kSomethingRefused,
     .err = "zorva: ligne 1 : c\\x00S\\x01 à corriger (octet nul)\n"
            "zorva: ligne 2 : \\x00 à corriger (octet nul)\n"
            "zorva: aucun mot ajouté, 2 lignes à corriger.\n"},
    {.name = "import_the_longest_line_told_whole",
     .args = {"--import", "-"},
     .input = std::string(4096, 'a') + "\nloup\n",
     .status = kSomethingRefused,
     .err = "zorva: ligne 1 : " + std::string(4096, 'a') +
            " à corriger (plus de 15 lettres)\n"
            "zorva: 1 mot ajouté, 1 ligne à corriger.\n",
     .after = crlf({kLine10, " 20,OURS,LOUP,,,,,,,,,"})},
    {.name = "import_creates_a_missing_list",
     .args = {"--dico", "{dir}/classe.txt", "--import", "-"},
     .input = "un\ndeux\n",
     .err = "zorva: 2 mots ajoutés, aucune ligne à corriger.\n",
     .file = "classe.txt",
     .after = crlf({" 10,UN,DEUX,,,,,,,,,"})},
    {.name = "import_with_nothing_to_take_still_creates_the_list",
     .args = {"--dico", "{dir}/classe.txt", "--import", "-"},
     .input = "\n  \n",
     .err = "zorva: aucun mot ajouté, aucune ligne à corriger.\n",
     .file = "classe.txt",
     .after = crlf({" 10,,,,,,,,,,,"})},

    // Checks.
    {.name = "check_an_empty_list",
     .args = {"--check"},
     .list = crlf({" 10,,,,,,,,,,,"}),
     .status = kSomethingRefused,
     .out = "Liste vérifiée : {dir}/dico.txt\nAucun mot ne peut être tiré.\n"},
    {.name = "check_finds_a_word_twice",
     .args = {"--check"},
     .list = crlf({kLine10, " 20,OURS,LION,,,,,,,,,"}),
     .status = kSomethingRefused,
     .out = "Liste vérifiée : {dir}/dico.txt\n"
            "ligne 2 : « LION » figure déjà à la ligne 1\n"
            "11 mots peuvent être tirés.\n"},
    {.name = "check_counts_no_line_for_a_mark",
     .args = {"--check"},
     .list = "\xEF\xBB\xBF 10,chat,,,,,,,,,,\r\n",
     .status = kSomethingRefused,
     .out = "Liste vérifiée : {dir}/dico.txt\n"
            "ligne 1 : « chat » contient autre chose que les lettres A à Z : il ne peut jamais "
            "être deviné\n"
            "1 mot peut être tiré.\n"},
    // Empty lines at the top and a byte-order mark: the commands drop them, the report counts
    // them.
    {.name = "check_numbers_lines_as_an_editor_does",
     .args = {"--check"},
     .list = "\xEF\xBB\xBF\r\n\r\n 10,CHAT,chien,,,,,,,,,\n 10,LOUP,,,,,,,,,,\n",
     .status = kSomethingRefused,
     .out = "Liste vérifiée : {dir}/dico.txt\n"
            "ligne 3 : « chien » contient autre chose que les lettres A à Z : il ne peut jamais "
            "être deviné\n"
            "ligne 4 : repère 10 déjà vu à la ligne 3 : ses numéros vont là-bas\n"
            "ligne 4 : « LOUP » (case 1) n'est atteint par aucun tirage\n"
            "2 mots peuvent être tirés.\n"},
    // A marker below the one expected is out of place as much as one above it.
    {.name = "check_names_a_marker_below_the_one_expected",
     .args = {"--dico", "{dir}/dico.txt", "--check"},
     .list = crlf({" 10,A,,,,,,,,,,", " 30,B,,,,,,,,,,", " 20,C,,,,,,,,,,"}),
     .status = kSomethingRefused,
     .out = "Liste vérifiée : {dir}/dico.txt\n"
            "ligne 2 : repère 30 hors de sa place : 20 attendu\n"
            "ligne 2 : « B » (case 1) n'est atteint par aucun tirage\n"
            "ligne 3 : repère 20 hors de sa place : 40 attendu\n"
            "2 mots peuvent être tirés.\n",
     .real = true},
    // An NFS share that keeps its locks on each machine is named, with the option to drop; the
    // check's status is the list's alone.
    {.name = "check_names_an_nfs_share_with_local_locks",
     .args = {"--check"},
     .mountinfo = "21 27 0:20 / /proc rw - proc proc rw\n"
                  "40 27 {dev} / /srv/classe rw,relatime - nfs4 srv:/c rw,vers=4.0,"
                  "local_lock=flock,addr=1\n",
     .out = "Liste vérifiée : {dir}/dico.txt\n"
            "Attention : le partage NFS /srv/classe est monté avec local_lock=flock" +
            kNfsWarning + "11 mots peuvent être tirés.\n"},
    {.name = "check_shows_an_nfs_mount_point_as_a_terminal_may_show_it",
     .args = {"--check"},
     .mountinfo = "40 27 {dev} / /mnt/nfs\\040de\\011classe rw - nfs srv:/e rw,vers=3,nolock\n",
     .out = "Liste vérifiée : {dir}/dico.txt\n"
            "Attention : le partage NFS /mnt/nfs de\\x09classe est monté avec nolock" +
            kNfsWarning + "11 mots peuvent être tirés.\n"},
    {.name = "check_of_an_nfs_share_that_shares_its_locks",
     .args = {"--check"},
     .mountinfo = "40 27 {dev} / /home rw - nfs4 srv:/home rw,vers=4.2,local_lock=none\n",
     .out = "Liste vérifiée : {dir}/dico.txt\n11 mots peuvent être tirés.\n"},

    // A failure is told with its cause when the system tells one, and without "car" when not.
    {.name = "missing_list",
     .args = {"--dico", "/nonexistent/dico.txt", "--list"},
     .status = kFailure,
     .err = "zorva: Impossible de lire le dictionnaire, car le fichier n'existe pas : "
            "/nonexistent/dico.txt\n"},
    {.name = "list_unreadable_for_no_known_reason",
     .args = {"--list"},
     .fault = Fault::ReadFails,
     .status = kFailure,
     .err = "zorva: Impossible de lire le dictionnaire : {dir}/dico.txt\n"},
    {.name = "delete_from_a_list_unreadable_for_no_known_reason",
     .args = {"--delete", "chat"},
     .fault = Fault::ReadFails,
     .status = kFailure,
     .err = "zorva: Impossible de lire le dictionnaire : {dir}/dico.txt\n"},
    {.name = "add_to_a_list_unwritable_for_no_known_reason",
     .args = {"--add", "loup"},
     .fault = Fault::WriteFails,
     .status = kFailure,
     .err = "zorva: Impossible d'enregistrer le dictionnaire : {dir}/dico.txt\n"},
    {.name = "import_unreadable_for_no_known_reason",
     .args = {"--dico", "{dir}/classe.txt", "--import", "/proc/self/mem"},
     .status = kFailure,
     .err = "zorva: Impossible de lire le fichier : /proc/self/mem\n",
     .file = "classe.txt",
     .real = true},
};

std::vector<Row> rowsRunForReal()
{
    std::vector<Row> real;
    for (const Row& row : kRows) {
        if (row.real)
            real.push_back(row);
    }
    return real;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A standard input whose reading fails, as a closed one or a folder does.
class UnreadableInput : public std::streambuf {
protected:
    int_type underflow() override { throw std::ios_base::failure("read"); }
};

// The row's folder as the call finds it: the list, its mode, the mounts its reader sees.
void setUp(const Row& row, const TempDir& dir)
{
    if (row.list)
        writeFile(dir / "dico.txt", *row.list);
    if (row.listReadOnly)
        std::filesystem::permissions(dir / "dico.txt", std::filesystem::perms::owner_read);
    if (!row.mountinfo.empty()) {
        struct stat info {};
        ASSERT_EQ(::stat((dir / "dico.txt").c_str(), &info), 0);
        std::string mounts = row.mountinfo;
        const std::string device =
            std::to_string(::major(info.st_dev)) + ":" + std::to_string(::minor(info.st_dev));
        mounts.replace(mounts.find("{dev}"), 5, device);
        writeFile(dir / "mountinfo", mounts);
    }
}

// The game's own list, {dir}/dico.txt, with the row's system calls.
Dictionary gameList(const Row& row, const TempDir& dir)
{
    Dictionary dictionary(dir / "dico.txt");
    SystemCalls calls;
    if (!row.mountinfo.empty()) {
        calls.openat = [real = calls.openat, mounts = dir / "mountinfo"](
                           int dirFd, const char* name, int flags, mode_t mode) {
            const bool proc = std::string_view(name) == "/proc/self/mountinfo";
            return real(dirFd, proc ? mounts.c_str() : name, flags, mode);
        };
    }
    if (row.fault == Fault::ReadFails) {
        calls.pread = [](int, void*, std::size_t, off_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
    }
    if (row.fault == Fault::WriteFails) {
        calls.pwrite = [](int, const void*, std::size_t, off_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
    }
    dictionary.setSystemCalls(calls);
    return dictionary;
}

Outcome runFunction(const Row& row, const TempDir& dir)
{
    std::vector<std::string> args{"zorva"};
    for (const auto& arg : row.args)
        args.push_back(filled(arg, dir.path()));
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::istringstream given(row.input);
    UnreadableInput unreadable;
    std::istream in(row.inputUnreadable ? static_cast<std::streambuf*>(&unreadable)
                                        : given.rdbuf());
    std::ostringstream out;
    std::ostringstream err;
    const auto folder = std::filesystem::current_path();
    if (row.inFolder)
        std::filesystem::current_path(dir.path());
    const Dispatch dispatch = runCommandLine(
        static_cast<int>(args.size()), argv.data(), [&] { return gameList(row, dir); }, in, out,
        err);
    std::filesystem::current_path(folder);
    return {dispatch.exitStatus.value_or(-1), out.str(), err.str()};
}

// The program itself, with no display, its standard streams in files (standard input a folder
// when it is to be unreadable), its home in the row's folder.
Outcome runProgram(const std::string& program, const Row& row, const TempDir& dir)
{
    const TempDir streams;
    writeFile(streams / "in", row.input);
    std::vector<std::string> args{program};
    for (const auto& arg : row.args)
        args.push_back(filled(arg, dir.path()));
    std::vector<std::string> environment;
    for (char** each = environ; *each != nullptr; ++each) {
        const std::string_view variable(*each);
        bool dropped = false;
        for (const std::string_view name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
                                            "HOME=", "XDG_DATA_HOME=", "POSIXLY_CORRECT="})
            dropped = dropped || variable.starts_with(name);
        if (!dropped)
            environment.emplace_back(variable);
    }
    environment.push_back("HOME=" + (dir / "home").string());
    environment.push_back("XDG_DATA_HOME=" + (dir / "data").string());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const int in = ::open(row.inputUnreadable ? streams.path().c_str() : (streams / "in").c_str(),
                          O_RDONLY | O_CLOEXEC);
    const int out = ::open((streams / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int err = ::open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_TRUE(in >= 0 && out >= 0 && err >= 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            (row.inFolder && ::chdir(dir.path().c_str()) != 0))
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in);
    ::close(out);
    ::close(err);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    return {WEXITSTATUS(status), readFile(streams / "out"), readFile(streams / "err")};
}

// The outcome and the file afterwards against the row; before is the file as it was.
void expectRow(const Row& row, const TempDir& dir, const Outcome& got,
               const std::optional<std::string>& before)
{
    EXPECT_EQ(got.status, row.status);
    const std::string out = filled(row.out, dir.path());
    if (row.outPrefix) {
        EXPECT_TRUE(got.out.starts_with(out)) << got.out;
    } else {
        EXPECT_EQ(got.out, out);
    }
    EXPECT_EQ(got.err, filled(row.err, dir.path()));
    const auto file = dir / row.file;
    const std::optional<std::string> expected = row.after ? row.after : before;
    EXPECT_EQ(std::filesystem::exists(file), expected.has_value()) << row.file;
    if (expected && std::filesystem::exists(file)) {
        EXPECT_EQ(readFile(file), *expected) << row.file;
    }
}

std::optional<std::string> bytesOf(const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file))
        return std::nullopt;
    return readFile(file);
}

class CommandLineTable : public ::testing::TestWithParam<Row> {};

TEST_P(CommandLineTable, GivesTheRowsOutputStatusAndList)
{
    const Row& row = GetParam();
    const TempDir dir;
    setUp(row, dir);
    const auto before = bytesOf(dir / row.file);
    const Outcome got = runFunction(row, dir);
    expectRow(row, dir, got, before);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTable, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

class RealProgram : public ::testing::TestWithParam<Row> {};

TEST_P(RealProgram, GivesWhatTheTableSays)
{
    const Row& row = GetParam();
    // Nothing of the machine's own lists is touched: the row names its list, or is refused
    // before any list is looked at.
    ASSERT_TRUE(std::find(row.args.begin(), row.args.end(), "--dico") != row.args.end() ||
                row.err.ends_with(kUsage))
        << "a real row names its list";
    ASSERT_TRUE(row.mountinfo.empty() && row.fault == Fault::None && !row.listReadOnly);
    const std::string program = ZORVA_PROGRAM;
    ASSERT_EQ(::access(program.c_str(), X_OK), 0) << program << ": build the zorva target";
    const TempDir dir;
    setUp(row, dir);
    const auto before = bytesOf(dir / row.file);
    const Outcome got = runProgram(program, row, dir);
    expectRow(row, dir, got, before);
}

INSTANTIATE_TEST_SUITE_P(Table, RealProgram, ::testing::ValuesIn(rowsRunForReal()),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace zorva::cli
