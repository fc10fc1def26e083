#include "core/tools/reportsystem.h"

#include "core/base/verinfo.h"
#include "core/tools/exceptionreport.h"

#include <algorithm>
#include <grp.h>
#include <ifaddrs.h>
#include <link.h>
#include <net/if.h>
#include <netdb.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MaxProcFileSize = 256 * 1024;
constexpr int MaxProcesses = 4000;
const QString Indent(17, u' ');

QByteArray ReadSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(MaxProcFileSize);
}

// "Name:   value" lines of /proc files such as meminfo and status.
std::optional<quint64> ProcValue(const QByteArray& text, const QByteArray& name, quint64 unit) {
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(name) || line.size() <= name.size() || line[name.size()] != ':')
            continue;
        const QByteArray rest = line.mid(name.size() + 1).trimmed();
        const qsizetype blank = rest.indexOf(' ');
        bool ok = false;
        const quint64 value = rest.left(blank < 0 ? rest.size() : blank).toULongLong(&ok);
        if (ok)
            return value * unit;
    }
    return std::nullopt;
}

QString CpuInfoValue(const QByteArray& cpuinfo, const QByteArray& key) {
    for (const QByteArray& line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == key)
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return {};
}

QString OsReleaseName() {
    const QByteArray text = ReadSmallFile(u"/etc/os-release"_s);
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith("PRETTY_NAME=")) {
            QByteArray value = line.mid(12).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return QString::fromUtf8(value);
        }
    return u"Linux"_s;
}

QString Bytes(quint64 value) {
    return u"%1 B"_s.arg(value, 20);
}

bool UserIsAdministrator() {
    if (getuid() == 0)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (const group* g = getgrgid(groups[static_cast<std::size_t>(i)]))
            for (const char* admin : {"sudo", "wheel", "admin"})
                if (qstrcmp(g->gr_name, admin) == 0)
                    return true;
    return false;
}

// The frame of the module and process tables: a rule, the heading, a "|" rule, rows, a rule.
QStringList Table(const std::vector<int>& widths, const QStringList& headings, const QStringList& rows) {
    QString heading;
    for (std::size_t i = 0; i < widths.size(); ++i)
        heading += u'|' + headings[static_cast<qsizetype>(i)].leftJustified(widths[i], u' ');
    return QStringList{RuleLine(widths, u'-'), heading, RuleLine(widths, u'|')} + rows +
           QStringList{RuleLine(widths, u'-')};
}

// The version a shared object's name carries, such as 6.4.2 of libQt6Core.so.6.4.2.
QString SonameVersion(const QString& path) {
    const QString name = QFileInfo(QFileInfo(path).canonicalFilePath()).fileName();
    const qsizetype at = name.indexOf(u".so."_s);
    return at < 0 ? QString() : name.mid(at + 4);
}

} // namespace

QString MemoryText(quint64 bytes) {
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    if (bytes < quint64{1} << 30)
        return QString::number(mib, 'f', 2) + u" MB RAM"_s;
    return QString::number(mib / 1024.0, 'f', 2) + u" GB RAM"_s;
}

QStringList ApplicationLines() {
    const QString program = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    QStringList lines;
    lines << u"    Name: "_s + QFileInfo(program).fileName();
    try {
        lines << u" Version: "_s + AppVerInfo().FileVersion();
    } catch (const std::exception&) {
        // A program without version information leaves the line out.
    }
    lines << u"    Path: "_s + QFileInfo(program).absolutePath() + u'/';
    lines << u" Started: "_s + ReportDateTime(ProgramStartTime());
    lines << (UserIsAdministrator() ? u"   Admin: Yes"_s : u"   Admin: No"_s);
    if (geteuid() == 0 || geteuid() != getuid())
        lines << u"          Elevated"_s;
    return lines;
}

QStringList SystemInformationLines() {
    QStringList lines;
    lines << u"         System: "_s + OsReleaseName();
    utsname uts{};
    if (uname(&uts) == 0) {
        for (const char* detail : {uts.sysname, uts.release, uts.version, uts.machine})
            if (*detail)
                lines << Indent + QString::fromUtf8(detail);
        const QStringList release = QString::fromUtf8(uts.release).split(u'.');
        if (release.size() >= 2)
            lines << Indent + u"%1.%2"_s.arg(release[0].toInt()).arg(release[1].toInt());
        lines << u"       Computer: "_s + QString::fromUtf8(uts.nodename);
    }
    const QByteArray cpuinfo = ReadSmallFile(u"/proc/cpuinfo"_s);
    const QByteArray meminfo = ReadSmallFile(u"/proc/meminfo"_s);
    QString cpu = CpuInfoValue(cpuinfo, "model name");
    if (!cpu.isEmpty())
        lines << Indent + cpu;
    const double mhz = CpuInfoValue(cpuinfo, "cpu MHz").toDouble();
    if (const auto total = ProcValue(meminfo, "MemTotal", 1024))
        lines << Indent + QString::number(mhz / 1000.0, 'f', 2) + u" GHz, "_s + MemoryText(*total);

    QStringList addresses;
    QStringList macs;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK))
                continue;
            const int family = a->ifa_addr->sa_family;
            if (family != AF_INET && family != AF_INET6)
                continue;
            char host[NI_MAXHOST] = {};
            const socklen_t size = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
            if (getnameinfo(a->ifa_addr, size, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
                addresses << QString::fromLatin1(host);
        }
        freeifaddrs(list);
    }
    for (const QFileInfo& adapter :
         QDir(u"/sys/class/net"_s).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString mac = QString::fromLatin1(ReadSmallFile(adapter.filePath() + u"/address"_s)).trimmed();
        if (!mac.isEmpty() && mac != u"00:00:00:00:00:00")
            macs << mac;
    }
    lines << QString();
    for (qsizetype i = 0; i < addresses.size(); ++i)
        lines << (i == 0 ? u"     IP Address: "_s : Indent) + addresses[i];
    for (qsizetype i = 0; i < macs.size(); ++i)
        lines << (i == 0 ? u"    MAC Address: "_s : Indent) + macs[i];

    const auto total = ProcValue(meminfo, "MemTotal", 1024);
    const auto available = ProcValue(meminfo, "MemAvailable", 1024);
    if (total && available) {
        lines << QString() << u"  Global Memory  "_s + u"%1 %2"_s.arg(u"Total"_s, 22).arg(u"Available"_s, 22);
        lines << u"       Physical: "_s + Bytes(*total) + u' ' + Bytes(*available);
        const auto swapTotal = ProcValue(meminfo, "SwapTotal", 1024);
        const auto swapFree = ProcValue(meminfo, "SwapFree", 1024);
        if (swapTotal && swapFree)
            lines << u"      Page File: "_s + Bytes(*swapTotal) + u' ' + Bytes(*swapFree);
        const auto commitLimit = ProcValue(meminfo, "CommitLimit", 1024);
        const auto committed = ProcValue(meminfo, "Committed_AS", 1024);
        if (commitLimit && committed)
            lines << u"        Virtual: "_s + Bytes(*commitLimit) + u' ' +
                         Bytes(*commitLimit > *committed ? *commitLimit - *committed : 0);
        if (*total > 0)
            lines << u"           Load: "_s + QString::number(100 - (*available * 100) / *total) + u'%';
    }
    const QByteArray status = ReadSmallFile(u"/proc/self/status"_s);
    const auto rss = ProcValue(status, "VmRSS", 1024);
    const auto rssPeak = ProcValue(status, "VmHWM", 1024);
    if (rss && rssPeak) {
        lines << QString() << u" Process Memory  "_s + u"%1 %2"_s.arg(u"Usage"_s, 22).arg(u"Peak"_s, 22);
        lines << u"    Working Set: "_s + Bytes(*rss) + u' ' + Bytes(*rssPeak);
        const auto size = ProcValue(status, "VmSize", 1024);
        const auto sizePeak = ProcValue(status, "VmPeak", 1024);
        if (size && sizePeak)
            lines << u"        Virtual: "_s + Bytes(*size) + u' ' + Bytes(*sizePeak);
        if (const auto swap = ProcValue(status, "VmSwap", 1024))
            lines << u"      Page File: "_s + Bytes(*swap) + u' ' + Bytes(*swap);
        rusage usage{};
        if (getrusage(RUSAGE_SELF, &usage) == 0)
            lines << u"     Page Fault: "_s + QString::number(usage.ru_majflt + usage.ru_minflt);
    }
    return lines;
}

QStringList LoadedModuleLines() {
    struct Module {
        quint64 Handle;
        QString Path;
    };
    std::vector<Module> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const QString path = info->dlpi_name && *info->dlpi_name
                                     ? QString::fromLocal8Bit(info->dlpi_name)
                                     : QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
            if (path.startsWith(u'/'))
                static_cast<std::vector<Module>*>(data)->push_back({info->dlpi_addr, path});
            return 0;
        },
        &modules);
    QStringList rows;
    for (const Module& m : modules) {
        const QFileInfo file(m.Path);
        rows << u"|%1|%2|%3|%4|%5"_s.arg(m.Handle, 8, 16, QChar(u'0'))
                    .arg(file.fileName(), -25)
                    .arg(SonameVersion(m.Path), -19)
                    .arg(QString(), -50)
                    .arg(file.absolutePath() + u'/');
    }
    return Table({8, 25, 19, 50, 50}, {u"Handle"_s, u"Name"_s, u"Version"_s, u"Description"_s, u"Path"_s},
                 rows);
}

QStringList RunningProcessLines() {
    QStringList rows;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric || rows.size() >= MaxProcesses)
            continue;
        const QString name = QString::fromUtf8(ReadSmallFile(u"/proc/"_s + entry + u"/comm"_s)).trimmed();
        if (name.isEmpty())
            continue; // ended meanwhile
        // Only the program's path is shown, never its command line: arguments may hold secrets.
        const QString exe = QFileInfo(u"/proc/"_s + entry + u"/exe"_s).symLinkTarget();
        rows << u"|%1|%2|%3|%4|%5"_s.arg(pid, 4)
                    .arg(name, -29)
                    .arg(QString(), -19)
                    .arg(QString(), -50)
                    .arg(exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath() + u'/', -50);
    }
    return Table({4, 29, 19, 50, 50}, {u"ID"_s, u"Name"_s, u"Version"_s, u"Description"_s, u"Path"_s}, rows);
}

bool IsHarmlessVariable(const QString& name) {
    // Locale, desktop, display and toolkit settings: what a report needs to tell one machine's
    // look and language from another's. Everything else may hold a secret under any name.
    static const char16_t* const Names[] = {u"LANG",
                                            u"LANGUAGE",
                                            u"TZ",
                                            u"HOME",
                                            u"USER",
                                            u"LOGNAME",
                                            u"SHELL",
                                            u"TERM",
                                            u"PWD",
                                            u"PATH",
                                            u"TMPDIR",
                                            u"DISPLAY",
                                            u"WAYLAND_DISPLAY",
                                            u"DESKTOP_SESSION",
                                            u"GDK_BACKEND",
                                            u"GTK_THEME",
                                            u"KDE_FULL_SESSION",
                                            u"KDE_SESSION_VERSION",
                                            u"LD_LIBRARY_PATH",
                                            u"LD_PRELOAD"};
    static const char16_t* const Prefixes[] = {u"LC_", u"XDG_", u"QT_"};
    return std::any_of(std::begin(Names), std::end(Names),
                       [&name](const char16_t* allowed) { return name == QStringView(allowed); }) ||
           std::any_of(std::begin(Prefixes), std::end(Prefixes),
                       [&name](const char16_t* prefix) { return name.startsWith(QStringView(prefix)); });
}

QString HideUrlCredentials(const QString& text) {
    // "scheme://user:password@host" and "scheme://token@host": everything between "//" and the
    // last "@" before the host's end goes.
    static const QRegularExpression Credentials(u"([A-Za-z][A-Za-z0-9+.-]*://)[^/?#\\s]*@"_s);
    QString result = text;
    result.replace(Credentials, u"\\1(hidden)@"_s);
    return result;
}

QStringList EnvironmentLines(const QProcessEnvironment& environment) {
    QStringList names = environment.keys();
    std::sort(names.begin(), names.end());
    QStringList lines;
    for (const QString& name : names)
        lines << u' ' + name + u'=' +
                     (IsHarmlessVariable(name) ? HideUrlCredentials(environment.value(name)) : u"(hidden)"_s);
    return lines;
}

} // namespace kestrix
