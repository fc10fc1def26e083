#pragma once

#include "core/email/mailstore.h"

#include <map>
#include <vector>

namespace kestrix::test {

// A mail store held in memory, for running the scanner's logic on exact cases. Folders and items
// are shared between the store objects that one TMemoryMail hands out, as a server's would be.
struct TMemoryMessage {
    QString EntryID;
    bool IsMail = true;
    QString From, To, Subject, Body;
    double Received = 0.0;
    int Size = 0;
};

struct TMemoryFolderData {
    QString Name;
    QString EntryID;
    QString StoreID;
    TMemoryFolderData* Parent = nullptr;
    std::vector<std::unique_ptr<TMemoryFolderData>> Children;
    std::vector<TMemoryMessage> Items;
};

class TMemoryMail {
public:
    // A top folder (one per store); returns it.
    TMemoryFolderData* AddStore(const QString& name);
    TMemoryFolderData* AddFolder(TMemoryFolderData* parent, const QString& name);
    // A message; an EntryID is made when it has none. Returns the EntryID.
    QString AddMail(TMemoryFolderData* folder, TMemoryMessage message);
    std::unique_ptr<email::TMailStore> Open();
    email::TMailStoreFactory Factory() {
        return [this] {
            return Open();
        };
    }
    // Where the default store keeps deleted items (nullptr: the store has none).
    TMemoryFolderData* DeletedItems = nullptr;
    // Called before every item read (tests stop or break the scan from here).
    std::function<void()> OnRead;

    TMemoryFolderData* FindFolder(const QString& entryID);
    std::vector<std::unique_ptr<TMemoryFolderData>> Stores;

private:
    int FNextID = 1;
};

} // namespace kestrix::test
