// Trash, permanent delete and same-file-system move of many files through the action queue, each
// beside the plain command on the same files in the same run (rm, mv), with the checks before
// each item off, on (metadata), on with the action journal the programs always keep, and with the
// byte compare against a kept copy. The queue reports its items in steps, as the CLI has it.
// Usage: kestrix_actions_bench [FILES] [FOLDER] [ROWS]   (defaults: 10000, a folder under $TMPDIR,
// every row; ROWS picks rows such as "delete/+journal,trash/metadata")

#include "core/actions/fileoperation.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrix::actions;
using namespace Qt::StringLiterals;

namespace {

// The four check levels each row is run with. Metadata, Journal and Bytes all give every item an
// expected stamp. Only Journal adds the journal path. Only Bytes adds verification against the
// kept copy.
enum class TCheck { None, Metadata, Journal, Bytes };

// Writes count files of 4096 'k' bytes each, named prefix plus index, e.g. prefix "f" and i = 7
// give folder/f7.dat. Any failed open or short write ends the process with exit code 1, so a
// partial set is never timed. The work and keep folders are made with the same prefix and content,
// so work file i and keep[i] hold equal bytes.
QStringList MakeFiles(const QString& folder, int count, const QString& prefix) {
    QDir().mkpath(folder);
    QStringList paths;
    const QByteArray content(4096, 'k');
    for (int i = 0; i < count; ++i) {
        const QString path = folder + u"/%1%2.dat"_s.arg(prefix).arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        paths << path;
    }
    return paths;
}

// Uses lstat, so a symbolic link is stamped as itself and not as its target.
kestrix::platform::TFileStamp Stamp(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return kestrix::platform::StampOf(st);
}

// Only PerformOperations is timed. Building the queue and stamping the sources and kept copies
// happen before the timer starts.
double RunQueue(const QStringList& files, const QStringList& keep, TOperation op, bool trash,
                const QString& dest, TCheck check, const QString& trashDir, const QString& journal) {
    TFileOperation queue;
    queue.BatchedReports = true;
    if (check == TCheck::Journal)
        queue.JournalPath = journal;
    queue.Flags = TFileOperationFlag::fofRenameOnCollision;
    // Trash and permanent delete are both opDeleteItem; this flag is the only thing that tells
    // them apart here.
    if (trash)
        queue.Flags |= TFileOperationFlag::fofAllowUndo;
    // The trash lives under the temporary root with the current user's id, so main can remove it
    // after each row.
    queue.Trash = {QFile::encodeName(trashDir), ::getuid()};
    queue.VerifyBeforeDelete = check == TCheck::Bytes;
    queue.AutoCreateDirectories = true;
    // files and keep are indexed together, so with Bytes keep must hold at least as many entries
    // as files; main makes both with the same count.
    for (int i = 0; i < files.size(); ++i) {
        TActionItem item;
        item.Operation = op;
        item.Source = files[i];
        item.DestFolder = dest;
        if (check != TCheck::None)
            item.Expected = Stamp(files[i]);
        if (check == TCheck::Bytes) {
            item.NeedsKeptCopy = true;
            item.KeptCopies.push_back({keep[i], Stamp(keep[i])});
        }
        queue.AddItem(std::move(item));
    }
    int failed = 0;
    // Set before PerformOperations runs. Failures are counted and printed, but the seconds are
    // returned either way.
    queue.OnItemDone = [&](const TActionItem&, const TItemOutcome& o) {
        failed += !o.Succeeded();
    };
    QElapsedTimer timer;
    timer.start();
    queue.PerformOperations();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (failed)
        std::fprintf(stderr, "%d items failed\n", failed);
    return seconds;
}

// The time includes starting the process. A nonzero exit prints the program's standard error, but
// its time is still returned.
double RunCommand(const QString& program, const QStringList& args, const QString& dataHome = {}) {
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    // Only the child gets XDG_DATA_HOME changed; the rest of its environment is copied from this
    // process.
    if (!dataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, dataHome);
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric FILES argument gives 0 from atoi, so no files are made.
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    // With no FOLDER, the empty template makes QTemporaryDir pick the system temporary location.
    // The whole tree is removed when base goes out of scope.
    QTemporaryDir base(argc > 2 ? QString::fromLocal8Bit(argv[2]) + u"/kestrix-actions-XXXXXX"_s : QString());
    const QString root = base.path();
    // Made once and shared by every row; only the Bytes check reads it.
    const QStringList keep = MakeFiles(root + u"/keep"_s, count, u"f"_s);
    // Each entry must equal "action/check" exactly, e.g. "trash/metadata" picks the trash row
    // under the Metadata check.
    const QStringList rows = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(u',') : QStringList();
    std::printf("%d files of 4 KiB in %s\n", count, qPrintable(root));
    std::printf("%-8s %-9s %10s %10s %7s\n", "action", "checks", "kestrix s", "plain s", "ratio");

    for (const TCheck check : {TCheck::None, TCheck::Metadata, TCheck::Journal, TCheck::Bytes}) {
        const char* checkName = check == TCheck::None       ? "none"
                                : check == TCheck::Metadata ? "metadata"
                                : check == TCheck::Journal  ? "+journal"
                                                            : "bytes";
        struct Row {
            const char* name;
            TOperation op;
            bool trash;
        };
        for (const Row row :
             {Row{"delete", TOperation::opDeleteItem, false}, Row{"trash", TOperation::opDeleteItem, true},
              Row{"move", TOperation::opMoveItem, false}}) {
            // With no ROWS argument, all twelve combinations run.
            if (!rows.isEmpty() &&
                !rows.contains(QString::fromLatin1(row.name) + u'/' + QLatin1String(checkName)))
                continue;
            const QString work = root + u"/work"_s;
            // Fresh files for each row, since the previous row deleted or moved them.
            const QStringList files = MakeFiles(work, count, u"f"_s);
            const double ours = RunQueue(files, keep, row.op, row.trash, root + u"/moved"_s, check,
                                         root + u"/Trash"_s, root + u"/data/actions.jsonl"_s);
            // The queue's results, including the journal under data, are cleared so the plain
            // command starts from the same state.
            QDir(root + u"/moved"_s).removeRecursively();
            QDir(root + u"/Trash"_s).removeRecursively();
            QDir(root + u"/data"_s).removeRecursively();
            // The same names are recreated for the plain command.
            const QStringList again = MakeFiles(work, count, u"f"_s);
            // mv -t needs the target folder to exist; -n keeps it from overwriting.
            QDir().mkpath(root + u"/moved"_s);
            double plain = 0;
            if (row.op == TOperation::opDeleteItem && !row.trash)
                plain = RunCommand(u"rm"_s, QStringList{u"-f"_s, u"--"_s} + again);
            else if (row.trash) // the desktop's own trash command, into a trash of its own
                plain = RunCommand(u"gio"_s, QStringList{u"trash"_s, u"--"_s} + again, root + u"/giodata"_s);
            else
                plain =
                    RunCommand(u"mv"_s, QStringList{u"-n"_s, u"-t"_s, root + u"/moved"_s, u"--"_s} + again);
            QDir(root + u"/giodata"_s).removeRecursively();
            QDir(root + u"/moved"_s).removeRecursively();
            QDir(work).removeRecursively();
            // A ratio above 1 means the queue was slower, e.g. 2.0 s against 1.0 s prints 2.00x.
            std::printf("%-8s %-9s %10.3f %10.3f %6.2fx%s\n", row.name, checkName, ours, plain, ours / plain,
                        row.trash ? " (plain: gio trash)" : "");
        }
    }
    return 0;
}
