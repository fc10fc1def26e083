#include "core/tools/crashfile.h"
#include "core/tools/errorlogpost.h"
#include "core/tools/exceptionreport.h"
#include "core/tools/reportsystem.h"
#include "support/httpsserver.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

[[gnu::noinline]] void ThrowFromReportTest() {
    throw std::runtime_error("broken & \"quoted\"");
}

[[gnu::noinline]] void ThrowUrlFromReportTest() {
    throw std::runtime_error("cannot reach https://dan:msgpass@api.example/v1");
}

[[gnu::noinline]] void ThrowSystemErrorFromReportTest() {
    throw std::system_error(13, std::generic_category(), "open failed");
}

std::exception_ptr Caught(void (*thrower)()) {
    try {
        thrower();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

bool NamesFrame(const QStringList& stack, const QString& function) {
    return std::any_of(stack.begin(), stack.end(),
                       [&](const QString& line) { return line.contains(function); });
}

QString Section(const QStringList& lines, const QString& heading) {
    const qsizetype at = lines.indexOf(heading);
    return at < 0 ? QString() : lines.mid(at, 3).join(u'\n');
}

TEST(ExceptionReport, NamesTheThrowingFunctionAfterTheExceptionWasCaught) {
    const TReportedError error = DescribeException(Caught(ThrowFromReportTest));
    EXPECT_EQ(error.ClassName, u"std::runtime_error"_s);
    EXPECT_EQ(error.Message, u"broken & \"quoted\""_s);
    EXPECT_FALSE(error.Code);
    ASSERT_FALSE(error.CallStack.isEmpty());
    EXPECT_TRUE(error.CallStack.first().contains(u"ThrowFromReportTest"_s))
        << error.CallStack.first().toStdString();

    const QStringList report = BuildExceptionReport(error);
    EXPECT_EQ(report[0], u"Exception:"_s);
    EXPECT_EQ(report[1], QString(81, u'-'));
    EXPECT_TRUE(report.contains(u"   Class: std::runtime_error"_s));
    EXPECT_FALSE(report.join(u'\n').contains(u"    Code:"_s)); // an error without a code has no code line
    for (const QString& heading :
         {u"Application:"_s, u"Call Stack:"_s, u"System Information:"_s, u"Loaded Modules:"_s,
          u"Running Processes:"_s, u"Environment Variables:"_s})
        EXPECT_FALSE(Section(report, heading).isEmpty()) << heading.toStdString();
    EXPECT_LT(report.indexOf(u"Call Stack:"_s), report.indexOf(u"System Information:"_s));
    EXPECT_TRUE(NamesFrame(report, u"ThrowFromReportTest"_s));
    // The module table has the frame of its widths.
    const qsizetype modules = report.indexOf(u"Loaded Modules:"_s);
    EXPECT_EQ(report[modules + 1], RuleLine({8, 25, 19, 50, 50}, u'-'));
    EXPECT_TRUE(
        report[modules + 2].startsWith(u"|Handle  |Name                     |Version            |"_s));
    EXPECT_EQ(report[modules + 3], RuleLine({8, 25, 19, 50, 50}, u'|'));
}

TEST(ExceptionReport, ShowsTheCodeOfAnOperatingSystemError) {
    const TReportedError error = DescribeException(Caught(ThrowSystemErrorFromReportTest));
    ASSERT_TRUE(error.Code);
    const QStringList report = BuildExceptionReport(error);
    EXPECT_TRUE(report.contains(u"    Code: 0000000d"_s));
    EXPECT_TRUE(NamesFrame(error.CallStack, u"ThrowSystemErrorFromReportTest"_s));
}

// Only an allow-list of harmless variables shows values: a secret under a harmless-looking name
// (a proxy or database address with its password, a DSN, a client's password variable) shows its
// name only, and an address in a shown value or in the message loses its credentials.
TEST(ExceptionReport, ShowsValuesOnlyOfHarmlessVariablesAndNoCredentials) {
    QProcessEnvironment env;
    env.insert(u"HOME"_s, u"/home/ann"_s);
    env.insert(u"LC_TIME"_s, u"de_DE.UTF-8"_s);
    env.insert(u"XDG_CURRENT_DESKTOP"_s, u"KDE"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"XDG_CONFIG_DIRS"_s, u"https://eve:xdgpass@cfg.example/etc"_s);
    const char16_t* const hidden[] = {u"HTTPS_PROXY",  u"https_proxy",  u"DATABASE_URL",  u"SENTRY_DSN",
                                      u"MYSQL_PWD",    u"GITHUB_TOKEN", u"SSH_AUTH_SOCK", u"EDITOR",
                                      u"npm_config_x", u"LANGX"};
    for (const char16_t* name : hidden)
        env.insert(QString::fromUtf16(name), u"s3cr3t-value http://carol:proxypass@proxy.example:3128"_s);
    const QStringList lines = EnvironmentLines(env);
    const QString text = lines.join(u'\n');
    for (const QString& shown :
         {u" HOME=/home/ann"_s, u" LC_TIME=de_DE.UTF-8"_s, u" XDG_CURRENT_DESKTOP=KDE"_s,
          u" QT_QPA_PLATFORM=offscreen"_s, u" XDG_CONFIG_DIRS=https://(hidden)@cfg.example/etc"_s})
        EXPECT_TRUE(lines.contains(shown)) << shown.toStdString() << "\n" << text.toStdString();
    for (const char16_t* name : hidden)
        EXPECT_TRUE(lines.contains(u' ' + QString::fromUtf16(name) + u"=(hidden)"_s))
            << QString::fromUtf16(name).toStdString();
    for (const char16_t* secret : {u"s3cr3t", u"proxypass", u"xdgpass", u"carol", u"eve"})
        EXPECT_FALSE(text.contains(QStringView(secret))) << QString::fromUtf16(secret).toStdString();

    const struct {
        QString Text;
        QString Hidden;
    } urls[] = {
        {u"postgres://bob:pw@db.example/app"_s, u"postgres://(hidden)@db.example/app"_s},
        {u"see https://tok@h.example and ftp://a:b:c@f.example/x?y=z@w"_s,
         u"see https://(hidden)@h.example and ftp://(hidden)@f.example/x?y=z@w"_s},
        {u"https://h.example/path@not-a-user"_s, u"https://h.example/path@not-a-user"_s},
        {u"mail bob@example.org"_s, u"mail bob@example.org"_s},
    };
    for (const auto& url : urls)
        EXPECT_EQ(HideUrlCredentials(url.Text), url.Hidden);

    // The same through the whole report of this process, the message included.
    qputenv("KESTRIX_TEST_DATABASE_URL", "postgres://bob:dbpass-123@db.example/app");
    const QString report =
        BuildExceptionReport(DescribeException(Caught(ThrowUrlFromReportTest))).join(u'\n');
    qunsetenv("KESTRIX_TEST_DATABASE_URL");
    EXPECT_TRUE(report.contains(u" KESTRIX_TEST_DATABASE_URL=(hidden)"_s));
    EXPECT_TRUE(report.contains(u"https://(hidden)@api.example/v1"_s)) << report.toStdString();
    EXPECT_FALSE(report.contains(u"dbpass-123"_s));
    EXPECT_FALSE(report.contains(u"msgpass"_s));
}

TEST(ExceptionReport, MemoryLineChangesUnitAtOneGibibyte) {
    EXPECT_EQ(MemoryText(quint64{512} << 20), u"512.00 MB RAM"_s);
    EXPECT_EQ(MemoryText(quint64{4} << 30), u"4.00 GB RAM"_s);
    EXPECT_EQ(ReportDateTime(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9), Qt::UTC)),
              u"Sun, 01 Mar 2026 07:05:09 GMT"_s);
}

TEST(ExceptionReport, SavedTextIsUtf16LittleEndianWithMark) {
    const QStringList lines{u"Exception:"_s, u"Größe €"_s};
    const QByteArray bytes = ReportFileBytes(lines);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text, u"Exception:\r\nGröße €\r\n"_s);
    EXPECT_EQ(ReportFileName(u"/usr/bin/kestrix"_s), u"kestrix.Error.txt"_s);
    EXPECT_EQ(ReportFileName(u"/opt/Kestrix.bin"_s), u"Kestrix.Error.txt"_s);
}

TEST(ExceptionReport, FormEncodingKeepsReservedSigns) {
    EXPECT_EQ(FormEncode("&+= %"), QByteArray("%26%2B%3D%20%25"));
    EXPECT_EQ(ErrorLogPostBody({u"a=b&c"_s, u"x+y é"_s}),
              QByteArray("ErrorLog=a%3Db%26c%0D%0Ax%2By%20%C3%A9"));
}

TEST(ExceptionReport, PostsTheReportThatTheServerDecodesUnchanged) {
    test::TestHttpsServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    TToolSettings settings;
    settings.ErrorLogHost = server.Host();
    settings.ErrorLogPath = u"/errors/post"_s;
    settings.UpdateCertificates = server.CertificatePath();
    const QStringList lines{u"Exception:"_s, u" Message: a&b+c=d %20 ü"_s, u"end"_s};
    const TPostResult result = PostErrorLog(settings, lines);
    EXPECT_EQ(result.Error, QString());
    EXPECT_EQ(result.Answer, u"Thank you, report 42 received."_s);
    QFile posted(server.Root() + u"/posted.txt"_s);
    ASSERT_TRUE(posted.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(posted.readAll()), lines.join(u"\r\n"_s));
    QFile type(server.Root() + u"/posted-type.txt"_s);
    ASSERT_TRUE(type.open(QIODevice::ReadOnly));
    EXPECT_EQ(type.readAll(), QByteArray("application/x-www-form-urlencoded"));

    settings.ErrorLogPath.clear();
    EXPECT_FALSE(PostErrorLog(settings, lines).Error.isEmpty()); // nothing is sent without a server
}

TEST(ExceptionReport, CliPrintsTheReportOfATestException) {
    QProcess cli;
    cli.start(QString::fromUtf8(KESTRIX_CLI_PATH), {u"report"_s, u"--test"_s});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n');
    EXPECT_EQ(lines.value(0), u"Exception:"_s);
    EXPECT_TRUE(lines.contains(u" Message: Test exception of kestrix-cli report --test."_s));
    EXPECT_TRUE(NamesFrame(lines, u"ThrowReportTestException"_s));
}

// Crashes of a child process: the death test runs the statement in a new process, which writes its
// crash file and dies; this process then reads the file as the next start would.
[[gnu::noinline]] void CrashBySegv() {
    std::raise(SIGSEGV);
}

[[gnu::noinline]] void ThrowForTerminate() {
    throw std::length_error("no room left");
}

[[gnu::noinline]] void TerminateByNoexcept() noexcept {
    ThrowForTerminate();
}

// The child runs the test again from its start, so it learns the parent's crash file path from the
// environment.
void InstallForChild() {
    InstallCrashHandlers(QString::fromLocal8Bit(qgetenv("KESTRIX_TEST_CRASH_FILE")));
}

class CrashFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (qEnvironmentVariableIsEmpty("KESTRIX_TEST_CRASH_FILE")) // kept in the child
            qputenv("KESTRIX_TEST_CRASH_FILE", path.toLocal8Bit());
    }
    void TearDown() override { qunsetenv("KESTRIX_TEST_CRASH_FILE"); }
    test::TempTree tree;
    QString path = CrashFilePath(tree.root());
};

TEST_F(CrashFileTest, SegvLeavesAReportWithTheCrashingFunction) {
    EXPECT_EXIT(
        {
            InstallForChild();
            CrashBySegv();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const auto pending = ReadCrashFile(path);
    ASSERT_TRUE(pending);
    const TReportedError& error = pending->Error;
    EXPECT_TRUE(error.Message.endsWith(u"with this error: Fatal signal SIGSEGV (11)"_s))
        << error.Message.toStdString();
    EXPECT_TRUE(NamesFrame(error.CallStack, u"CrashBySegv"_s)) << error.CallStack.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(path)); // until the report was dealt with
    RemoveCrashFile(path, pending->Seen);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(ReadCrashFile(path));
}

// The report of one crash is open when the program crashes again: the file keeps the new report
// when the first one is dealt with.
TEST_F(CrashFileTest, ACrashWhileTheReportIsOpenLeavesItsReport) {
    EXPECT_EXIT(
        {
            InstallForChild();
            CrashBySegv();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // No assertion before the next death test: its child runs this test from the start.
    const auto first = ReadCrashFile(path);
    EXPECT_EXIT(
        {
            InstallForChild();
            TerminateByNoexcept();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    ASSERT_TRUE(first);
    RemoveCrashFile(path, first->Seen);
    const auto second = ReadCrashFile(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Error.ClassName, u"std::length_error"_s);
    RemoveCrashFile(path, second->Seen);
    EXPECT_FALSE(QFile::exists(path));
}

// A FIFO (with or without a reader) or a second name of another file at the crash file's place is
// never written: the crashing program ends by its signal at once, the other file keeps its bytes.
TEST_F(CrashFileTest, OnlyARegularFileOfItsOwnGetsTheReport) {
    tree.fifo(u"Kestrix.crash"_s);
    EXPECT_EXIT(
        {
            InstallForChild();
            alarm(10); // a handler stuck in open() ends by SIGALRM instead
            CrashBySegv();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(QFile::remove(path));
    const QString other = tree.write(u"other.txt"_s, "keep me");
    EXPECT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_EXIT(
        {
            InstallForChild();
            CrashBySegv();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
}

TEST_F(CrashFileTest, TerminateLeavesTheExceptionAndItsThrower) {
    EXPECT_EXIT(
        {
            InstallForChild();
            TerminateByNoexcept();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const auto pending = ReadCrashFile(path);
    ASSERT_TRUE(pending);
    const auto* error = &pending->Error;
    EXPECT_EQ(error->ClassName, u"std::length_error"_s);
    EXPECT_TRUE(error->Message.endsWith(u"with this error: no room left"_s));
    EXPECT_TRUE(NamesFrame(error->CallStack, u"ThrowForTerminate"_s))
        << error->CallStack.join(u'\n').toStdString();
    const QStringList report = BuildExceptionReport(*error);
    EXPECT_TRUE(report.contains(u"   Class: std::length_error"_s));
}

TEST_F(CrashFileTest, AFileOfAnotherKindIsNotReported) {
    tree.write(u"Kestrix.crash"_s, "Message: forged\n");
    EXPECT_FALSE(ReadCrashFile(path));
    EXPECT_FALSE(QFile::exists(path));
    tree.symlink(tree.path(u"elsewhere"_s), u"Kestrix.crash"_s);
    tree.write(u"elsewhere"_s, "KESTRIX-CRASH 1\nMessage: via a link\n");
    EXPECT_FALSE(ReadCrashFile(path)); // never read through a link
}

} // namespace
} // namespace kestrix
