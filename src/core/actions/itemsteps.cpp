/*
 * Builds the failure outcomes that item steps return, with reasons drawn from errno or fixed
 * texts, and searches a folder for a name free to take.
 */
#include "core/actions/itemsteps.h"

#include "core/platform/filenames.h"
#include "core/platform/safefs.h"

#include <cerrno>
#include <cstring>

namespace kestrix::actions::steps {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString ChangedText() {
    return QStringLiteral("changed since the search");
}

QString NoKeptCopyText() {
    return QStringLiteral("no unchanged copy left in its group");
}

TItemOutcome Fail(int error, const QString& reason) {
    TItemOutcome outcome;
    outcome.Error = error;
    outcome.Reason = reason;
    return outcome;
}

// Same ENOENT failure as Fail gives, plus the Missing flag that tells callers the file was already
// gone.
TItemOutcome Missing() {
    TItemOutcome outcome = Fail(ENOENT, SystemText(ENOENT));
    outcome.Missing = true;
    return outcome;
}

// The first try is `wanted` itself. Any answer but EEXIST ends the search at once. If `wanted` is
// taken and n=2 is free, this returns 0 with `chosen` set to CollisionName(wanted, 2).
int FreeName(int dir, const QByteArray& wanted, bool renameOnCollision, QByteArray& chosen) {
    for (int n = 1; n <= MaxCollisionNames; ++n) {
        chosen = n == 1 ? wanted : platform::CollisionName(wanted, n);
        const int state = platform::NameState(dir, chosen);
        if (state != EEXIST)
            return state;
        if (!renameOnCollision)
            return EEXIST;
    }
    return EEXIST;
}

} // namespace kestrix::actions::steps
