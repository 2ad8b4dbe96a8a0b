// Adding and deleting words, checked byte for byte on small files.
#include "list_model.h"
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace zorva {
namespace {

using testing::crlf;
using testing::FakeDisplay;
using testing::filesIn;
using testing::Message;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr std::string_view kLine10 =
    " 10,CHAT,CHIEN,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,";

class WordCommands : public ::testing::Test {
protected:
    std::filesystem::path file() const { return m_dir / "dico.txt"; }
    Dictionary dictionary() const { return Dictionary(file()); }

    CommandOutcome add(std::string word)
    {
        display.answer = std::move(word);
        return addWord(dictionary(), display);
    }
    CommandOutcome remove(std::string word)
    {
        display.answer = std::move(word);
        return deleteWord(dictionary(), display);
    }

    TempDir m_dir;
    FakeDisplay display;
};

TEST_F(WordCommands, TheWorkedExampleChain)
{
    writeFile(file(), crlf({kLine10, " 20,OURS,,,,,,,,,,"}));

    EXPECT_EQ(add("ZEBRE"), CommandOutcome::Changed);
    EXPECT_EQ(readFile(file()), crlf({kLine10, " 20,OURS,ZEBRE,,,,,,,,,"}));

    EXPECT_EQ(remove("CHIEN"), CommandOutcome::Changed);
    EXPECT_EQ(readFile(file()),
              crlf({" 10,CHAT,,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,",
                    " 20,OURS,ZEBRE,,,,,,,,,"}));

    EXPECT_EQ(add("LOUP"), CommandOutcome::Changed);
    EXPECT_EQ(readFile(file()), crlf({" 10,CHAT,LOUP,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,"
                                      "TIGRE,LION,",
                                      " 20,OURS,ZEBRE,,,,,,,,,"}));
    EXPECT_EQ(display.captions, (std::vector<std::string>{"Ajout", "Suppression", "Ajout"}));
    EXPECT_TRUE(display.messages.empty());
}

TEST_F(WordCommands, AFullFileGainsABlockLine)
{
    const std::string full = " 20,A,B,C,D,E,F,G,H,I,J,";
    writeFile(file(), crlf({kLine10, full}));
    EXPECT_EQ(add("LOUP"), CommandOutcome::Changed);
    EXPECT_EQ(readFile(file()), crlf({kLine10, full, " 30,LOUP,,,,,,,,,,"}));
    EXPECT_EQ(dictionary().slotCount(), 30);
}

TEST_F(WordCommands, WhereAnAddedWordGoes)
{
    // The first empty slot that a draw reaches, in file order; else a new block line numbered ten
    // more than the largest marker, the other lines untouched.
    struct Case {
        std::string before;
        std::string after;
    };
    const std::string full10 = " 10,AA,BB,CC,DD,EE,FF,GG,HH,II,JJ,";
    const std::vector<Case> cases{
        // slot 1 empty: right after the marker's comma
        {crlf({" 10,,B,,,,,,,,,"}), crlf({" 10,NEUF,B,,,,,,,,,"})},
        // the earlier line wins over a later line with more room
        {crlf({" 10,A,B,C,D,E,F,G,H,,J,", " 20,,,,,,,,,,,"}),
         crlf({" 10,A,B,C,D,E,F,G,H,NEUF,J,", " 20,,,,,,,,,,,"})},
        // slot 10 of the last line, which only the number equal to the slot count reaches
        {crlf({full10, " 20,A,B,C,D,E,F,G,H,I,,"}), crlf({full10, " 20,A,B,C,D,E,F,G,H,I,NEUF,"})},
        // part of a present word, or containing one, is not a duplicate; case counts
        {crlf({" 10,NEUFS,EU,neuf,,,,,,,,"}), crlf({" 10,NEUFS,EU,neuf,NEUF,,,,,,,"})},
        // an empty file gets the first block line; a leading empty line is lost
        {"", crlf({" 10,NEUF,,,,,,,,,,"})},
        {crlf({"", " 10,,,,,,,,,,,"}), crlf({" 10,NEUF,,,,,,,,,,"})},
        // hand-written line ends come back as CR LF
        {" 10,A,,\n 20,B,", crlf({" 10,A,NEUF,", " 20,B,"})},
        // an eleventh slot is reached by no draw: a new line instead
        {crlf({full10 + ","}), crlf({full10 + ",", " 20,NEUF,,,,,,,,,,"})},
        // nor is a line without a marker, nor the second line of a marker
        {crlf({full10, "CHAT,,CHIEN"}), crlf({full10, "CHAT,,CHIEN", " 20,NEUF,,,,,,,,,,"})},
        {crlf({full10, " 10,,,,,,,,,,,", " 20,A,,,,,,,,,,"}),
         crlf({full10, " 10,,,,,,,,,,,", " 20,A,NEUF,,,,,,,,,"})},
        // a file ending with a blank line: the word goes where a draw finds it, the blank line
        // stays, and a new block line still comes at the very end
        {crlf({" 10,A,,,,,,,,,,", ""}), crlf({" 10,A,NEUF,,,,,,,,,", ""})},
        {crlf({full10, ""}), crlf({full10, "", " 20,NEUF,,,,,,,,,,"})},
        // the new number is ten more than the largest marker, not the last line's
        {crlf({full10, " 50,A,", " 20,B,"}),
         crlf({full10, " 50,A,", " 20,B,", " 60,NEUF,,,,,,,,,,"})},
        // a last line without a number (not a marked line): the largest marker again
        {crlf({" 10,A,", " 50,B,", "XX,C,"}),
         crlf({" 10,A,", " 50,B,", "XX,C,", " 60,NEUF,,,,,,,,,,"})},
        {crlf({"pas de marqueur"}), crlf({"pas de marqueur", " 10,NEUF,,,,,,,,,,"})},
    };
    for (const auto& c : cases) {
        writeFile(file(), c.before);
        EXPECT_EQ(add("NEUF"), CommandOutcome::Changed) << c.before;
        EXPECT_EQ(readFile(file()), c.after) << c.before;
        // Some draw reaches the word.
        const std::string text = joinLines(splitLines(readFile(file())));
        const auto reachable = reachableSlots(text);
        bool reached = false;
        LineReader reader(text);
        for (std::size_t i = 0; const auto line = reader.next(); ++i) {
            for (int k = 1; k <= kSlotsPerLine; ++k)
                reached = reached || (reachable[i][static_cast<std::size_t>(k - 1)] &&
                                      slotOf(line->text, k) == "NEUF");
        }
        EXPECT_TRUE(reached) << c.before;
    }
}

// The line ends that a rewrite in place moves lines by are the readers' own: CR LF, a lone LF, a
// lone CR. Going forward and back from each line gives the lines LineReader gives.
TEST(LineEnds, ForwardAndBackAsTheReaderReadsThem)
{
    for (const std::string_view text :
         {"A,B\r\nC,\rD\n\nE", "A\r\r\nB\n\rC\r", "\r\n\n", "A", ""}) {
        LineReader reader(text);
        while (const auto line = reader.next()) {
            const std::size_t end = line->start + line->text.size() + line->end.size();
            EXPECT_EQ(lineEndFrom(text, line->start), end) << ::testing::PrintToString(text);
            EXPECT_EQ(lineStartBefore(text, end), line->start) << ::testing::PrintToString(text);
        }
    }
}

TEST(FirstEmptySlot, FoundWhereverItStandsInALongLine)
{
    // The first empty slot of a line, whatever the lengths of the slots before it, and never a
    // later one before it.
    for (std::size_t length = 1; length <= 80; ++length) {
        const std::string before =
            " 10," + std::string(length, 'A') + ",B,," + std::string(length, 'C') + ",,";
        const std::string expected =
            " 10," + std::string(length, 'A') + ",B,NEUF," + std::string(length, 'C') + ",,";
        WordBatch words;
        words.push("NEUF");
        const WordsAdded after = withWordsAdded(before, words);
        EXPECT_EQ(after.text, expected + "\r\n") << length;
    }
}

TEST(Rewrite, EndsEveryLineWithCrLfAndDropsWhatStandsAboveTheList)
{
    // Bytes as an editor may leave them: a mark and a blank line on top, lone LF and CR ends, no
    // end after the last line. The rewrite is the model's, and the lines stay the same.
    const std::string bytes = "\xEF\xBB\xBF\n 10,A,,\n 20,NEUF,\r 30,C,\r\n\nNOTES";
    WordBatch words;
    words.push("LOUP");
    const WordsAdded added = withWordsAdded(bytes, words);
    EXPECT_EQ(added.text, withWordAdded(bytes, "LOUP"));
    EXPECT_EQ(added.text, crlf({" 10,A,LOUP,", " 20,NEUF,", " 30,C,", "", "NOTES"}));
    std::string deleted = bytes;
    WordBatch neuf;
    neuf.push("NEUF");
    EXPECT_EQ(deleteWordsFrom(deleted, neuf), std::vector<WordFate>{WordFate::Taken});
    EXPECT_EQ(deleted, withWordDeleted(bytes, "NEUF"));
    EXPECT_EQ(deleted, crlf({" 10,A,,", " 20,,", " 30,C,", "", "NOTES"}));
}

TEST(DeleteWords, OnlyTheWholeSlotWhereverItStands)
{
    // After near misses (a longer word, a word that ends it, its beginning), and at the end of
    // the text without a line end.
    for (std::size_t length = 1; length <= 80; ++length) {
        const std::string before = " 10," + std::string(length, 'A') + ",LOUPS,ALOUP,LOU,";
        std::string text = before + "LOUP,";
        WordBatch words;
        words.push("LOUP");
        EXPECT_EQ(deleteWordsFrom(text, words), std::vector<WordFate>{WordFate::Taken});
        EXPECT_EQ(text, before + ",\r\n") << length;
        EXPECT_EQ(deleteWordsFrom(text, words), std::vector<WordFate>{WordFate::Refused});
    }
}

TEST_F(WordCommands, APresentWordIsRefusedWhereverItStands)
{
    for (const std::string_view line : {" 10,CHAT,,,,,,,,,,", " 10,,,,,,,,,,CHAT,"}) {
        const std::string before = crlf({line});
        writeFile(file(), before);
        EXPECT_EQ(add("CHAT"), CommandOutcome::Refused);
        EXPECT_EQ(readFile(file()), before);
    }
    EXPECT_EQ(display.messages.back(),
              (Message{"HO, HO !", "Mot : CHAT\n\nCe mot existe d\xC3\xA9j\xC3\xA0.\n",
                       MessageIcon::Information}));
}

TEST_F(WordCommands, DeletingEmptiesEverySlotOfAMarkedLineAndKeepsTheLines)
{
    // Reached by a draw or not (a second " 10", an eleventh slot); a line without a marker is
    // notes, left as it is.
    writeFile(file(), crlf({" 10,CHAT,,,,,,,,,,", " 20,OURS,CHAT,,,,,,,,,", " 10,CHAT,,,,,,,,,,",
                            " 30,,,,,,,,,,,CHAT,", "# notes,CHAT,"}));
    EXPECT_EQ(remove("CHAT"), CommandOutcome::Changed);
    EXPECT_EQ(readFile(file()), crlf({" 10,,,,,,,,,,,", " 20,OURS,,,,,,,,,,", " 10,,,,,,,,,,,",
                                      " 30,,,,,,,,,,,,", "# notes,CHAT,"}));
    EXPECT_EQ(dictionary().slotCount(), 30);
    EXPECT_TRUE(display.messages.empty());
    // Only the notes hold it now: unknown.
    EXPECT_EQ(remove("CHAT"), CommandOutcome::Refused);
}

TEST_F(WordCommands, NoNewLinePastTheLargestMarker)
{
    // 2147483640 is the last multiple of ten a slot count holds: the line after it is refused,
    // the file stays as it was. Below it, the next ten above the largest marker is taken.
    const std::string full = ",A,B,C,D,E,F,G,H,I,J,";
    const std::string last = " 2147483630,K,L,M,N,O,P,Q,R,S,T,";
    for (const auto& [before, room] :
         std::vector<std::pair<std::string, bool>>{{crlf({" 2147483630" + full}), true},
                                                   {crlf({" 2147483639" + full, last}), true},
                                                   {crlf({" 2147483640" + full}), false},
                                                   {crlf({" 2147483647" + full}), false}}) {
        writeFile(file(), before);
        display.messages.clear();
        EXPECT_EQ(add("LOUP"), room ? CommandOutcome::Changed : CommandOutcome::Refused) << before;
        EXPECT_EQ(readFile(file()), room ? before + crlf({" 2147483640,LOUP,,,,,,,,,,"}) : before)
            << before;
        if (!room) {
            EXPECT_EQ(display.messages,
                      (std::vector<Message>{{"HO, HO !",
                                             "Mot : LOUP\n\nLa liste est pleine : une nouvelle "
                                             "ligne d\xC3\xA9passerait le rep\xC3\xA8re "
                                             "2147483640.\n",
                                             MessageIcon::Information}}))
                << before;
        }
    }
}

TEST_F(WordCommands, AnAddNeverTakesAWordOutOfTheList)
{
    // " 20 " is no marker the draw looks for: KIWI and LIME are drawn by the numbers 20 to 29 of
    // the missing " 20", which a new line " 30" would take. The empty slots those numbers reach
    // are filled instead, then the add is refused, naming the line to mend.
    writeFile(file(), crlf({kLine10, " 20 ,KIWI,LIME,,,,,,,,,"}));
    const auto listed = [&] {
        std::set<std::string> words;
        const std::string text = readFile(file());
        const auto reached = reachableSlots(text);
        const auto lines = listLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (int k = 1; k <= kSlotsPerLine; ++k) {
                if (reached[i][static_cast<std::size_t>(k - 1)] && !slotOf(lines[i], k).empty())
                    words.emplace(slotOf(lines[i], k));
            }
        }
        return words;
    };
    std::set<std::string> before = listed();
    EXPECT_TRUE(before.contains("KIWI") && before.contains("LIME"));
    for (const std::string word :
         {"MANGUE", "POIRE", "PECHE", "FIGUE", "KAKI", "NOIX", "PRUNE", "COING"}) {
        EXPECT_EQ(add(word), CommandOutcome::Changed) << word;
        before.insert(word);
        EXPECT_EQ(listed(), before) << word;
    }
    EXPECT_EQ(readFile(file()),
              crlf({kLine10, " 20 ,KIWI,LIME,MANGUE,POIRE,PECHE,FIGUE,KAKI,NOIX,PRUNE,COING,"}));
    EXPECT_TRUE(display.messages.empty());

    const std::string full = readFile(file());
    EXPECT_EQ(add("RAISIN"), CommandOutcome::Refused);
    EXPECT_EQ(readFile(file()), full);
    EXPECT_EQ(display.messages,
              (std::vector<Message>{
                  {"HO, HO !",
                   "Mot : RAISIN\n\nUne nouvelle ligne \xC3\xB4terait du jeu les mots de la "
                   "ligne 2 : donnez-lui le rep\xC3\xA8re qui manque (une espace, puis un "
                   "multiple de 10).\n",
                   MessageIcon::Information}}));
}

TEST_F(WordCommands, AnAbsentWordIsReported)
{
    const std::string before = crlf({" 10,ABC,,,,,,,,,,"});
    writeFile(file(), before);
    EXPECT_EQ(remove("AB"), CommandOutcome::Refused);
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(display.messages,
              (std::vector<Message>{{"HEM, HEM...", "Mot : AB\n\nCe mot est inconnu !\n",
                                     MessageIcon::Information}}));
}

TEST_F(WordCommands, NoWordMeansNoFileAccess)
{
    // Cancelled, or anything but capitals A to Z: the file is neither read nor created.
    for (const char* word : {"", "A,B", "AB\r\nC", "abc", "\xC3\x89T\xC3\x89"}) {
        EXPECT_EQ(add(word), CommandOutcome::Cancelled);
        EXPECT_EQ(remove(word), CommandOutcome::Cancelled);
    }
    EXPECT_TRUE(filesIn(m_dir.path()).empty());
    EXPECT_TRUE(display.messages.empty());
}

TEST_F(WordCommands, AMissingFileIsReportedAndNotCreated)
{
    const Message unreadable{"LE JEU DU ZORVA",
                             "Impossible de lire le dictionnaire, car le fichier n'existe pas :\n" +
                                 file().string() + "\n",
                             MessageIcon::Critical};
    EXPECT_EQ(add("LOUP"), CommandOutcome::Unreadable);
    EXPECT_EQ(remove("LOUP"), CommandOutcome::Unreadable);
    EXPECT_EQ(display.messages, (std::vector<Message>{unreadable, unreadable}));
    EXPECT_EQ(unreadable.text,
              "Impossible de lire le dictionnaire, car le fichier n'existe pas :\n" +
                  file().string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(WordCommands, AFailedWriteIsReportedAndLosesNothing)
{
    const std::string before = crlf({" 10,CHAT,,,,,,,,,,"});
    writeFile(file(), before);
    Dictionary failing(file());
    SystemCalls diskFull;
    diskFull.pwrite = [](int, const void*, std::size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    failing.setSystemCalls(diskFull);
    display.answer = "LOUP";
    EXPECT_EQ(addWord(failing, display), CommandOutcome::Unwritable);
    display.answer = "CHAT";
    EXPECT_EQ(deleteWord(failing, display), CommandOutcome::Unwritable);
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(filesIn(m_dir.path()), std::vector<std::string>{"dico.txt"});
    ASSERT_EQ(display.messages.size(), 2u);
    EXPECT_EQ(display.messages[0].text,
              "Impossible d'enregistrer le dictionnaire, car le disque est plein :\n" +
                  file().string() + "\n");
    EXPECT_EQ(display.messages[0].icon, MessageIcon::Critical);
}

TEST_F(WordCommands, AHandWrittenSectionSignIsCopiedNotTakenForAMarkOfProgress)
{
    // Once a slot is changed, later lines are copied as they are, whatever they hold.
    const std::string odd = " 20,\xC2\xA7\xC2\xA7,,CHATTE,,,,,,,,";
    writeFile(file(), crlf({" 10,A,,,,,,,,,,", odd}));
    EXPECT_EQ(add("LOUP"), CommandOutcome::Changed);
    EXPECT_EQ(readFile(file()), crlf({" 10,A,LOUP,,,,,,,,,", odd}));
    writeFile(file(), crlf({" 10,CHAT,,,,,,,,,,", odd}));
    EXPECT_EQ(remove("CHAT"), CommandOutcome::Changed);
    EXPECT_EQ(readFile(file()), crlf({" 10,,,,,,,,,,,", odd}));
}

// A display that checks, whenever the player is asked or told something, that no writer's lock
// is held on the list: another copy of the game must never wait on a dialog.
class LockCheckingDisplay : public FakeDisplay {
public:
    explicit LockCheckingDisplay(std::filesystem::path list) : m_list(std::move(list)) {}
    void showMessage(std::string_view title, std::string_view text, MessageIcon icon) override
    {
        lockFree.push_back(isLockFree());
        FakeDisplay::showMessage(title, text, icon);
    }
    std::string askWord(std::string_view caption) override
    {
        lockFree.push_back(isLockFree());
        return FakeDisplay::askWord(caption);
    }
    std::vector<bool> lockFree;

private:
    bool isLockFree() const
    {
        const int folder = ::open(m_list.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool free = folder >= 0 && ::flock(folder, LOCK_EX | LOCK_NB) == 0;
        ::close(folder);
        return free;
    }
    std::filesystem::path m_list;
};

TEST(WordCommandBoxes, NameTheListReadOrWrittenAndComeWithoutTheLock)
{
    TempDir dir;
    writeFile(dir / "shipped", crlf({" 10,CHAT,,,,,,,,,,"}));
    std::filesystem::create_directory(dir / "player");
    ListLocation where{dir / "shipped", dir / "absent" / "dico.txt"};
    const Dictionary dictionary([&] { return where; });
    LockCheckingDisplay display(dir / "player" / "dico.txt");
    const auto run = [&](CommandOutcome (*command)(const Dictionary&, DisplayOperations&),
                         std::string word) {
        display.answer = std::move(word);
        return command(dictionary, display);
    };

    // The player's list cannot be made: the shipped one is read, the player's is named.
    EXPECT_EQ(run(addWord, "LOUP"), CommandOutcome::Unwritable);
    EXPECT_EQ(run(addWord, "CHAT"), CommandOutcome::Refused);
    where.read = dir / "nothing";
    EXPECT_EQ(run(deleteWord, "CHAT"), CommandOutcome::Unreadable);
    EXPECT_EQ(display.messages,
              (std::vector<Message>{
                  {"LE JEU DU ZORVA",
                   "Impossible d'enregistrer le dictionnaire, car son dossier n'existe pas :\n" +
                       (dir / "absent" / "dico.txt").string() + "\n",
                   MessageIcon::Critical},
                  {"HO, HO !", "Mot : CHAT\n\nCe mot existe d\xC3\xA9j\xC3\xA0.\n",
                   MessageIcon::Information},
                  {"LE JEU DU ZORVA",
                   "Impossible de lire le dictionnaire, car le fichier n'existe pas :\n" +
                       (dir / "nothing").string() + "\n",
                   MessageIcon::Critical}}));

    // Every dialog and box, refusals included, comes while no writer holds the lock.
    where = {dir / "player" / "dico.txt", dir / "player" / "dico.txt"};
    display.lockFree.clear();
    writeFile(dir / "player" / "dico.txt", crlf({" 10,CHAT,,,,,,,,,,"}));
    EXPECT_EQ(run(addWord, "CHAT"), CommandOutcome::Refused);
    EXPECT_EQ(run(deleteWord, "LOUP"), CommandOutcome::Refused);
    EXPECT_EQ(run(addWord, "LOUP"), CommandOutcome::Changed);
    ::chmod((dir / "player" / "dico.txt").c_str(), 0444);
    EXPECT_EQ(run(addWord, "OURS"), CommandOutcome::Unwritable);
    // Four dialogs and three boxes.
    EXPECT_EQ(display.lockFree, std::vector<bool>(7, true));
}

} // namespace
} // namespace zorva
