#pragma once

#include "cli/output.h"

#include <QStringList>

namespace kestrix::cli {

// kestrix-cli mail: duplicate e-mails of Maildir folders (and IMAP accounts).
int RunMailCommand(const QStringList& arguments, TOutput& out);
QString MailHelpText();

} // namespace kestrix::cli
