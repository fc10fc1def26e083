/*
 * Builds the text report of an exception and the forms in which it is saved or sent.
 * DescribeException captures the error's class, message, code, time and the call stack of the last
 * throw. BuildExceptionReport lays these out together with the application, system, module,
 * process and environment sections, and hides credentials in URLs. ReportFileBytes turns the lines
 * into file bytes, and ErrorLogPostBody turns them into a POST body.
 */
#include "core/tools/exceptionreport.h"

#include "core/tools/reportsystem.h"

#include <cxxabi.h>
#include <memory>
#include <QLocale>
#include <QProcessEnvironment>
#include <system_error>
#include <typeinfo>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

QString Demangle(const char* name) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, which is freed here with std::free. On any
    // failure status the raw mangled name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : name);
}

// RuleLine gives the fill character followed by width dashes for each width, so this rule is 81
// dashes.
const QString PlainRule = RuleLine({80}, u'-');

} // namespace

TReportedError DescribeException(const std::exception_ptr& error) {
    TReportedError reported;
    reported.Time = QDateTime::currentDateTimeUtc();
    // The stack is taken even for a null error, which then returns with only the time and the
    // stack set.
    reported.CallStack = SymbolizeFrames(LastThrowStack());
    if (!error)
        return reported;
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        reported.ClassName = Demangle(typeid(e).name());
        reported.Message = QString::fromUtf8(e.what());
        reported.Code = e.code().value();
    } catch (const std::exception& e) {
        reported.ClassName = Demangle(typeid(e).name());
        reported.Message = QString::fromUtf8(e.what());
    } catch (...) {
        // For a thrown value that is not an exception, only its type is known, taken from the
        // exception being handled.
        const std::type_info* type = abi::__cxa_current_exception_type();
        reported.Message =
            u"Exception of type %1 raised."_s.arg(type ? Demangle(type->name()) : u"unknown"_s);
    }
    return reported;
}

QString RuleLine(const std::vector<int>& widths, QChar c) {
    QString line;
    for (int width : widths)
        line += c + QString(width, u'-');
    return line;
}

QString ReportDateTime(const QDateTime& utc) {
    return QLocale::c().toString(utc.toUTC(), u"ddd, dd MMM yyyy HH:mm:ss"_s) + u" GMT"_s;
}

QStringList BuildExceptionReport(const TReportedError& error) {
    QStringList lines;
    lines << u"Exception:"_s << PlainRule;
    if (!error.ClassName.isEmpty())
        lines << u"   Class: "_s + error.ClassName;
    lines << u" Message: "_s + error.Message;
    // The code is shown as 8 hex digits of its 32-bit value, so -1 becomes ffffffff.
    if (error.Code)
        lines << u"    Code: "_s + u"%1"_s.arg(static_cast<quint32>(*error.Code), 8, 16, QChar(u'0'));
    if (!error.ThreadDescription.isEmpty())
        lines << u"  Thread: "_s + error.ThreadDescription;
    quint64 address = error.Address;
    if (address == 0 && !error.CallStack.isEmpty()) {
        const QString& first = error.CallStack.first();
        // When no address is given, the hex text between the leading "[" and the "]" of the first
        // frame is used, so "[7f3a10] f" gives 0x7f3a10.
        address = first.mid(1, first.indexOf(u']') - 1).toULongLong(nullptr, 16);
    }
    lines << u" Address: "_s + u"%1"_s.arg(address, 8, 16, QChar(u'0'));
    lines << u"    Date: "_s +
                 ReportDateTime(error.Time.isValid() ? error.Time : QDateTime::currentDateTimeUtc());
    lines << PlainRule;

    lines << QString() << u"Application:"_s << PlainRule << ApplicationLines() << PlainRule;
    lines << QString() << u"Call Stack:"_s << PlainRule << error.CallStack << PlainRule;
    lines << QString() << u"System Information:"_s << PlainRule << SystemInformationLines() << PlainRule;
    lines << QString() << u"Loaded Modules:"_s << LoadedModuleLines();
    lines << QString() << u"Running Processes:"_s << RunningProcessLines();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.isEmpty())
        lines << QString() << u"Environment Variables:"_s << PlainRule << EnvironmentLines(environment)
              << PlainRule;
    // A message, a path or a variable may carry an address with its password.
    for (QString& line : lines)
        line = HideUrlCredentials(line);
    return lines;
}

QByteArray ReportFileBytes(const QStringList& lines) {
    const QString text = lines.join(u"\r\n"_s) + u"\r\n"_s;
    // The file is UTF-16LE with a byte order mark and CRLF line ends, so "A" is written as 41 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

QString ReportFileName(const QString& programPath) {
    QString name = programPath.mid(programPath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 does not start an extension. "/bin/app.bin" gives "app.Error.txt", and
    // ".app" gives ".app.Error.txt".
    if (dot > 0)
        name.truncate(dot);
    return name + u".Error.txt"_s;
}

QByteArray FormEncode(const QByteArray& bytes) {
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Unreserved characters pass unchanged, and every other byte becomes %XX in upper case, so
        // a space becomes "%20", not "+".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.append(static_cast<char>(c));
        } else {
            out.append('%');
            out.append(HexDigits[c >> 4]);
            out.append(HexDigits[c & 0xF]);
        }
    }
    return out;
}

QByteArray ErrorLogPostBody(const QStringList& lines) {
    return QByteArrayLiteral("ErrorLog=") + FormEncode(lines.join(u"\r\n"_s).toUtf8());
}

QDateTime ProgramStartTime() {
    // The time is fixed at the first call of this function and returned unchanged after that.
    static const QDateTime started = QDateTime::currentDateTimeUtc();
    return started;
}

} // namespace kestrix
