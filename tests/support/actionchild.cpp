// A separate process for the tests that kill an action midway, trace its system calls or race two
// actions: it runs items through the executor and its journal as the program does.
//
//   move-all SOURCE TARGET JOURNAL        moves every file of SOURCE into TARGET
//   delete-all SOURCE JOURNAL [STEP:N]    deletes every file of SOURCE permanently; with STEP:N
//                                         kills itself the N-th time the executor reaches STEP
//   move-one FILE TARGET JOURNAL          moves one file, its action begun in the journal
//   delete-one-copy FILE KEPT             waits for a byte on stdin, then deletes FILE permanently
//                                         as one copy of a group whose other copy KEPT must stay;
//                                         prints "ready" before and "outcome CODE REASON" after

#include "core/actions/actionjournal.h"
#include "core/actions/actionsupport.h"
#include "core/actions/itemexecutor.h"
#include "core/actions/pausehook.h"

#include <csignal>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace kestrix;

namespace {

int Usage() {
    std::fputs("usage: kestrix_action_child move-all|delete-all|move-one|delete-one-copy ARGUMENTS\n",
               stderr);
    return 2;
}

QStringList FilesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

int MoveAll(const QString& source, const QString& target, const QString& journalPath) {
    actions::TActionJournal journal(journalPath);
    actions::TItemExecutor executor(actions::TItemSettings{}, &journal, actions::NewActionId());
    for (const QString& name : FilesOf(source))
        executor.Run(test::SeenItem(actions::TOperation::opMoveItem, source + u'/' + name, target));
    return 0;
}

int DeleteAll(const QString& source, const QString& journalPath, const QString& killAt) {
    const QStringList step = killAt.split(u':');
    int reached = 0;
    test::TPauseHook hook([&](const std::string& name) {
        if (step.size() == 2 && QString::fromStdString(name) == step[0] && ++reached == step[1].toInt())
            ::raise(SIGKILL);
    });
    actions::TActionJournal journal(journalPath);
    actions::TItemSettings settings;
    settings.ToTrash = false;
    actions::TItemExecutor executor(settings, &journal, actions::NewActionId());
    for (const QString& name : FilesOf(source))
        executor.Run(test::SeenItem(actions::TOperation::opDeleteItem, source + u'/' + name));
    return 0;
}

int MoveOne(const QString& file, const QString& target, const QString& journalPath) {
    actions::TActionJournal journal(journalPath);
    const QString id = actions::NewActionId();
    const bool begun = journal.Begin(test::Entry([&](actions::TJournalEntry& x) {
        x.Action = id;
        x.Operation = u"move"_s;
        x.Count = 1;
    }));
    if (!begun) {
        std::fputs("the journal cannot be begun\n", stderr);
        return 1;
    }
    actions::TItemExecutor executor(actions::TItemSettings{}, &journal, id);
    executor.Run(test::SeenItem(actions::TOperation::opMoveItem, file, target));
    return 0;
}

int DeleteOneCopy(const QString& selected, const QString& kept) {
    actions::TActionItem item = test::SeenItem(actions::TOperation::opDeleteItem, selected);
    item.NeedsKeptCopy = true;
    item.KeptCopies.push_back({kept, test::StampOf(kept)});
    actions::TItemSettings settings;
    settings.ToTrash = false;
    settings.VerifyBeforeDelete = true;
    actions::TItemExecutor executor(settings, nullptr, actions::NewActionId());
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1)
        return 1;
    const actions::TItemOutcome outcome = executor.Run(item);
    std::printf("outcome %d %s\n", outcome.Error, qPrintable(outcome.Reason));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString& role = args[0];
    if (role == u"move-all" && args.size() == 4)
        return MoveAll(args[1], args[2], args[3]);
    if (role == u"delete-all" && (args.size() == 3 || args.size() == 4))
        return DeleteAll(args[1], args[2], args.value(3));
    if (role == u"move-one" && args.size() == 4)
        return MoveOne(args[1], args[2], args[3]);
    if (role == u"delete-one-copy" && args.size() == 3)
        return DeleteOneCopy(args[1], args[2]);
    return Usage();
}
