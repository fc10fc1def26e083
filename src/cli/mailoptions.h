#pragma once

#include "cli/groupoutput.h"
#include "cli/options.h"
#include "core/email/imapstore.h"
#include "core/email/maildirstore.h"
#include "core/email/olrecords.h"

#include <optional>
#include <QStringList>
#include <vector>

namespace kestrix::cli {

struct TMailCommand {
    std::vector<email::TMaildirRoot> Roots;
    std::vector<email::TImapAccount> Accounts;
    QStringList Folders;
    QStringList ExcludeFolders;
    email::TOlScanOptions Options = 0;
    TOutputFormat Format = TOutputFormat::Text;
    bool KeepNewest = false;
    QString Action; // "", "trash" or "move"
    QString MoveTarget;
    bool Apply = false;
    bool Undo = false; // put the last e-mail action back instead of scanning
};

// The options of "mail" and its --help.
TCommandSyntax MailSyntax();

// Parses the arguments after "mail"; the option byte comes from the settings unless given. On
// failure prints the message and sets exitCode.
std::optional<TMailCommand> ParseMailCommand(const QStringList& arguments, int& exitCode);

} // namespace kestrix::cli
