#pragma once

// Undo of one item, settled from its events and what is on disk (see undo.h).

#include "core/actions/undoplaces.h"

#include <QString>

namespace kestrix::actions::undo {

class TItemUndo {
public:
    TItemUndo(TActionJournal& journal, const QString& action, int item, const TItemState& s)
        : FJournal(journal), FAction(action), FItem(item), S(s) {}

    QString Run();

private:
    QString UndoTrash();
    QString UndoMove();
    QString UndoUnidentified();
    // A hard link (itemundolink.cpp): the name gets an independent copy of the data again.
    QString UndoLink();
    QString NewCopyUnder(const TPlace& name, const struct stat& linked);
    QString MoveBack(const QByteArray& from, std::uint64_t dev, std::uint64_t ino, const QByteArray& to);
    int CopyBack(const TPlace& from, const struct stat& st, const TPlace& to, const QByteArray& toPath);
    void RemoveCopies();
    void RemoveUndoTemps();
    bool SourceComplete() const;

    TActionJournal& FJournal;
    QString FAction;
    int FItem;
    const TItemState& S;
};

} // namespace kestrix::actions::undo
