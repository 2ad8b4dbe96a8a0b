#include "cli/command_line.h"

#include "cli/held_output.h"
#include "cli/list_check.h"
#include "cli/terminal_display.h"
#include "cli/word_folding.h"
#include "cli/word_import.h"
#include "display/messages.h"
#include "version.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"
#include "wordlist/list_location.h"

#include <absl/container/flat_hash_set.h>
#include <new>

namespace zorva::cli {
namespace {

// A list asked for by --add or --import is created even when no word goes in.
void createIfMissing(const Dictionary& dictionary, TerminalDisplay& display)
{
    tellFailure(dictionary, display, dictionary.create(newListText()));
}

int statusOf(const TerminalDisplay& display, bool skipped)
{
    if (display.failures() > 0)
        return kFailure;
    return skipped || display.refusals() > 0 ? kSomethingRefused : kSuccess;
}

// Adds the words, on a new list when there is none; creates one all the same without words.
int addAll(const Dictionary& dictionary, const WordBatch& words, bool skipped, std::ostream& err)
{
    TerminalDisplay display(err);
    if (words.empty())
        createIfMissing(dictionary, display);
    else
        addWords(dictionary, display, words, newListText());
    return statusOf(display, skipped);
}

// Reads the list with one of the dictionary's readers; an unreadable list is said on err.
std::optional<std::string> readList(const Dictionary& dictionary,
                                    std::optional<std::string> (Dictionary::*read)() const,
                                    std::ostream& err)
{
    auto text = (dictionary.*read)();
    if (!text)
        err << "zorva: " << shown(oneLine(failureText(dictionary, UpdateResult::Unreadable)))
            << '\n';
    return text;
}

int listWords(const Dictionary& dictionary, std::ostream& out, std::ostream& err)
{
    const auto bytes = readList(dictionary, &Dictionary::readBytes, err);
    if (!bytes)
        return kFailure;
    // The words a draw reaches, each once, in file order.
    absl::flat_hash_set<std::string_view> seen;
    ListWalk walk(*bytes);
    while (const auto line = walk.next()) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(line->slotsHad); ++k) {
            const std::string_view word = line->slotText[k];
            if (line->reached(k) && !isBlank(word) && seen.insert(word).second)
                out << shown(word) << '\n';
        }
    }
    return kSuccess;
}

int checkWords(const Dictionary& dictionary, std::ostream& out, std::ostream& err)
{
    // Before the list is read: a reader who may write it puts an interrupted write right.
    const Dictionary::Protection protection = dictionary.protection();
    const auto bytes = readList(dictionary, &Dictionary::readBytes, err);
    if (!bytes)
        return kFailure;
    out << "Liste vérifiée : " << shown(dictionary.location().read.string()) << '\n';
    // Two things beside the list that a teacher can mend, and that no line shows.
    if (const auto locks = dictionary.localLocks()) {
        out << "Attention : le partage NFS " << shown(locks->mountPoint) << " est monté avec "
            << shown(locks->option)
            << ", qui garde les verrous sur chaque machine : deux machines peuvent alors écrire "
               "la liste en même temps, et des mots ajoutés se perdent. Montez-le sans cette "
               "option.\n";
    }
    const std::string journal = shown(dictionary.journalName());
    if (protection == Dictionary::Protection::Interrupted) {
        out << "Écriture interrompue : un programme arrêté au milieu d'une écriture a laissé le "
               "journal "
            << journal
            << " ; la liste est lue comme avant cette écriture, et remise ainsi par la prochaine "
               "qui peut l'écrire.\n";
    } else if (protection == Dictionary::Protection::NoJournal) {
        out << "Attention : d'autres peuvent écrire cette liste, et elle n'a pas de journal ("
            << journal
            << ") : une écriture interrompue chez eux (machine éteinte, session fermée) peut la "
               "laisser abîmée. Son journal se fait à la prochaine écriture de son propriétaire "
               "(un mot ajouté ou supprimé).\n";
    }
    for (const auto& left : dictionary.leftTemporaries()) {
        out << "Fichier laissé par une écriture interrompue : " << shown(left.name) << " ("
            << agoText(left.age) << ") ; il peut être effacé quand personne n'écrit la liste.\n";
    }
    std::size_t problems = 0;
    const std::size_t drawable = checkList(*bytes, [&](const std::string& problem) {
        out << shown(problem) << '\n';
        ++problems;
    });
    out << drawableLine(drawable) << '\n';
    return problems == 0 && drawable > 0 ? kSuccess : kSomethingRefused;
}

int changeWords(const Options& options, const Dictionary& dictionary, std::ostream& err)
{
    WordBatch words;
    bool skipped = false;
    for (const auto& given : options.words) {
        const FoldedWord folded = foldWord(given);
        if (folded.kind == FoldedWord::Kind::Word) {
            if (folded.joined)
                err << "zorva: Mot : " << shown(folded.text) << " devient " << folded.word << ".\n";
            words.push(folded.word);
            continue;
        }
        // An empty word is told as such: a line of an import may be blank, a word may not.
        const bool blank = folded.kind == FoldedWord::Kind::Blank;
        err << "zorva: Mot : " << shown(blank ? std::string_view(given) : folded.text)
            << (folded.cut ? "..." : "")
            << " refusé : " << shown(blank ? "aucune lettre" : folded.reason) << ".\n";
        skipped = true;
    }
    if (options.action == Action::Add)
        return addAll(dictionary, words, skipped, err);
    TerminalDisplay display(err);
    if (!words.empty())
        deleteWords(dictionary, display, words);
    return statusOf(display, skipped);
}

int importFile(const Options& options, const Dictionary& dictionary, std::istream& in,
               std::ostream& err)
{
    const auto bytes = readImport(options.importFile, in, err);
    if (!bytes)
        return kFailure;
    const std::string_view text = withoutByteOrderMark(*bytes);
    const ImportedWords imported = wordsOfLines(text);
    TerminalDisplay display(err);
    CommandFates fates;
    if (imported.words.empty())
        createIfMissing(dictionary, display);
    else
        addWords(dictionary, display, imported.words, newListText(), &fates);
    // A list that could not be read or written is all there is to say.
    if (display.failures() > 0)
        return kFailure;
    const ImportTally tally = tellImport(text, imported, fates, err);
    // A word that the list holds already is no fault: only a line to mend is.
    return tally.toMend > 0 ? kSomethingRefused : kSuccess;
}

int act(const Options& options, const Dictionary& dictionary, std::istream& in, std::ostream& out,
        std::ostream& err)
{
    switch (options.action) {
    case Action::Help:
        out << help(playerListPath(ListEnvironment::current()));
        return kSuccess;
    case Action::Version:
        out << "zorva " ZORVA_VERSION "\n";
        return kSuccess;
    case Action::List:
        return listWords(dictionary, out, err);
    case Action::Check:
        return checkWords(dictionary, out, err);
    case Action::Add:
    case Action::Delete:
        return changeWords(options, dictionary, err);
    case Action::Import:
        return importFile(options, dictionary, in, err);
    case Action::Play:
        break;
    }
    return kFailure;
}

} // namespace

int runAction(const Options& options, const Dictionary& dictionary, std::istream& in,
              std::ostream& out, std::ostream& err)
{
    int status = kFailure;
    try {
        // What is told on standard error goes out a piece at a time (see HeldOutput), and all of
        // it before anything below.
        HeldOutput held(err);
        std::ostream told(&held);
        status = act(options, dictionary, in, out, told);
    } catch (const std::bad_alloc&) {
        // Whatever was being built is gone; the list was not written.
        err << "zorva: Mémoire insuffisante : la liste est restée telle qu'elle était.\n";
        return kFailure;
    }
    // Words printed to a full disk or a closed pipe are not a success.
    if (!out.flush()) {
        err << "zorva: Impossible d'écrire sur la sortie standard\n";
        status = kFailure;
    }
    return status;
}

Dispatch runCommandLine(int argc, char* argv[], const std::function<Dictionary()>& gameList,
                        std::istream& in, std::ostream& out, std::ostream& err)
{
    const ParsedOptions parsed = parseOptions(argc, argv);
    if (!parsed.options) {
        err << "zorva: " << shown(parsed.error) << '\n' << usage();
        return {kFailure, std::nullopt};
    }
    const Options& options = *parsed.options;
    if (options.action == Action::Play)
        return {std::nullopt, options.dico};
    const Dictionary dictionary = options.dico ? Dictionary(*options.dico) : gameList();
    return {runAction(options, dictionary, in, out, err), std::nullopt};
}

} // namespace zorva::cli
