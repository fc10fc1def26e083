#pragma once

#include "core/platform/folderpaths.h"
// What the steps of an item share: the outcomes of a failure with their reasons, and names.

#include "core/actions/actionitem.h"

#include <QByteArray>
#include <QString>

namespace kestrix::actions::steps {

constexpr int MaxCollisionNames = 100000;

QString SystemText(int error);
QString ChangedText();
QString NoKeptCopyText();
TItemOutcome Fail(int error, const QString& reason);
// The file was gone before the action touched it.
TItemOutcome Missing();
// A name free in `dir`: `wanted` itself, or "wanted (n).ext" when collisions are renamed. 0, EEXIST
// when none is free, or the errno of the look-up (ENAMETOOLONG: longer than the file system takes).
int FreeName(int dir, const QByteArray& wanted, bool renameOnCollision, QByteArray& chosen);

} // namespace kestrix::actions::steps
