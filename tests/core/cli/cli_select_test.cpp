/*
 * Runs the built command-line program as a child process against a small tree of duplicate files
 * and checks how the --select rules mark files in each group, in JSON, text and CSV output. The
 * fixture writes the tree and an empty settings file before each test. Run always puts the scan
 * command, that settings file and --no-skip-temp-files ahead of the test's own arguments, and
 * Selected reads the JSON back into relative paths. Later tests cover --output exports, loading a
 * saved list with --list-file, dates past 2044, and names that are not UTF-8 or that hold a line
 * break.
 */
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// Result of one run: the exit code (-2 when the process did not exit normally, -1 if never
// filled), the raw standard output and standard error decoded as UTF-8.
struct CliRun {
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

// Two groups: "hello" in data/x (oldest), backup/data (middle) and data/y (newest); "world" in
// data/x and data/y.
class CliSelectTest : public ::testing::Test {
protected:
    // tree holds the scanned files and home holds the settings file and the exports, so no output
    // lands inside the scanned tree.
    TempTree tree;
    TempTree home;

    // Each "hello" copy gets its own modification time in seconds since the epoch, so newest and
    // oldest have a single answer per group. The name with angle brackets and an ampersand feeds
    // the HTML escaping check.
    void SetUp() override {
        tree.write(u"data/x/a.txt"_s, "hello", 1'600'000'000);
        tree.write(u"backup/data/a.txt"_s, "hello", 1'650'000'000);
        tree.write(u"data/y/b.txt"_s, "hello", 1'700'000'000);
        tree.write(u"data/x/w.txt"_s, "world", 1'600'000'000);
        tree.write(u"data/y/<w>&.txt"_s, "world", 1'700'000'000);
        home.write(u"Kestrix.ini"_s, ""); // the built-in settings
    }

    // Waits up to 60 seconds. A run that crashes or is killed by a signal reports -2, so it can
    // never pass for exit code 0.
    CliRun Run(const QStringList& args) {
        QProcess p;
        p.start(
            QString::fromUtf8(KESTRIX_CLI_PATH),
            QStringList{u"scan"_s, u"--settings"_s, home.path(u"Kestrix.ini"_s), u"--no-skip-temp-files"_s} +
                args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // The checked files, relative to the tree, in output order.
    QStringList Selected(const QStringList& args) {
        // The tree root goes last, after the rule arguments. JSON output keeps the parsing
        // independent of the text layout.
        const CliRun r = Run(QStringList{u"--format"_s, u"json"_s} + args + QStringList{tree.path()});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        QStringList selected;
        for (const QJsonValue group : QJsonDocument::fromJson(r.Out)[u"groups"_s].toArray())
            for (const QJsonValue file : group[u"files"_s].toArray())
                if (file[u"selected"_s].toBool())
                    selected << file[u"path"_s].toString().mid(tree.path().size() + 1);
        return selected;
    }
};

// Each case lists the expected selection in output order. The expectations put the "world" group
// first and the "hello" files in path order: backup/data, then data/x, then data/y.
TEST_F(CliSelectTest, RulesMarkTheSelectedFiles) {
    // Without a rule nothing is selected. "newest" marks every copy but the newest of its group,
    // "oldest" every copy but the oldest, and "invert" after "newest" flips that to the two newest
    // copies. In these cases each group keeps one unselected copy: with every "world" copy under
    // data, duplicates-in-tree leaves data/x/w.txt unmarked. originals-in on backup/data marks the
    // other "hello" copies and nothing of "world", which has no copy there.
    const struct {
        QStringList args;
        QStringList selected;
    } cases[] = {
        {{}, {}},
        {{u"--select"_s, u"newest"_s}, {u"data/x/w.txt"_s, u"backup/data/a.txt"_s, u"data/x/a.txt"_s}},
        {{u"--select"_s, u"oldest"_s}, {u"data/y/<w>&.txt"_s, u"backup/data/a.txt"_s, u"data/y/b.txt"_s}},
        {{u"--select=duplicates-in-tree:" + tree.path(u"data"_s)},
         {u"data/y/<w>&.txt"_s, u"data/x/a.txt"_s, u"data/y/b.txt"_s}},
        {{u"--select=duplicates-in:" + tree.path(u"data/x"_s)}, {u"data/x/w.txt"_s, u"data/x/a.txt"_s}},
        {{u"--select=originals-in:" + tree.path(u"backup/data/"_s)}, {u"data/x/a.txt"_s, u"data/y/b.txt"_s}},
        {{u"--select=originals-in-tree:" + tree.path(u"data"_s)}, {u"backup/data/a.txt"_s}},
        {{u"--select=duplicates-on-mount:" + tree.path(u"data"_s)},
         {u"data/y/<w>&.txt"_s, u"data/x/a.txt"_s, u"data/y/b.txt"_s}},
        {{u"--select"_s, u"newest"_s, u"--select"_s, u"invert"_s}, {u"data/y/<w>&.txt"_s, u"data/y/b.txt"_s}},
    };
    // The failing case's arguments are printed, so a mismatch names its rule.
    for (const auto& c : cases)
        EXPECT_EQ(Selected(c.args), c.selected) << c.args.join(u' ').toStdString();
}

TEST_F(CliSelectTest, SelectionShowsInTextAndCsvAndBadRulesAreUsageErrors) {
    // In text output a selected file's line starts with "* " and an unselected one with two
    // spaces. The summary counts three selected files of 5 bytes each, 3 × 5 = 15 B.
    const CliRun text = Run({u"--select"_s, u"newest"_s, tree.path()});
    EXPECT_TRUE(text.Out.contains(QByteArray("* " + QFile::encodeName(tree.path(u"data/x/w.txt"_s)) + "\n")));
    EXPECT_TRUE(text.Out.contains(QByteArray("  " + QFile::encodeName(tree.path(u"data/y/b.txt"_s)) + "\n")));
    EXPECT_TRUE(text.Out.contains("Selected: 3 / 15 B\n")) << text.Out.constData();
    // In CSV the selected column comes last, so a marked row ends in ",1" and CRLF.
    const CliRun csv = Run({u"--select"_s, u"newest"_s, u"--format"_s, u"csv"_s, tree.path()});
    EXPECT_TRUE(csv.Out.contains(QByteArray(QFile::encodeName(tree.path(u"data/x/w.txt"_s)) + ",1\r\n")));

    // A rule that matches no file is not an error: the exit code stays 0 and only a notice on
    // standard error reports it.
    const CliRun none = Run({u"--select=duplicates-in:" + tree.path(u"nowhere"_s), tree.path()});
    EXPECT_EQ(none.ExitCode, 0);
    EXPECT_TRUE(none.Err.contains(u"changed nothing"_s)) << none.Err.toStdString();
    // Each of these ends with usage exit code 2 before anything reaches standard output: a folder
    // on "newest", a missing or empty folder, and unknown rule names.
    for (const QString& bad :
         {u"newest:/x"_s, u"duplicates-in"_s, u"duplicates-in:"_s, u"largest"_s, u"highest-bitrate"_s}) {
        const CliRun r = Run({u"--select"_s, bad, tree.path()});
        EXPECT_EQ(r.ExitCode, 2) << bad.toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
    }
}

TEST_F(CliSelectTest, OutputWritesTheExportsAndTheTextListLoadsBack) {
    const QString list = home.path(u"dups.txt"_s);
    // A .txt output path writes the group list to that file, and standard output stays empty.
    const CliRun saved = Run({u"--output"_s, list, tree.path()});
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err.toStdString();
    EXPECT_TRUE(saved.Out.isEmpty());
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    // Five files in two groups give five CRLF-ended lines. The first line is data/x/w.txt, as in
    // the selection order above.
    EXPECT_EQ(lines.count("\r\n"), 5);
    EXPECT_TRUE(lines.startsWith(QByteArray(QFile::encodeName(tree.path(u"data/x/w.txt"_s)) + "\r\n")));

    // The direct scan and the reloaded list are compared only before the "Files scanned" summary,
    // where the groups are listed. Both must show two "Group " headers and the same number of
    // indented lines starting with a slash.
    const CliRun direct = Run({tree.path()});
    const CliRun loaded = Run({u"--list-file"_s, list});
    ASSERT_EQ(loaded.ExitCode, 0) << loaded.Err.toStdString();
    const auto groups = [](const QByteArray& out) {
        return out.left(out.indexOf("Files scanned"));
    };
    EXPECT_EQ(groups(loaded.Out).count("Group "), 2);
    EXPECT_EQ(groups(loaded.Out).count("\n  /"), groups(direct.Out).count("\n  /"));

    // An .html output path gives a report that escapes names, turning "<w>&.txt" into
    // "&lt;w&gt;&amp;.txt", and lists the scanned folder. From the first table on, it matches what
    // --format html prints.
    const QString html = home.path(u"report.html"_s);
    ASSERT_EQ(Run({u"--output"_s, html, tree.path()}).ExitCode, 0);
    QFile report(html);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray body = report.readAll();
    EXPECT_TRUE(body.startsWith("<!DOCTYPE HTML"));
    EXPECT_TRUE(body.contains("&lt;w&gt;&amp;.txt"));
    EXPECT_TRUE(body.contains(
        QByteArray("<b>Search duplicates in:</b>\r\n<li>" + QFile::encodeName(tree.path()) + "</li>")));
    const QByteArray printed = Run({u"--format"_s, u"html"_s, tree.path()}).Out;
    EXPECT_EQ(printed.mid(printed.indexOf("<TABLE")), body.mid(body.indexOf("<TABLE")))
        << "the same to stdout";

    // The export type follows the extension. .xhtml is a usage error and creates no file, while
    // .htm is taken as HTML. A target folder that does not exist fails with exit code 1 and a
    // message.
    EXPECT_EQ(Run({u"--output"_s, home.path(u"report.xhtml"_s), tree.path()}).ExitCode, 2);
    EXPECT_EQ(Run({u"--output"_s, home.path(u"report.htm"_s), tree.path()}).ExitCode, 0);
    QFile htm(home.path(u"report.htm"_s));
    ASSERT_TRUE(htm.open(QIODevice::ReadOnly));
    const QByteArray htmBody = htm.readAll();
    EXPECT_EQ(htmBody.mid(htmBody.indexOf("<TABLE")), body.mid(body.indexOf("<TABLE")));
    const CliRun missing = Run({u"--output"_s, home.path(u"no/report.csv"_s), tree.path()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.contains(u"does not exist"_s));
    EXPECT_FALSE(QFile::exists(home.path(u"report.xhtml"_s)));
}

// A file of 2050 is the newest: its DOS date word has the sign bit set.
TEST_F(CliSelectTest, NewestAndOldestRankFilesPast2044ByTheirRealTimes) {
    // The three times are midnight at the start of 2050, 2020 and 2010 in seconds since the epoch.
    // All three files share one content, so they form one group.
    TempTree years;
    years.write(u"y2050.txt"_s, "same", 2'524'608'000);
    years.write(u"y2020.txt"_s, "same", 1'577'836'800);
    years.write(u"y2010.txt"_s, "same", 1'262'304'000);
    const auto selected = [&](const char* rule) {
        const CliRun r =
            Run({u"--format"_s, u"json"_s, u"--select"_s, QString::fromLatin1(rule), years.path()});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        QStringList names;
        for (const QJsonValue group : QJsonDocument::fromJson(r.Out)[u"groups"_s].toArray())
            for (const QJsonValue file : group[u"files"_s].toArray())
                if (file[u"selected"_s].toBool())
                    names << file[u"path"_s].toString().mid(years.path().size() + 1);
        // Sorted, so the check does not depend on the order within the group.
        names.sort();
        return names;
    };
    // Ranked by true time, y2050 is the newest and stays unmarked under "newest", and y2010 stays
    // unmarked under "oldest".
    EXPECT_EQ(selected("newest"), (QStringList{u"y2010.txt"_s, u"y2020.txt"_s}));
    EXPECT_EQ(selected("oldest"), (QStringList{u"y2020.txt"_s, u"y2050.txt"_s}));
}

// A name that is no UTF-8 and a name with a line break: the exports write both in the quoted form
// and say how many, the saved list loads back to the same groups, and CSV and HTML carry the marks.
TEST_F(CliSelectTest, OutputFilesQuoteNamesCarryMarksAndLoadBack) {
    // The name ends in byte 0xE9, which is not valid UTF-8, so it is created with POSIX open on
    // raw bytes. Written with the current time, it becomes the newest "hello" copy.
    const QByteArray raw = QFile::encodeName(tree.path(u"data/x/"_s)) + "caf\xE9.txt";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "hello", 5), 5);
    ::close(fd);
    // A name holding a line break, dated before every other "world" copy.
    tree.write(u"data/y/two\nlines.txt"_s, "world", 1'500'000'000);

    const QString csvPath = home.path(u"out.csv"_s);
    // With "newest", "hello" now has four copies and "world" three, so 3 + 2 = 5 rows are marked
    // and 2 are not.
    const CliRun csv = Run({u"--select"_s, u"newest"_s, u"--output"_s, csvPath, tree.path()});
    ASSERT_EQ(csv.ExitCode, 0) << csv.Err.toStdString();
    // Standard error reports how many names were written in quoted form. The text list written
    // later reports a single such name.
    EXPECT_TRUE(csv.Err.contains(u"Note: 2 file names hold"_s)) << csv.Err.toStdString();
    QFile csvFile(csvPath);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray table = csvFile.readAll();
    // The --output CSV header starts with "File Name,Path," and ends with the selected column.
    // Names that need quoting appear in the shell form inside CSV double quotes, and no '?'
    // replaces any byte.
    EXPECT_TRUE(table.startsWith("File Name,Path,")) << table.constData();
    EXPECT_TRUE(table.left(table.indexOf("\r\n")).endsWith(",selected"));
    EXPECT_TRUE(table.contains("\"'caf'$'\\351''.txt'\"")) << table.constData();
    EXPECT_TRUE(table.contains("\"'two'$'\\n''lines.txt'\"")) << table.constData();
    EXPECT_FALSE(table.contains('?'));
    EXPECT_EQ(table.count(",1\r\n"), 5) << table.constData();
    EXPECT_EQ(table.count(",0\r\n"), 2) << table.constData();

    const QString htmlPath = home.path(u"out.html"_s);
    const CliRun html = Run({u"--select"_s, u"newest"_s, u"--output"_s, htmlPath, tree.path()});
    ASSERT_EQ(html.ExitCode, 0) << html.Err.toStdString();
    QFile htmlFile(htmlPath);
    ASSERT_TRUE(htmlFile.open(QIODevice::ReadOnly));
    const QByteArray report = htmlFile.readAll();
    EXPECT_TRUE(report.contains("<b>selected</b>"));
    // Each marked row ends with a cell holding 1, five in all.
    EXPECT_EQ(report.count("<TD>1</TD>\r\n    </TR>"), 5);
    EXPECT_TRUE(report.contains("'caf'$'\\351''.txt'"));

    // A saved list loaded with --list-file must give the same seven paths as a direct scan, odd
    // names included.
    const QString list = home.path(u"dups.txt"_s);
    const CliRun saved = Run({u"--output"_s, list, tree.path()});
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err.toStdString();
    EXPECT_TRUE(saved.Err.contains(u"Note: 1 file name holds"_s)) << saved.Err.toStdString();
    const CliRun direct = Run({u"--format"_s, u"json"_s, tree.path()});
    const CliRun loaded = Run({u"--format"_s, u"json"_s, u"--list-file"_s, list});
    ASSERT_EQ(loaded.ExitCode, 0) << loaded.Err.toStdString();
    const auto paths = [](const QByteArray& out) {
        QStringList all;
        for (const QJsonValue group : QJsonDocument::fromJson(out)[u"groups"_s].toArray())
            for (const QJsonValue file : group[u"files"_s].toArray())
                all << file[u"path"_s].toString();
        all.sort();
        return all;
    };
    EXPECT_EQ(paths(loaded.Out).size(), 7);
    EXPECT_EQ(paths(loaded.Out), paths(direct.Out));
    ::unlink(raw.constData()); // QTemporaryDir cannot remove a name that is not UTF-8
}

} // namespace
} // namespace kestrix::test
