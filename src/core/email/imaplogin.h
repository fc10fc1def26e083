#pragma once

#include "core/email/imapstore.h"

#include <libetpan/libetpan.h>

namespace kestrix::email {

// Logs in with the account's user and password, their bytes as given. A password that a quoted
// string cannot carry (a CR or LF, bytes that are not UTF-8) goes as AUTHENTICATE PLAIN with an
// initial response, which carries any bytes but NUL. Throws TMailStoreError when the server
// refuses, or cannot take such a password.
void LogIn(mailimap* session, const TImapAccount& account);

} // namespace kestrix::email
