#include "app/settingsfile.h"
#include "app/verinfo.h"
#include "cli/console.h"
#include "cli/mailcommand.h"
#include "cli/scancommand.h"
#include "cli/scanoptions.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

QString MainHelp() {
    return u"Usage: kestrix-cli COMMAND [options]\n"
           "Finds duplicate files from the command line.\n\n"
           "Commands:\n"
           "  scan [options] FOLDER...   search folders for duplicates (kestrix-cli scan --help)\n"
           "  settings [--settings FILE] print the effective settings, one Section/Key=value a line\n"
           "  mail [options]             search mail folders for duplicate e-mails (kestrix-cli mail "
           "--help)\n\n"
           "Options:\n"
           "  --help       this text\n"
           "  --version    the program's version\n"_s +
           u"\n"_s + kestrix::cli::ScanHelpText();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"-h" || args.first() == u"help") {
        kestrix::cli::Print(MainHelp());
        return args.isEmpty() ? kestrix::cli::ExitUsage : kestrix::cli::ExitOk;
    }
    if (args.first() == u"--version") {
        const auto& info = kestrix::AppVerInfo();
        kestrix::cli::Print(info.GetPreDefKeyString(kestrix::TVerInfoType::viProductName) + u' ' +
                            info.FileVersion());
        return kestrix::cli::ExitOk;
    }
    if (args.first() == u"settings") {
        args.removeFirst();
        const QString path = kestrix::cli::TakeSettingsPath(args);
        if (!args.isEmpty()) {
            kestrix::cli::PrintError(
                u"Unexpected argument \"%1\". See kestrix-cli --help."_s.arg(args.first()));
            return kestrix::cli::ExitUsage;
        }
        for (const QString& line : kestrix::EffectiveSettingsLines(kestrix::LoadSettingsFile(path)))
            kestrix::cli::Print(line);
        return kestrix::cli::ExitOk;
    }
    if (args.first() == u"mail")
        return kestrix::cli::RunMailCommand(args.mid(1));
    if (args.first() == u"scan")
        return kestrix::cli::RunScanCommand(args.mid(1));
    kestrix::cli::PrintError(u"Unknown command \"%1\". See kestrix-cli --help."_s.arg(args.first()));
    return kestrix::cli::ExitUsage;
}
