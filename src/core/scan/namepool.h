#pragma once

#include <QString>
#include <QStringView>

namespace kestrix {

// Gives the names of a walk's records out of shared heap blocks: each name is a QString whose
// data lies in a block of many names and keeps that block alive, so a million short names cost
// their characters and one null each rather than a million allocations of 32 bytes or more.
// They behave as any shared QString: a name changed later is copied out first, and a block goes
// once the last name in it does.
class TNamePool {
public:
    static constexpr qsizetype BlockChars = 8192;

    QString Make(QStringView text);

private:
    QString FBlock; // being filled; the names given out share its data
    qsizetype FUsed = 0;
};

} // namespace kestrix
