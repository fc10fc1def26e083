/*
 * Runs a private IMAP server for tests out of a temporary directory. The constructor calls Start.
 * Start finds the server and openssl programs, makes a self-signed certificate and reads its
 * SHA-256 fingerprint, picks a loopback port, writes a password file and a configuration, launches
 * the server, then polls until the port accepts connections. Any failure leaves the reason in
 * FFailure and FRunning false. WriteMessage places files straight into the user's Maildir, Stop
 * ends the server's whole process group, and the log is read back to count refused logins.
 */
#include "core/email/dovecotserver.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {

namespace {

// Binding port 0 lets the system choose a free loopback port, which getsockname then reads back
// before the socket closes. Returns 0 if binding or reading fails.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Waits up to 30 seconds; ok only for a normal exit with code 0. Output and error text are
// returned together, so a failure message can quote either.
QString Run(const QString& program, const QStringList& args, bool* ok) {
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

bool IsRoot() {
    return ::geteuid() == 0;
}

} // namespace

// FRunning records Start's result, so Stop does nothing for a server that never started.
TDovecotServer::TDovecotServer(QString extraConfig) : FExtraConfig(std::move(extraConfig)) {
    FRunning = Start();
}

TDovecotServer::~TDovecotServer() {
    Stop();
}

// Lies under home/tester, which the userdb's home=%1/home/%u gives the user tester.
QString TDovecotServer::Maildir() const {
    return FDir.path() + u"/home/tester/Maildir"_s;
}

bool TDovecotServer::Start() {
    // The server program is searched for in /usr/sbin and /usr/bin rather than on PATH.
    const QString dovecot = QStandardPaths::findExecutable(u"dovecot"_s, {u"/usr/sbin"_s, u"/usr/bin"_s});
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (dovecot.isEmpty() || openssl.isEmpty()) {
        FFailure = u"dovecot or openssl is not installed (scripts/setup.sh installs them)"_s;
        return false;
    }
    const QString d = FDir.path();
    bool ok = false;
    const QString out =
        Run(openssl,
            {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
             u"/CN=127.0.0.1"_s, u"-keyout"_s, d + u"/key.pem"_s, u"-out"_s, d + u"/cert.pem"_s},
            &ok);
    if (!ok) {
        FFailure = u"openssl could not make a certificate: "_s + out;
        return false;
    }
    const QString fp =
        Run(openssl, {u"x509"_s, u"-noout"_s, u"-fingerprint"_s, u"-sha256"_s, u"-in"_s, d + u"/cert.pem"_s},
            &ok);
    // openssl prints a label, '=' and the fingerprint; everything after the first '=' is kept.
    FFingerprint = fp.section(u'=', 1).trimmed();
    FPort = FreePort();
    // A Maildir needs its cur, new and tmp folders before the server can use it.
    QDir().mkpath(Maildir() + u"/cur"_s);
    QDir().mkpath(Maildir() + u"/new"_s);
    QDir().mkpath(Maildir() + u"/tmp"_s);
    QFile passwd(d + u"/passwd"_s);
    // Each line is user:{scheme}password. The extra users are written base64-encoded, so CR, LF
    // and non-UTF-8 bytes survive the line format.
    QByteArray users = "tester:{PLAIN}s3cret-test\n";
    for (const auto& [name, password] : AwkwardLogins())
        users += name.toUtf8() + ":{PLAIN.B64}" + password.toBase64() + "\n";
    if (!passwd.open(QIODevice::WriteOnly) || passwd.write(users) != users.size())
        return false;
    passwd.close();
    const QString user = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    // As root, mail is handled as nobody:nogroup. Otherwise the server's internal and login users
    // are the current user, since it cannot switch to any other.
    QString owners = IsRoot() ? u"mail_uid = nobody\nmail_gid = nogroup\nfirst_valid_uid = 1\n"_s
                              : u"default_internal_user = %1\ndefault_login_user = %1\n"_s.arg(user);
    QFile conf(d + u"/dovecot.conf"_s);
    // %1 is the directory, %2 the port, %3 the owner lines. %u is no argument marker, so arg
    // leaves it for the server to fill with the user name. FExtraConfig is appended after the
    // substitutions, so its % signs stay as written.
    const QString text =
        u"base_dir = %1/run\nstate_dir = %1/state\nlog_path = %1/dovecot.log\n"
        "protocols = imap\nlisten = 127.0.0.1\nssl = required\nssl_cert = <%1/cert.pem\n"
        "ssl_key = <%1/key.pem\nauth_mechanisms = plain login\nauth_verbose = yes\n"
        "mail_location = maildir:~/Maildir\n%3"
        "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/passwd\n}\n"
        "userdb {\n  driver = static\n  args = home=%1/home/%u\n}\n"
        "service imap-login {\n  chroot =\n  inet_listener imap {\n    address = 127.0.0.1\n"
        "    port = %2\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
        "service anvil {\n  chroot =\n}\n"
        "namespace inbox {\n  inbox = yes\n  separator = /\n"
        "  mailbox Trash {\n    special_use = \\Trash\n    auto = create\n  }\n}\n"_s.arg(d)
            .arg(FPort)
            .arg(owners) +
        FExtraConfig;
    QDir().mkpath(d + u"/run"_s);
    QDir().mkpath(d + u"/state"_s);
    if (!conf.open(QIODevice::WriteOnly) || conf.write(text.toUtf8()) <= 0)
        return false;
    conf.close();
    if (IsRoot()) {
        // As root, the mail folders go to the mail user, and the directory is opened so that user
        // can get in.
        Run(u"chown"_s, {u"-R"_s, u"nobody:nogroup"_s, d + u"/home"_s}, &ok);
        Run(u"chmod"_s, {u"755"_s, d}, &ok);
    }
    // Run waits for this launching command to exit with 0; the server itself keeps running.
    const QString started = Run(dovecot, {u"-c"_s, d + u"/dovecot.conf"_s}, &ok);
    if (!ok) {
        FFailure = u"dovecot did not start: "_s + started;
        return false;
    }
    // Up to 100 tries 50 ms apart, about five seconds, then one last check decides.
    for (int i = 0; i < 100 && !Accepts(FPort); ++i)
        QThread::msleep(50);
    if (!Accepts(FPort)) {
        FFailure = u"dovecot does not listen on port %1"_s.arg(FPort);
        return false;
    }
    return true;
}

void TDovecotServer::WriteMessage(const QString& folderAndSub, const QString& name,
                                  const QByteArray& content) {
    // folderAndSub is relative to the Maildir, e.g. "new" for INBOX. A write failure throws, so
    // the calling test stops at once.
    const QString dir = Maildir() + u'/' + folderAndSub;
    QDir().mkpath(dir);
    QFile f(dir + u'/' + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw std::runtime_error("cannot write a message");
    f.close();
    if (IsRoot()) {
        bool ok = false;
        Run(u"chown"_s, {u"-R"_s, u"nobody:nogroup"_s, Maildir()}, &ok);
    }
}

void TDovecotServer::Stop() {
    // Also called by the destructor, so a second call, or one after a failed start, must do
    // nothing.
    if (!FRunning)
        return;
    FRunning = false;
    QFile pid(FDir.path() + u"/run/master.pid"_s);
    if (pid.open(QIODevice::ReadOnly)) {
        // master.pid sits in base_dir, which the configuration puts at run/ in the directory.
        const pid_t master = pid_t(pid.readAll().trimmed().toInt());
        // The master runs in a session of its own; its group holds every process it started, and
        // the sessions of connected clients can outlive the master by a moment.
        if (master > 0 && ::getpgid(master) == master) {
            ::kill(-master, SIGTERM);
            // Signal 0 only probes whether any process of the group is left. After up to 200 × 50
            // ms, about ten seconds, SIGKILL ends whatever remains.
            for (int i = 0; i < 200 && ::kill(-master, 0) == 0; ++i)
                QThread::msleep(50);
            ::kill(-master, SIGKILL);
        }
    }
}

// Returns -1 when the log cannot be opened, so that case is not mistaken for zero refusals;
// otherwise counts the fixed log message.
int TDovecotServer::LoginsWithControlCharacters() const {
    QFile log(FDir.path() + u"/dovecot.log"_s);
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    return int(log.readAll().count("Attempted login with password having illegal chars"));
}

} // namespace kestrix::test
