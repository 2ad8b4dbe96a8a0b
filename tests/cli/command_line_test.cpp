// The command line: options, the words it adds and deletes (the same bytes as the dialog), the
// import of plain word lists and the check of hand-edited ones.
#include "cli/command_line.h"
#include "cli/list_check.h"
#include "cli/options.h"
#include "cli/terminal_display.h"
#include "cli/word_folding.h"
#include "cli/word_import.h"
#include "game/new_game.h"
#include "list_model.h"
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <cstdio>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorva::cli {
namespace {

using zorva::testing::crlf;
using zorva::testing::FakeDisplay;
using zorva::testing::readFile;
using zorva::testing::TempDir;
using zorva::testing::writeFile;

const std::string kAtoJ = " 10,A,B,C,D,E,F,G,H,I,J,";

constexpr std::string_view kLine10 =
    " 10,CHAT,CHIEN,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,";

struct CallResult {
    int status = -1;
    std::string out;
    std::string err;
};

// One call, as main makes it, with list as the game's own list; -1 when the game would start.
CallResult run(std::vector<std::string> args, const std::filesystem::path& list,
               std::string input = {}, std::ostream* output = nullptr)
{
    args.insert(args.begin(), "zorva");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    CallResult result;
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const Dispatch dispatch = runCommandLine(
        static_cast<int>(args.size()), argv.data(), [&] { return Dictionary(list); }, in,
        output ? *output : out, err);
    result.status = dispatch.exitStatus.value_or(-1);
    result.out = out.str();
    result.err = err.str();
    return result;
}

class CommandLine : public ::testing::Test {
protected:
    CommandLine() { writeFile(list(), crlf({kLine10, " 20,OURS,,,,,,,,,,"})); }
    std::filesystem::path list() const { return m_dir / "dico.txt"; }

    TempDir m_dir;
};

TEST_F(CommandLine, HelpNamesEveryOptionAndThePlayersOwnList)
{
    ::setenv("XDG_DATA_HOME", (m_dir / "données").c_str(), 1);
    const CallResult result = run({"--help"}, list());
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(result.status, kSuccess);
    for (const char* option :
         {"--dico", "--list", "--add", "--delete", "--import", "--check", "--help", "--version"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    EXPECT_NE(result.out.find("\n  " + (m_dir / "données" / "zorva" / "dico.txt").string() + "\n"),
              std::string::npos)
        << result.out;
}

TEST_F(CommandLine, WritesTheBytesTheDialogWrites)
{
    // The same chain through the dialog's commands and through the command line.
    TempDir other;
    writeFile(other / "dico.txt", readFile(list()));
    FakeDisplay display;
    const Dictionary dialogList(other / "dico.txt");
    for (const auto& [word, adding] : std::vector<std::pair<std::string, bool>>{
             {"ZEBRE", true}, {"CHIEN", false}, {"LOUP", true}, {"ZOO", true}}) {
        display.answer = word;
        adding ? addWord(dialogList, display) : deleteWord(dialogList, display);
    }

    EXPECT_EQ(run({"--add", "zebre"}, list()).status, 0);
    EXPECT_EQ(run({"--delete", "chien"}, list()).status, 0);
    EXPECT_EQ(run({"--add", "loup", "Zoo"}, list()).status, 0);
    EXPECT_EQ(readFile(list()),
              crlf({" 10,CHAT,LOUP,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,",
                    " 20,OURS,ZEBRE,ZOO,,,,,,,,"}));
    EXPECT_EQ(readFile(list()), readFile(other / "dico.txt"));
}

TEST_F(CommandLine, ImportNamesEverySkippedLineAndTakesTheRestInOneGo)
{
    const std::string words = "\xEF\xBB\xBF"
                              "  Éléphant \r\n"        // 1: accents and spaces
                              "\r\n"                   // 2: blank, silent
                              "cœur\r\n"               // 3: ligature
                              "12abc\r\n"              // 4
                              "porte-clé\r\n"          // 5: hyphen
                              "e\xCC\x81t\xC3\xA9\r\n" // 6: combining acute, then precomposed
                              "abcdefghijklmnop\r\n"   // 7: sixteen letters
                              "ELEPHANT\r\n"           // 8: again, folded
                              "lion\r\n"               // 9: already in the list
                              "pomme de terre\r\n"     // 10
                              "aujourd’hui\r\n";       // 11: apostrophe
    writeFile(m_dir / "mots.txt", words);
    const CallResult result = run({"--import", (m_dir / "mots.txt").string()}, list());
    EXPECT_EQ(result.status, kSomethingRefused);
    EXPECT_EQ(result.err, "zorva: ligne 4 : 12abc à corriger (« 1 » n'est pas une lettre)\n"
                          "zorva: ligne 5 : porte-clé devient PORTECLE\n"
                          "zorva: ligne 7 : abcdefghijklmnop à corriger (plus de 15 lettres)\n"
                          "zorva: ligne 8 : ELEPHANT déjà à la ligne 1\n"
                          "zorva: ligne 9 : lion déjà dans la liste\n"
                          "zorva: ligne 10 : pomme de terre à corriger (une espace n'est pas une "
                          "lettre)\n"
                          "zorva: ligne 11 : aujourd’hui devient AUJOURDHUI\n"
                          "zorva: 5 mots ajoutés, 2 déjà dans la liste, 3 lignes à corriger.\n");
    EXPECT_EQ(readFile(list()),
              crlf({kLine10, " 20,OURS,ELEPHANT,COEUR,PORTECLE,ETE,AUJOURDHUI,,,,,"}));
}

TEST_F(CommandLine, ARepeatedWordNamesTheLineWhereItFirstStood)
{
    // Blank, refused and repeated lines stand before and between the first ones, and more than
    // sixteen words lie between a word and its repeat.
    std::string words = "\nx1\npuma\npuma\n"; // lines 1 to 4
    for (char c = 'a'; c <= 'r'; ++c)         // lines 5 to 22: ZAA to ZAR
        words += std::string("za") + c + "\n";
    words += "\nzab\nloup\npuma\nloup\nzar\n"; // lines 23 to 28
    words += "  loup \nlynx\n\nlynx\n";        // lines 29 to 32
    const CallResult result = run({"--import", "-"}, list(), words);
    EXPECT_EQ(result.status, kSomethingRefused);
    EXPECT_EQ(result.err, "zorva: ligne 2 : x1 à corriger (« 1 » n'est pas une lettre)\n"
                          "zorva: ligne 4 : puma déjà à la ligne 3\n"
                          "zorva: ligne 24 : zab déjà à la ligne 6\n"
                          "zorva: ligne 26 : puma déjà à la ligne 3\n"
                          "zorva: ligne 27 : loup déjà à la ligne 25\n"
                          "zorva: ligne 28 : zar déjà à la ligne 22\n"
                          "zorva: ligne 29 : loup déjà à la ligne 25\n"
                          "zorva: ligne 32 : lynx déjà à la ligne 30\n"
                          "zorva: 21 mots ajoutés, 7 déjà dans la liste, 1 ligne à corriger.\n");
}

TEST_F(CommandLine, ManyRepeatsAmongManyLinesAreEachToldAsWritten)
{
    // PUMAS comes again on thirty lines among thirty thousand, each told with its own text and
    // number.
    std::string words;
    std::string told;
    for (int line = 1; line <= 30000; ++line) {
        if (line == 1 || (line > 10906 && line <= 10936)) {
            words += "pumas\n";
            if (line > 1)
                told += "zorva: ligne " + std::to_string(line) + " : pumas déjà à la ligne 1\n";
            continue;
        }
        std::string word = "z";
        for (int n = line, k = 0; k < 4; ++k, n /= 26)
            word += static_cast<char>('a' + n % 26);
        words += word + "\n";
    }
    const CallResult result = run({"--import", "-"}, list(), words);
    EXPECT_EQ(result.status, kSuccess);
    EXPECT_EQ(result.err,
              told +
                  "zorva: 29970 mots ajoutés, 30 déjà dans la liste, aucune ligne à corriger.\n");
}

TEST_F(CommandLine, EverySkippedLineIsToldHoweverManyTheyAre)
{
    // Far more than the 64 KiB that standard error is given at a time.
    std::string words;
    std::string told;
    for (int line = 1; line <= 3000; ++line) {
        words += "mot" + std::to_string(line) + "\n";
        told += "zorva: ligne " + std::to_string(line) + " : mot" + std::to_string(line) +
                " à corriger (« " + std::to_string(line)[0] + " » n'est pas une lettre)\n";
    }
    const CallResult result = run({"--import", "-"}, list(), words + "puma\n");
    EXPECT_EQ(result.status, kSomethingRefused);
    ASSERT_GT(told.size(), 3 * 65536U);
    EXPECT_EQ(result.err, told + "zorva: 1 mot ajouté, 3000 lignes à corriger.\n");
    EXPECT_EQ(readFile(list()), crlf({kLine10, " 20,OURS,PUMA,,,,,,,,,"}));
}

TEST_F(CommandLine, WordsAfterTheOptionsCountUnderPosixlyCorrectToo)
{
    ::setenv("POSIXLY_CORRECT", "1", 1);
    const auto other = m_dir / "classe.txt";
    const CallResult result = run({"--add", "piege", "--dico", other.string()}, list());
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(result.status, kSuccess) << result.err;
    EXPECT_EQ(readFile(other), crlf({" 10,PIEGE,,,,,,,,,,"}));
    EXPECT_EQ(readFile(list()).find("PIEGE"), std::string::npos);
}

TEST_F(CommandLine, OutsideTextIsShownWithoutItsControlCharacters)
{
    // C0 controls, the C1 control CSI (U+009B), a right-to-left override (U+202E), a zero-width
    // space (U+200B) and a lone byte 0x9B that is no UTF-8 are written out, and the character
    // refused is named by its code point; accented letters stay.
    const CallResult result = run({"--import", "-"}, list(),
                                  "chat\x1B]0;TITRE\x07\nlé\xC2\x9B"
                                  "31m\nab\xE2\x80\xAE"
                                  "dc\nl\xE2\x80\x8Boup\n");
    EXPECT_EQ(result.status, kSomethingRefused);
    EXPECT_EQ(result.err,
              "zorva: ligne 1 : chat\\x1B]0;TITRE\\x07 à corriger (« U+001B » n'est pas une "
              "lettre)\n"
              "zorva: ligne 2 : lé\\xC2\\x9B31m à corriger (« U+009B » n'est pas une lettre du "
              "français)\n"
              "zorva: ligne 3 : ab\\xE2\\x80\\xAEdc à corriger (« U+202E » n'est pas une lettre du "
              "français)\n"
              "zorva: ligne 4 : l\\xE2\\x80\\x8Boup à corriger (« U+200B » n'est pas une lettre "
              "du français)\n"
              "zorva: aucun mot ajouté, 4 lignes à corriger.\n");
    EXPECT_EQ(run({"--add", "\x9B"
                            "2J"},
                  list())
                  .err,
              "zorva: Mot : \\x9B2J refusé : « \\x9B » n'est pas un caractère UTF-8.\n");
    // Paths too, in every message: a list that cannot be read, or written, or an import file.
    const std::string red = (m_dir / "ro\x1B[31mred").string();
    const std::string shownRed = (m_dir / "ro\\x1B[31mred").string();
    EXPECT_EQ(run({"--dico", red, "--list"}, list()).err,
              "zorva: Impossible de lire le dictionnaire, car le fichier n'existe pas : " +
                  shownRed + "\n");
    EXPECT_EQ(run({"--dico", red, "--delete", "chat"}, list()).err,
              "zorva: Impossible de lire le dictionnaire, car le fichier n'existe pas : " +
                  shownRed + "\n");
    EXPECT_EQ(run({"--import", red}, list()).err,
              "zorva: Impossible de lire le fichier, car le fichier n'existe pas : " + shownRed +
                  "\n");
}

TEST_F(CommandLine, ALineTooLongIsToldCutAndTheNextKeepsItsNumber)
{
    // Lines far too long are told cut, and the next keeps its number; spaces around a word, however
    // many, are no part of its length.
    const std::string spaces(5000, ' ');
    const std::string input = "a" + std::string(65534, 'b') + "\r\nx1\n" + std::string(70000, 'c') +
                              "\n" + spaces + "loup\xC2\xA0" + spaces + "\n";
    const CallResult result = run({"--import", "-"}, list(), input);
    EXPECT_EQ(result.status, kSomethingRefused);
    EXPECT_EQ(result.err, "zorva: ligne 1 : a" + std::string(4095, 'b') +
                              "... à corriger (plus de 4096 octets)\n"
                              "zorva: ligne 2 : x1 à corriger (« 1 » n'est pas une lettre)\n"
                              "zorva: ligne 3 : " +
                              std::string(4096, 'c') +
                              "... à corriger (plus de 4096 octets)\n"
                              "zorva: 1 mot ajouté, 3 lignes à corriger.\n");
    EXPECT_EQ(readFile(list()), crlf({kLine10, " 20,OURS,LOUP,,,,,,,,,"}));
}

TEST_F(CommandLine, AnInputPastTheLimitIsToldTooLarge)
{
    // The limit itself is read; past it, the limit is told, in mebibytes when it is whole ones.
    constexpr std::size_t kMebibyte = std::size_t{1} << 20;
    const std::vector<std::tuple<std::size_t, std::size_t, std::string>> cases{
        {2048, 3000, "zorva: Fichier trop gros : - (2048 octets au plus)\n"},
        {2048, 2048, ""},
        {2048, 2049, "zorva: Fichier trop gros : - (2048 octets au plus)\n"},
        {kMebibyte, kMebibyte, ""},
        {kMebibyte, kMebibyte + 1, "zorva: Fichier trop gros : - (1 Mio au plus)\n"},
    };
    for (const auto& [limit, size, told] : cases) {
        std::istringstream in(std::string(size, 'a'));
        std::ostringstream err;
        const auto bytes = readImport("-", in, err, limit);
        EXPECT_EQ(bytes.has_value(), told.empty()) << size;
        EXPECT_EQ(bytes.value_or("").size(), told.empty() ? size : 0) << size;
        EXPECT_EQ(err.str(), told);
    }
    EXPECT_EQ(kMaxImportBytes, std::size_t{1} << 30);
}

TEST_F(CommandLine, AnImportFileThatTheUserMayNotReadIsToldWithItsCause)
{
    const auto words = m_dir / "mots.txt";
    writeFile(words, "loup\n");
    ASSERT_EQ(::chmod(words.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    const std::string told =
        "zorva: Impossible de lire le fichier, car vous n'avez pas le droit de le lire : " +
        words.string() + "\n";
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(words.c_str(), 0), 0);
        EXPECT_EQ(run({"--import", words.string()}, list()).err, told);
        return;
    }
    // Root reads whatever it likes: another user, in a child, may not read root's 0600 file.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(4101, 4101, 4101) != 0 ||
            ::setresuid(4101, 4101, 4101) != 0)
            ::_exit(100);
        const std::string err = run({"--import", words.string()}, list()).err;
        if (err != told)
            std::fprintf(stderr, "told: %s", err.c_str());
        ::_exit(err == told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(CommandLine, ARepeatNamesItsFirstLinePastSixtyFourWordsKept)
{
    // A blank first line, then 70 words: the 65th (line 66) comes again.
    std::string words = "\n";
    for (int i = 0; i < 70; ++i)
        words += "z" + std::string(1, char('a' + i / 26)) + char('a' + i % 26) + "\n";
    words += "zcm\n"; // the 65th word: z, c (64 / 26 = 2), m (64 % 26 = 12)
    const CallResult result = run({"--import", "-"}, list(), words);
    EXPECT_EQ(result.err,
              "zorva: ligne 72 : zcm déjà à la ligne 66\n"
              "zorva: 70 mots ajoutés, 1 déjà dans la liste, aucune ligne à corriger.\n");
}

TEST(ShownText, EscapesEachCharacterThatCannotBeSeenAndNothingElse)
{
    EXPECT_EQ(shown("a\x1F\x20~\x7F"), "a\\x1F ~\\x7F");
    EXPECT_EQ(shown("\xC2\x9F\xC2\xA0é"), "\\xC2\\x9F\xC2\xA0é");
    // A soft hyphen, a right-to-left override, a left-to-right mark, a line separator; the
    // hyphens U+2010 and U+2011 and a narrow no-break space are seen.
    EXPECT_EQ(shown("a\xC2\xAD"
                    "b\xE2\x80\xAE"
                    "c\xE2\x80\x8E\xE2\x80\xA8"),
              "a\\xC2\\xADb\\xE2\\x80\\xAEc\\xE2\\x80\\x8E\\xE2\\x80\\xA8");
    // Variation selectors (U+FE00 and U+FE0F, U+180B, U+E0100) are drawn as nothing; U+FE10
    // after them is seen.
    EXPECT_EQ(shown("a\xEF\xB8\x80\xEF\xB8\x8F\xE1\xA0\x8B\xF3\xA0\x84\x80"),
              "a\\xEF\\xB8\\x80\\xEF\\xB8\\x8F\\xE1\\xA0\\x8B\\xF3\\xA0\\x84\\x80");
    EXPECT_EQ(shown("\xEF\xB8\x90"), "\xEF\xB8\x90");
    EXPECT_EQ(shown("a\xE2\x80\x90\xE2\x80\x91\xE2\x80\xAF"),
              "a\xE2\x80\x90\xE2\x80\x91\xE2\x80\xAF");
}

// A source of words whose reading runs out of memory.
class ExhaustedMemory : public std::streambuf {
protected:
    int_type underflow() override { throw std::bad_alloc(); }
};

TEST_F(CommandLine, MemoryThatRunsOutIsToldAndChangesNothing)
{
    ExhaustedMemory source;
    std::istream in(&source);
    in.exceptions(std::ios::badbit);
    Options options;
    options.action = Action::Import;
    options.importFile = "-";
    std::ostringstream out;
    std::ostringstream err;
    const std::string before = readFile(list());
    EXPECT_EQ(runAction(options, Dictionary(list()), in, out, err), kFailure);
    EXPECT_EQ(err.str(),
              "zorva: Mémoire insuffisante : la liste est restée telle qu'elle était.\n");
    EXPECT_EQ(readFile(list()), before);
}

// What writers that died left beside the list is named, with its age, and left where it is; the
// player's own files of a like name are not named.
TEST_F(CommandLine, ACheckNamesTheTemporariesThatDeadWritersLeft)
{
    writeFile(list(), crlf({kLine10}));
    const auto left = m_dir / ".dico.txt.zorva-0123456789ab.tmp";
    writeFile(left, " 10,A,");
    const auto twoHoursAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    std::filesystem::last_write_time(left, twoHoursAgo);
    writeFile(m_dir / ".dico.txt.backup", "mes mots");
    writeFile(m_dir / ".dico.txt.zorva-moi.tmp", "mes mots");
    const CallResult result = run({"--check"}, list());
    EXPECT_EQ(result.status, kSuccess);
    EXPECT_EQ(result.out, "Liste vérifiée : " + list().string() +
                              "\n"
                              "Fichier laissé par une écriture interrompue : "
                              ".dico.txt.zorva-0123456789ab.tmp (il y a 2 heures) ; il peut être "
                              "effacé quand personne n'écrit la liste.\n"
                              "10 mots peuvent être tirés.\n");
    EXPECT_TRUE(std::filesystem::exists(left));
}

TEST(Ago, SaysHowLongAgoInFrench)
{
    using std::chrono::seconds;
    EXPECT_EQ(agoText(seconds(59)), "il y a moins d'une minute");
    EXPECT_EQ(agoText(seconds(60)), "il y a 1 minute");
    EXPECT_EQ(agoText(seconds(3599)), "il y a 59 minutes");
    EXPECT_EQ(agoText(seconds(3600)), "il y a 1 heure");
    EXPECT_EQ(agoText(seconds(86399)), "il y a 23 heures");
    EXPECT_EQ(agoText(seconds(3 * 86400)), "il y a 3 jours");
}

// A stream that fails every write, as standard output does on a full disk.
class FullDisk : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(CommandLine, WordsThatCannotBePrintedAreAFailure)
{
    FullDisk disk;
    std::ostream full(&disk);
    const CallResult result = run({"--list"}, list(), {}, &full);
    EXPECT_EQ(result.status, kFailure);
    EXPECT_EQ(result.err, "zorva: Impossible d'écrire sur la sortie standard\n");
}

// Hand-edited lists, every reader and writer asked through the command line and the draw: what
// --list prints, what --check counts, whether a game can start, and the file after one add and,
// from the same list again, after one delete. A word is in the list when a draw reaches it.
struct HandEditedList {
    const char* name;
    std::string bytes;
    std::string listed; ///< --list's output
    std::size_t drawable;
    bool drawn;
    std::string add;
    int addStatus;
    std::string afterAdd;
    std::string remove;
    int removeStatus;
    std::string afterRemove;
};

void PrintTo(const HandEditedList& row, std::ostream* out)
{
    *out << row.name;
}

class HandEditedLists : public ::testing::TestWithParam<HandEditedList> {};

TEST_P(HandEditedLists, EveryReaderAgrees)
{
    const HandEditedList& row = GetParam();
    TempDir dir;
    const auto list = dir / "dico.txt";
    writeFile(list, row.bytes);
    const CallResult listed = run({"--list"}, list);
    EXPECT_EQ(listed.status, kSuccess);
    EXPECT_EQ(listed.out, row.listed);
    const CallResult checked = run({"--check"}, list);
    EXPECT_TRUE(checked.out.ends_with(drawableLine(row.drawable) + "\n")) << checked.out;

    const Dictionary dictionary(list);
    FakeDisplay display;
    GameState game;
    zorva::testing::SeededRandom random(7);
    const NewGameOutcome drawn = newGame(game, display, dictionary, random);
    EXPECT_EQ(drawn == NewGameOutcome::Started, row.drawn);
    if (row.drawn) {
        EXPECT_NE(row.listed.find(game.secretWord + "\n"), std::string::npos) << game.secretWord;
    }

    EXPECT_EQ(run({"--add", row.add}, list).status, row.addStatus);
    EXPECT_EQ(readFile(list), row.afterAdd);
    writeFile(list, row.bytes);
    EXPECT_EQ(run({"--delete", row.remove}, list).status, row.removeStatus);
    EXPECT_EQ(readFile(list), row.afterRemove);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandEditedLists,
    ::testing::Values(
        // A list the game writes: the worked example, byte for byte.
        HandEditedList{
            "worked_example", crlf({kLine10, " 20,OURS,,,,,,,,,,"}),
            "CHAT\nCHIEN\nLAPIN\nSOURIS\nCHEVAL\nVACHE\nPOULE\nCANARD\nTIGRE\nLION\nOURS\n", 11,
            true, "zebre", 0, crlf({kLine10, " 20,OURS,ZEBRE,,,,,,,,,"}), "chien", 0,
            crlf({" 10,CHAT,,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,",
                  " 20,OURS,,,,,,,,,,"})},
        // A word twice: listed once, refused, and deleted from both slots.
        HandEditedList{"duplicates", crlf({" 10,CHAT,TIGRE,,,,,,,,", " 20,TIGRE,,,,,,,,,,"}),
                       "CHAT\nTIGRE\n", 2, true, "tigre", 1,
                       crlf({" 10,CHAT,TIGRE,,,,,,,,", " 20,TIGRE,,,,,,,,,,"}), "tigre", 0,
                       crlf({" 10,CHAT,,,,,,,,,", " 20,,,,,,,,,,,"})},
        // An eleventh slot: no draw reaches it, so its word is not in the list; a delete
        // empties it all the same.
        HandEditedList{"eleventh_slot", crlf({kAtoJ + "ONZE,"}), "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\n",
                       10, true, "onze", 0, crlf({kAtoJ + "ONZE,", " 20,ONZE,,,,,,,,,,"}), "onze",
                       0, crlf({kAtoJ + ","})},
        // Notes above the blocks: never a slot of the list, never touched.
        HandEditedList{"unmarked_notes", crlf({"# mes notes,TIGRE,", " 10,CHAT,,,,,,,,,,"}),
                       "CHAT\n", 1, true, "tigre", 0,
                       crlf({"# mes notes,TIGRE,", " 10,CHAT,TIGRE,,,,,,,,,"}), "tigre", 1,
                       crlf({"# mes notes,TIGRE,", " 10,CHAT,,,,,,,,,,"})},
        // Empty lines and a byte-order mark before the first line: the list starts after them.
        HandEditedList{"mark_after_an_empty_line", "\r\n\xEF\xBB\xBF 10,CHAT,CHIEN,,,,,,,,,\r\n",
                       "CHAT\nCHIEN\n", 2, true, "loup", 0, crlf({" 10,CHAT,CHIEN,LOUP,,,,,,,,"}),
                       "chat", 0, crlf({" 10,,CHIEN,,,,,,,,,"})},
        // The largest marker a slot count holds: a new line would pass it, so no room.
        HandEditedList{"marker_at_the_largest", crlf({kAtoJ, " 2147483640,K,L,M,N,O,P,Q,R,S,T,"}),
                       "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\nL\nM\nN\nO\nP\nQ\nR\nS\nT\n", 20, true,
                       "zebre", 1, crlf({kAtoJ, " 2147483640,K,L,M,N,O,P,Q,R,S,T,"}), "k", 0,
                       crlf({kAtoJ, " 2147483640,,L,M,N,O,P,Q,R,S,T,"})},
        // A marker past 2^31: its line takes the numbers of every missing marker.
        HandEditedList{"marker_past_two_to_the_31", crlf({" 99999999999,W,,,,,,,,,,"}), "W\n", 1,
                       true, "x", 1, crlf({" 99999999999,W,,,,,,,,,,"}), "w", 0,
                       crlf({" 99999999999,,,,,,,,,,,"})},
        // A lone CR ends a line: the slot it cuts is no slot.
        HandEditedList{"cr_inside_a_line", " 10,CHAT,CH\rIEN,,,,,,,,,\r\n", "CHAT\n", 1, true,
                       "loup", 0, crlf({" 10,CHAT,CH", "IEN,,,,,,,,,", " 20,LOUP,,,,,,,,,,"}),
                       "chat", 0, crlf({" 10,,CH", "IEN,,,,,,,,,"})},
        // Only the second " 10" holds a word, and no draw finds a second line of a marker.
        // A slot count below ten, on a line whose marker is no decade's: the numbers 10 to 14
        // go to it, as to any last line, and reach its first four slots.
        HandEditedList{"small_list_without_a_ten", crlf({" 5,A,B,C,D,E,"}), "A\nB\nC\nD\n", 4, true,
                       "a", 1, crlf({" 5,A,B,C,D,E,"}), "a", 0, crlf({" 5,,B,C,D,E,"})},
        HandEditedList{"second_line_of_a_marker", crlf({" 10,,,,,,,,,,,", " 10,LOUP,,,,,,,,,,"}),
                       "", 0, false, "loup", 0, crlf({" 10,LOUP,,,,,,,,,,", " 10,LOUP,,,,,,,,,,"}),
                       "loup", 0, crlf({" 10,,,,,,,,,,,", " 10,,,,,,,,,,,"})}),
    [](const auto& row) { return std::string(row.param.name); });

// One word as --add, --delete and --import take it: what it becomes, or the rule it breaks.
struct WordCase {
    const char* name;
    std::string given;
    std::string word;   ///< what the list gets, or "" when refused
    std::string reason; ///< why it is refused
    bool joined = false;
};

void PrintTo(const WordCase& row, std::ostream* out)
{
    *out << row.name;
}

class EveryCommand : public ::testing::TestWithParam<WordCase> {
protected:
    TempDir m_dir;
    std::filesystem::path m_list = m_dir / "classe.txt";
};

TEST_P(EveryCommand, TakesTheSameWordOrRefusesItForTheSameReason)
{
    const WordCase& row = GetParam();
    const auto shownGiven = [&] {
        // As the commands show it: spaces around it gone.
        return shown(foldWord(row.given).text);
    };
    const std::string mot = "zorva: Mot : " + shownGiven();
    const std::string line = "zorva: ligne 1 : " + shownGiven();
    const bool taken = !row.word.empty();

    const CallResult added = run({"--dico", m_list.string(), "--add", row.given}, m_list);
    const CallResult imported =
        run({"--dico", (m_dir / "import.txt").string(), "--import", "-"}, m_list, row.given + "\n");
    writeFile(m_list, crlf({" 10,CHAT," + row.word + ",,,,,,,,,"}));
    const CallResult deleted = run({"--dico", m_list.string(), "--delete", row.given}, m_list);

    if (taken) {
        const std::string became = row.joined ? mot + " devient " + row.word + ".\n" : "";
        EXPECT_EQ(added.status, kSuccess);
        EXPECT_EQ(added.err, became);
        EXPECT_EQ(readFile(m_dir / "import.txt"), crlf({" 10," + row.word + ",,,,,,,,,,"}));
        EXPECT_EQ(imported.status, kSuccess);
        EXPECT_EQ(imported.err, (row.joined ? line + " devient " + row.word + "\n" : "") +
                                    "zorva: 1 mot ajouté, aucune ligne à corriger.\n");
        EXPECT_EQ(deleted.status, kSuccess);
        EXPECT_EQ(deleted.err, became);
        EXPECT_EQ(readFile(m_list), crlf({" 10,CHAT,,,,,,,,,,"}));
    } else {
        EXPECT_EQ(added.status, kSomethingRefused);
        EXPECT_EQ(added.err, mot + " refusé : " + row.reason + ".\n");
        EXPECT_EQ(imported.status, kSomethingRefused);
        EXPECT_EQ(imported.err, line + " à corriger (" + row.reason +
                                    ")\n"
                                    "zorva: aucun mot ajouté, 1 ligne à corriger.\n");
        EXPECT_EQ(deleted.status, kSomethingRefused);
        EXPECT_EQ(deleted.err, mot + " refusé : " + row.reason + ".\n");
        EXPECT_EQ(readFile(m_list), crlf({" 10,CHAT,,,,,,,,,,"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryCommand,
    ::testing::Values(
        WordCase{"accents_precomposed", "Noël", "NOEL", ""},
        WordCase{"accents_decomposed", "Noe\xCC\x88l", "NOEL", ""},
        WordCase{"capital_decomposed", "E\xCC\x81t\xC3\xA9", "ETE", ""},
        WordCase{"ligatures", "Cœur", "COEUR", ""},
        WordCase{"hyphen", "arc-en-ciel", "ARCENCIEL", "", true},
        WordCase{"apostrophe", "aujourd'hui", "AUJOURDHUI", "", true},
        WordCase{"typographic_apostrophe", "aujourd’hui", "AUJOURDHUI", "", true},
        WordCase{"no_break_spaces", "\xC2\xA0 loup\xE2\x80\xAF", "LOUP", ""},
        WordCase{"fifteen_letters", "électroménagers", "ELECTROMENAGERS", ""},
        WordCase{"sixteen_letters", "abcdefghijklmnop", "", "plus de 15 lettres"},
        WordCase{"sixteen_by_ligature", "abcdefghijklmnœ", "", "plus de 15 lettres"},
        WordCase{"digit", "loup2", "", "« 2 » n'est pas une lettre"},
        WordCase{"other_accent_precomposed",
                 "c\xC3\xA1"
                 "fe",
                 "", "« \xC3\xA1 » n'est pas une lettre du français"},
        WordCase{"other_accent_decomposed",
                 "ca\xCC\x81"
                 "fe",
                 "", "« a\xCC\x81 » n'est pas une lettre du français"},
        WordCase{"hyphen_at_the_end", "arc-", "", "« - » n'est permis qu'entre deux lettres"},
        WordCase{"two_hyphens", "arc--ciel", "", "« - » n'est permis qu'entre deux lettres"},
        WordCase{"space_inside", "pomme de", "", "une espace n'est pas une lettre"},
        // An apostrophe before an accented letter is told as dropped, as before a plain one.
        WordCase{"apostrophe_before_an_accent", "l’été", "LETE", "", true},
        WordCase{"non_breaking_hyphen",
                 "porte\xE2\x80\x91"
                 "clé",
                 "PORTECLE", "", true},
        // A soft hyphen is dropped unseen: nothing to tell.
        WordCase{"soft_hyphen", "ti\xC2\xADgre", "TIGRE", ""},
        WordCase{"right_to_left_override", "lo\xE2\x80\xAEup", "",
                 "« U+202E » n'est pas une lettre du français"}),
    [](const auto& row) { return std::string(row.param.name); });

struct FoldCase {
    const char* name;
    std::string given;
    FoldedWord::Kind kind;
    std::string word; ///< or the reason of a refusal
};

void PrintTo(const FoldCase& row, std::ostream* out)
{
    *out << row.name;
}

class FoldWords : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldWords, GiveCapitalsOrNameTheRuleBroken)
{
    const FoldedWord folded = foldWord(GetParam().given);
    EXPECT_EQ(folded.kind, GetParam().kind);
    EXPECT_EQ(folded.kind == FoldedWord::Kind::Refused ? folded.reason : folded.word,
              GetParam().word);
}

using Kind = FoldedWord::Kind;
INSTANTIATE_TEST_SUITE_P(
    Table, FoldWords,
    ::testing::Values(
        FoldCase{"lower", "chat", Kind::Word, "CHAT"},
        FoldCase{"every_e", "éèêëÉÈÊË", Kind::Word, "EEEEEEEE"},
        FoldCase{"every_a_i_o", "àâäÀÂÄîïÎÏôöÔÖ", Kind::Word, "AAAAAAIIIIOOOO"},
        FoldCase{"u_y_c", "ùûüÙÛÜÿŸçÇ", Kind::Word, "UUUUUUYYCC"},
        FoldCase{"ligature_word", "Œœæ", Kind::Word, "OEOEAE"},
        FoldCase{"capital_ligatures", "ÆŒ", Kind::Word, "AEOE"},
        // A CR, as xargs leaves it on the words of a CR LF file, goes with the spaces.
        FoldCase{"carriage_returns_around", "\rloup\r", Kind::Word, "LOUP"},
        FoldCase{"every_combining_accent",
                 "c\xCC\xA7"
                 "a\xCC\x80"
                 "e\xCC\x82"
                 "i\xCC\x88"
                 "E\xCC\x81",
                 Kind::Word, "CAEIE"},
        // A grave accent is French on a, e and u only.
        FoldCase{"grave_on_an_o", "o\xCC\x80", Kind::Refused,
                 "« o\xCC\x80 » n'est pas une lettre du français"},
        FoldCase{"accent_on_an_accented_letter", "\xC3\xA9\xCC\x81", Kind::Refused,
                 "« \xCC\x81 » n'est pas une lettre du français"},
        FoldCase{"lone_combining_accent", "\xCC\x81", Kind::Refused,
                 "« \xCC\x81 » n'est pas une lettre du français"},
        FoldCase{"accent_after_a_hyphen", "a-\xCC\x81", Kind::Refused,
                 "« \xCC\x81 » n'est pas une lettre du français"},
        FoldCase{"other_letter", "niño", Kind::Refused, "« ñ » n'est pas une lettre du français"},
        FoldCase{"ligature_and_a_space", "Œuvre æther", Kind::Refused,
                 "une espace n'est pas une lettre"},
        FoldCase{"hyphen_first", "-chat", Kind::Refused,
                 "« - » n'est permis qu'entre deux lettres"},
        FoldCase{"apostrophe_last", "l’", Kind::Refused,
                 "« ’ » n'est permis qu'entre deux lettres"},
        FoldCase{"hyphen_after_an_accent", "é-t’é", Kind::Word, "ETE"},
        FoldCase{"tabs_trimmed", "\t loup \t", Kind::Word, "LOUP"},
        FoldCase{"vertical_tab_and_form_feed_trimmed", "\v\floup\f\v", Kind::Word, "LOUP"},
        FoldCase{"blank", " \t\xC2\xA0 ", Kind::Blank, ""},
        FoldCase{"fifteen", "abcdefghijklmno", Kind::Word, "ABCDEFGHIJKLMNO"},
        // The bytes on either side of A to Z and of a to z.
        FoldCase{"both_ends_of_the_alphabet", "AzZa", Kind::Word, "AZZA"},
        FoldCase{"at_sign", "a@b", Kind::Refused, "« @ » n'est pas une lettre"},
        FoldCase{"bracket", "a[b", Kind::Refused, "« [ » n'est pas une lettre"},
        FoldCase{"backquote", "a`b", Kind::Refused, "« ` » n'est pas une lettre"},
        FoldCase{"brace", "a{b", Kind::Refused, "« { » n'est pas une lettre"},
        FoldCase{"comma", "a,b", Kind::Refused, "« , » n'est pas une lettre"},
        FoldCase{"overlong_two_bytes", "\xC0\xAF", Kind::Refused,
                 "« \xC0 » n'est pas un caractère UTF-8"},
        // Overlong UTF-8 hides a letter from the eye: E0 81 81 would be an A.
        FoldCase{"overlong_three_bytes", "\xE0\x81\x81mi", Kind::Refused,
                 "« \xE0 » n'est pas un caractère UTF-8"},
        FoldCase{"overlong_four_bytes", "\xF0\x80\x81\x81", Kind::Refused,
                 "« \xF0 » n'est pas un caractère UTF-8"},
        // Each French letter written decomposed, in two words of fifteen letters
        // at most.
        FoldCase{"decomposed_a_e_i",
                 "a\xCC\x80"
                 "a\xCC\x82"
                 "a\xCC\x88"
                 "e\xCC\x81"
                 "e\xCC\x80"
                 "e\xCC\x82"
                 "e\xCC\x88"
                 "i\xCC\x82"
                 "i\xCC\x88",
                 Kind::Word, "AAAEEEEII"},
        FoldCase{"decomposed_o_u_y_c",
                 "o\xCC\x82"
                 "o\xCC\x88"
                 "u\xCC\x80"
                 "u\xCC\x82"
                 "u\xCC\x88"
                 "y\xCC\x88"
                 "c\xCC\xA7",
                 Kind::Word, "OOUUUYC"},
        // An acute accent is French on an e only.
        FoldCase{"acute_on_a_u", "u\xCC\x81", Kind::Refused,
                 "« u\xCC\x81 » n'est pas une lettre du français"},
        FoldCase{"two_accents_on_one_letter", "e\xCC\x81\xCC\x81", Kind::Refused,
                 "« \xCC\x81 » n'est pas une lettre du français"},
        // Characters no one sees: a soft hyphen is dropped wherever it stands
        // (the accent after it goes to the letter before), the others are named
        // by their code point.
        FoldCase{"soft_hyphen", "ti\xC2\xADgre", Kind::Word, "TIGRE"},
        FoldCase{"soft_hyphen_before_an_accent", "e\xC2\xAD\xCC\x81t\xC2\xAD\xC3\xA9", Kind::Word,
                 "ETE"},
        FoldCase{"soft_hyphens_and_spaces_around", "\xC2\xAD loup \xC2\xAD", Kind::Word, "LOUP"},
        FoldCase{"soft_hyphen_alone", " \xC2\xAD ", Kind::Blank, ""},
        FoldCase{"hyphens_of_a_word_processor",
                 "arc\xE2\x80\x90"
                 "en\xE2\x80\x91"
                 "ciel",
                 Kind::Word, "ARCENCIEL"},
        FoldCase{"non_breaking_hyphen_first",
                 "\xE2\x80\x91"
                 "chat",
                 Kind::Refused, "« \xE2\x80\x91 » n'est permis qu'entre deux lettres"},
        FoldCase{"right_to_left_override",
                 "ab\xE2\x80\xAE"
                 "cd",
                 Kind::Refused, "« U+202E » n'est pas une lettre du français"},
        FoldCase{"left_to_right_mark", "\xE2\x80\x8Eloup", Kind::Refused,
                 "« U+200E » n'est pas une lettre du français"},
        FoldCase{"isolate", "lo\xE2\x81\xA6up", Kind::Refused,
                 "« U+2066 » n'est pas une lettre du français"},
        FoldCase{"zero_width_joiner", "lo\xE2\x80\x8Dup", Kind::Refused,
                 "« U+200D » n'est pas une lettre du français"},
        FoldCase{"byte_order_mark_inside", "lo\xEF\xBB\xBFup", Kind::Refused,
                 "« U+FEFF » n'est pas une lettre du français"},
        FoldCase{"tag_character", "lo\xF3\xA0\x80\x81up", Kind::Refused,
                 "« U+E0001 » n'est pas une lettre du français"},
        FoldCase{"escape", "a\x1B[b", Kind::Refused, "« U+001B » n'est pas une lettre"},
        FoldCase{"nul", std::string("ou\0rs", 5), Kind::Refused, "octet nul"},
        FoldCase{"truncated_utf8", "a\xC3", Kind::Refused,
                 "« \xC3 » n'est pas un caractère UTF-8"}),
    [](const auto& row) { return std::string(row.param.name); });

// A file in another encoding than UTF-8 is told once, and no list is made or changed.
struct EncodingCase {
    const char* name;
    std::string bytes;
    std::string seems;
};

void PrintTo(const EncodingCase& row, std::ostream* out)
{
    *out << row.name;
}

class ForeignFiles : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ForeignFiles, AreToldOnceAndMakeNothing)
{
    TempDir dir;
    const auto fresh = dir / "classe.txt";
    const auto words = dir / "mots.txt";
    writeFile(words, GetParam().bytes);
    const auto told = [&](const std::string& file) {
        return "zorva: Le fichier « " + file + " » n'est pas en UTF-8 (il semble en " +
               GetParam().seems + ") : enregistrez-le en UTF-8.\n";
    };
    const CallResult made = run({"--dico", fresh.string(), "--import", words.string()}, fresh);
    EXPECT_EQ(made.status, kFailure);
    EXPECT_EQ(made.err, told(words.string()));
    EXPECT_FALSE(std::filesystem::exists(fresh));

    writeFile(fresh, crlf({" 10,CHAT,,,,,,,,,,"}));
    const CallResult changed =
        run({"--dico", fresh.string(), "--import", "-"}, fresh, GetParam().bytes);
    EXPECT_EQ(changed.status, kFailure);
    EXPECT_EQ(changed.err, told("-"));
    EXPECT_EQ(readFile(fresh), crlf({" 10,CHAT,,,,,,,,,,"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForeignFiles,
    ::testing::Values(
        EncodingCase{"latin1", "chat\n\xE9l\xE8ve\nloup\n", "Latin-1"},
        EncodingCase{"windows_1252_apostrophe", "aujourd\x92hui\n", "Latin-1"},
        EncodingCase{"utf16_little_endian",
                     std::string("\xFF\xFE"
                                 "c\0h\0a\0t\0\n\0",
                                 12),
                     "UTF-16"},
        EncodingCase{"utf16_big_endian", std::string("\xFE\xFF\0c\0h\0a\0t\0\n", 12), "UTF-16"},
        // Saved empty: the mark alone.
        EncodingCase{"utf16_empty_little_endian", "\xFF\xFE", "UTF-16"},
        EncodingCase{"utf16_empty_big_endian", "\xFE\xFF", "UTF-16"},
        EncodingCase{"utf16_without_a_mark", std::string("c\0h\0a\0t\0\n\0", 10), "UTF-16"},
        EncodingCase{"overlong_three_bytes", "chat\n\xE0\x81\x81mi\n", "Latin-1"},
        EncodingCase{"surrogate", "\xED\xA0\x80\n", "Latin-1"},
        // The euro sign of Windows-1252, the first byte that UTF-8 does not begin with.
        EncodingCase{"windows_1252_euro", "prix\n\x80\n", "Latin-1"},
        EncodingCase{"utf16_big_endian_without_a_mark", std::string("\0c\0h\0a\0t\0\n", 10),
                     "UTF-16"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ImportSummary, CountsWordsAndLinesInGoodFrench)
{
    EXPECT_EQ(importSummary({0, 0, 0}), "aucun mot ajouté, aucune ligne à corriger.");
    EXPECT_EQ(importSummary({1, 0, 1}), "1 mot ajouté, 1 ligne à corriger.");
    EXPECT_EQ(importSummary({12, 1, 3}),
              "12 mots ajoutés, 1 déjà dans la liste, 3 lignes à corriger.");
    EXPECT_EQ(importSummary({5, 18, 2}),
              "5 mots ajoutés, 18 déjà dans la liste, 2 lignes à corriger.");
}

TEST_F(CommandLine, AnImportTellsWordsThatFindNoRoom)
{
    writeFile(list(), crlf({kAtoJ, " 2147483640,K,L,M,N,O,P,Q,R,S,T,"}));
    const CallResult result = run({"--import", "-"}, list(), "zebre\na\n");
    EXPECT_EQ(result.status, kSomethingRefused);
    EXPECT_EQ(result.err,
              "zorva: ligne 1 : zebre à corriger (La liste est pleine : une nouvelle ligne "
              "dépasserait le repère 2147483640.)\n"
              "zorva: ligne 2 : a déjà dans la liste\n"
              "zorva: aucun mot ajouté, 1 déjà dans la liste, 1 ligne à corriger.\n");
}

TEST(BoxesOnOneLine, LineBreaksBecomeOneSpaceAnEmptyLineADashAndThoseAtTheEndsGo)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Mot : LION\n\nCe mot existe déjà.\n", "Mot : LION — Ce mot existe déjà."},
        {"Impossible de lire le dictionnaire :\n/a b\n",
         "Impossible de lire le dictionnaire : /a b"},
        // CR LF and a lone CR break lines as LF does.
        {"\r\nMot : LION\r\n\r\nCe mot\rexiste\r\n", "Mot : LION — Ce mot existe"},
        {"a\rb\r", "a b"},
        {"a\r\rb", "a — b"},
    };
    for (const auto& [text, line] : cases)
        EXPECT_EQ(oneLine(text), line) << text;
}

struct CheckCase {
    const char* name;
    std::string text; ///< joined text
    std::vector<std::string> problems;
    std::size_t drawable;
};

class CheckLists : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckLists, NameEachProblemWithItsLine)
{
    std::vector<std::string> problems;
    const std::size_t drawable = checkList(
        GetParam().text, [&](const std::string& problem) { problems.push_back(problem); });
    EXPECT_EQ(problems, GetParam().problems);
    EXPECT_EQ(drawable, GetParam().drawable);
}

const std::string kNotABlock = "ce n'est pas une ligne de mots : il faut une espace, un multiple "
                               "de 10, une virgule, puis dix cases suivies chacune d'une virgule";

INSTANTIATE_TEST_SUITE_P(
    Table, CheckLists,
    ::testing::Values(
        CheckCase{"clean", std::string(kLine10) + "\r\n 20,OURS,,,,,,,,,,\r\n\r\n", {}, 11},
        CheckCase{"no_marker",
                  " 10,A,,,,,,,,,,\r\nCHAT,,CHIEN,",
                  {"ligne 2 : " + kNotABlock, "ligne 2 : « CHIEN » (case 2) n'est atteint par "
                                              "aucun tirage"},
                  1},
        CheckCase{"out_of_sequence_and_repeated",
                  " 10,A,,,,,,,,,,\r\n 30,B,,,,,,,,,,\r\n 10,C,,,,,,,,,,\r\n 40,D,,,,,,,,,,",
                  {"ligne 2 : repère 30 hors de sa place : 20 attendu",
                   "ligne 3 : repère 10 déjà vu à la ligne 1 : ses numéros vont là-bas",
                   "ligne 3 : « C » (case 1) n'est atteint par aucun tirage"},
                  3},
        // Ten slots, well formed, then text after the tenth slot's comma.
        CheckCase{"tail_after_the_tenth_slot",
                  " 10,CHAT,LOUP,,,,,,,,,NOTE",
                  {"ligne 1 : " + kNotABlock},
                  2},
        CheckCase{"eleventh_slot",
                  " 10,A,,,,,,,,,,KK,",
                  {"ligne 1 : " + kNotABlock,
                   "ligne 1 : « KK » est au-delà de la dixième case : aucun tirage ne l'atteint"},
                  1},
        CheckCase{"lower_case_and_twice",
                  " 10,chat,LOUP,,,,,,,,,\r\n 20,LOUP,,,,,,,,,,",
                  {"ligne 1 : « chat » contient autre chose que les lettres A à Z : il ne peut "
                   "jamais être deviné",
                   "ligne 2 : « LOUP » figure déjà à la ligne 1"},
                  2},
        CheckCase{"empty", "", {}, 0},
        // Spaces alone, as blank as an empty line.
        CheckCase{"line_of_spaces", " 10,A,,,,,,,,,,\r\n   \r\n 20,B,,,,,,,,,,\r\n", {}, 2}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CheckClosingLine, SaysHowManyWordsCanBeDrawn)
{
    EXPECT_EQ(drawableLine(0), "Aucun mot ne peut être tiré.");
    EXPECT_EQ(drawableLine(1), "1 mot peut être tiré.");
    EXPECT_EQ(drawableLine(11), "11 mots peuvent être tirés.");
}

// Deleting words (one pass over the slots) writes the file that deleting them one by one writes:
// every slot of a marked line, never a line without a marker.
// A list of up to six lines, each of one of the shapes, joined as a rewrite joins them.
std::string randomList(std::mt19937& random, const std::vector<std::string>& lineShapes)
{
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, 6)(random);
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            text += "\r\n";
        text += lineShapes[std::uniform_int_distribution<std::size_t>(0, lineShapes.size() -
                                                                             1)(random)];
    }
    return text;
}

// fewest to most words of one or two of the first `letters` capitals, repeats included.
WordBatch randomWords(std::mt19937& random, int fewest, int most, int letters)
{
    WordBatch words;
    const int count = std::uniform_int_distribution<int>(fewest, most)(random);
    for (int i = 0; i < count; ++i) {
        const int length = std::uniform_int_distribution<int>(1, 2)(random);
        std::string word;
        for (int j = 0; j < length; ++j)
            word +=
                static_cast<char>('A' + std::uniform_int_distribution<int>(0, letters - 1)(random));
        words.push(word);
    }
    return words;
}

TEST(ManyWordsAtOnce, DeletedAsOneAfterTheOther)
{
    std::mt19937 random(20261213);
    const std::vector<std::string> lineShapes = {
        " 10,A,B,,C,,,,,,,", " 20,B,D,E,F,G,H,I,J,K,L,", " 10,A,,,,,,,,,,", "NOTES,A,B,C,", "",
        " 40,,,,,,,,,,,A,",  " 2147483640,C,,,,,,",      "X,D,,",           " 30,AB,BA,A,"};
    for (int trial = 0; trial < 300; ++trial) {
        std::string text = randomList(random, lineShapes);
        const WordBatch words = randomWords(random, 1, 30, 12);
        std::string oneByOne = text;
        std::vector<WordFate> fates;
        for (std::size_t i = 0; i < words.size(); ++i) {
            auto changed = withWordDeleted(oneByOne, words[i]);
            const std::size_t first = words.firstOf(i);
            const bool repeat = first != i && fates[first] == WordFate::Taken;
            fates.push_back(changed  ? WordFate::Taken
                            : repeat ? WordFate::Repeated
                                     : WordFate::Refused);
            if (changed)
                oneByOne = std::move(*changed);
        }
        std::string atOnce = text;
        ASSERT_EQ(deleteWordsFrom(atOnce, words), fates) << "list:\n" << text;
        ASSERT_EQ(atOnce, oneByOne) << "list:\n" << text;
    }
}

// Adding words in one pass writes the file that adding them one by one writes, on lists of
// every shape: odd markers, markers near the largest a new line may carry, lines without one,
// blank trailing lines, full and empty slots, words that only unreachable slots hold.
TEST(ManyWordsAtOnce, SameFileAsOneAfterTheOther)
{
    std::mt19937 random(20261212);
    const std::vector<std::string> lineShapes = {" 10,A,,B,,,,,,,,",
                                                 " 20,C,D,E,F,G,H,I,J,K,L,",
                                                 " 30,,,,,,,,,,,",
                                                 " 50,M,,,,,,,,,,",
                                                 " 10,N,,,,,,,,,,",
                                                 "CHAT,,CHIEN",
                                                 "",
                                                 "   ",
                                                 " 20,O,P,",
                                                 " 70,Q,R,S,T,U,V,W,X,Y,Z,",
                                                 " 40,,,,,,,,,,,KK,",
                                                 " 100,AB,,,,,,,,,,",
                                                 " 25,,,,,,,,,,,",
                                                 " 35,A,,,,,,,,,",
                                                 " 2147483620,,,,,,,,,,,",
                                                 " 2147483630,C,D,E,F,G,H,I,J,K,L,",
                                                 " 2147483640,M,N,O,P,Q,R,S,T,U,V,",
                                                 " 99999999999,W,,,,,,,,,,",
                                                 " 20 ,KIWI,LIME,,,,,,,,,",
                                                 " 45,,X,,,,,,,,",
                                                 " 30,  ,,,,,,,,,,"};
    // First a list whose last decade the slot count cuts (15: the numbers 20 to 24 reach
    // " 20"): the first new line makes that decade whole and its empty slots come into reach.
    const std::string cutDecade =
        " 10,A,B,C,D,E,F,G,H,I,J,\r\n 20,K,L,,,,,,,,,\r\n 15,M,N,O,P,Q,R,S,T,U,V,";
    for (int trial = 0; trial < 401; ++trial) {
        std::string text = randomList(random, lineShapes);
        if (trial == 400)
            text = cutDecade;
        WordBatch words = randomWords(random, 1, 30, 26);

        std::string oneByOne = text;
        std::vector<WordFate> fates;
        std::size_t lineToMend = 0;
        for (std::size_t i = 0; i < words.size(); ++i)
            fates.push_back(addOneWord(oneByOne, words[i], &lineToMend));
        const WordsAdded atOnce = withWordsAdded(text, words);
        ASSERT_EQ(atOnce.text, oneByOne) << "list:\n" << text;
        ASSERT_EQ(atOnce.fates, fates) << "list:\n" << text;
        ASSERT_EQ(atOnce.lineToMend, lineToMend) << "list:\n" << text;
    }
}

} // namespace
} // namespace zorva::cli
