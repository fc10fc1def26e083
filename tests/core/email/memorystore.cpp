/*
 * Implements the mail store interfaces over the folder tree that TMemoryMail holds. Store, folder
 * and item objects are thin views: each keeps a reference to the TMemoryMail and a raw pointer
 * into its folder data, so every object one TMemoryMail hands out sees the same messages. An item
 * finds its message again by EntryID on each access, so a change made through another view or
 * directly by a test shows at once. Folder and item lists are walked from the last entry backward,
 * with GetLast followed by GetPrevious.
 */
#include "core/email/memorystore.h"

using namespace Qt::StringLiterals;

namespace kestrix::test {

using namespace email;

namespace {

class TMemoryItem;
class TMemoryFolder;

// Declared ahead because TMemoryFolders builds folder views before TMemoryFolder is complete.
TMailFolderPtr Wrap(TMemoryMail& mail, TMemoryFolderData* data);

// Holds only the message's EntryID and the folder it was last seen in; each getter reads the
// message afresh through Msg.
class TMemoryItem : public TMailItem {
public:
    TMemoryItem(TMemoryMail& mail, TMemoryFolderData* folder, QString id)
        : FMail(mail), FFolder(folder), FID(std::move(id)) {}
    bool IsMail() override { return Msg().IsMail; }
    QString EntryID() override { return FID; }
    QString SenderName() override { return Msg().From; }
    QString To() override { return Msg().To; }
    QString Subject() override { return Msg().Subject; }
    // OnRead fires only here, so a test hook runs once for each received-time read.
    double ReceivedTime() override {
        if (FMail.OnRead)
            FMail.OnRead();
        return Msg().Received;
    }
    QString Body() override { return Msg().Body; }
    int Size() override { return Msg().Size; }
    QByteArray Source() override { return Msg().Body.toUtf8(); }
    // Without a DeletedItems folder, Delete throws instead of erasing, so a deleted message always
    // lands where a test can find it.
    void Delete() override {
        if (!FMail.DeletedItems)
            throw TMailStoreError(QStringLiteral("no deleted items folder"));
        MoveTo(FMail.DeletedItems);
    }
    // The destination is resolved by its EntryID within this TMemoryMail, so a folder view from
    // any store object it opened works.
    void Move(TMailFolder& destination) override { MoveTo(FMail.FindFolder(destination.EntryID())); }

private:
    // Linear search of the current folder; a message a test erased directly makes every getter
    // throw "message gone".
    TMemoryMessage& Msg() {
        for (auto& m : FFolder->Items)
            if (m.EntryID == FID)
                return m;
        throw TMailStoreError(QStringLiteral("message gone"));
    }
    // The copy is taken first because erasing from the vector would invalidate the reference Msg
    // returned; FFolder then follows the message so later reads find it.
    void MoveTo(TMemoryFolderData* target) {
        TMemoryMessage copy = Msg();
        std::erase_if(FFolder->Items, [this](const TMemoryMessage& m) { return m.EntryID == FID; });
        target->Items.push_back(copy);
        FFolder = target;
    }
    TMemoryMail& FMail;
    TMemoryFolderData* FFolder;
    QString FID;
};

// FPos starts at 0; GetLast sets it past the end, so with three items the calls yield indices 2,
// 1, 0, then nullptr.
class TMemoryItems : public TMailItems {
public:
    TMemoryItems(TMemoryMail& mail, TMemoryFolderData* folder) : FMail(mail), FFolder(folder) {}
    int Count() override { return int(FFolder->Items.size()); }
    TMailItemPtr GetLast() override {
        FPos = int(FFolder->Items.size());
        return GetPrevious();
    }
    TMailItemPtr GetPrevious() override {
        if (--FPos < 0)
            return nullptr;
        return std::make_shared<TMemoryItem>(FMail, FFolder, FFolder->Items[std::size_t(FPos)].EntryID);
    }

private:
    TMemoryMail& FMail;
    TMemoryFolderData* FFolder;
    int FPos = 0;
};

// The list is held by reference, so this cursor must not outlive the TMemoryMail or folder that
// owns the vector.
class TMemoryFolders : public TMailFolders {
public:
    TMemoryFolders(TMemoryMail& mail, const std::vector<std::unique_ptr<TMemoryFolderData>>& list)
        : FMail(mail), FList(list) {}
    int Count() override { return int(FList.size()); }
    TMailFolderPtr GetLast() override {
        FPos = int(FList.size());
        return GetPrevious();
    }
    TMailFolderPtr GetPrevious() override {
        if (--FPos < 0)
            return nullptr;
        return Wrap(FMail, FList[std::size_t(FPos)].get());
    }

private:
    TMemoryMail& FMail;
    const std::vector<std::unique_ptr<TMemoryFolderData>>& FList;
    int FPos = 0;
};

class TMemoryFolder : public TMailFolder {
public:
    TMemoryFolder(TMemoryMail& mail, TMemoryFolderData* data) : FMail(mail), FData(data) {}
    QString Name() override { return FData->Name; }
    // Store top folders have no Parent and give nullptr.
    TMailFolderPtr Parent() override { return FData->Parent ? Wrap(FMail, FData->Parent) : nullptr; }
    QString EntryID() override { return FData->EntryID; }
    QString StoreID() override { return FData->StoreID; }
    std::unique_ptr<TMailItems> Items() override { return std::make_unique<TMemoryItems>(FMail, FData); }
    std::unique_ptr<TMailFolders> Folders() override {
        return std::make_unique<TMemoryFolders>(FMail, FData->Children);
    }

private:
    TMemoryMail& FMail;
    TMemoryFolderData* FData;
};

TMailFolderPtr Wrap(TMemoryMail& mail, TMemoryFolderData* data) {
    return std::make_shared<TMemoryFolder>(mail, data);
}

class TMemoryStore : public TMailStore {
public:
    explicit TMemoryStore(TMemoryMail& mail) : FMail(mail) {}
    std::unique_ptr<TMailFolders> Folders() override {
        return std::make_unique<TMemoryFolders>(FMail, FMail.Stores);
    }
    // Every default-folder kind answers with the same DeletedItems folder, or nullptr when it is
    // unset.
    TMailFolderPtr GetDefaultFolder(TDefaultFolder) override {
        return FMail.DeletedItems ? Wrap(FMail, FMail.DeletedItems) : nullptr;
    }
    // The store id argument is ignored; EntryIDs are unique across this TMemoryMail unless a test
    // supplies duplicates.
    TMailFolderPtr GetFolderFromID(const QString& entryID, const QString&) override {
        TMemoryFolderData* f = FMail.FindFolder(entryID);
        return f ? Wrap(FMail, f) : nullptr;
    }
    // Walks every store depth-first without stopping early, so if one EntryID lies in several
    // folders the last one visited wins.
    TMailItemPtr GetItemFromID(const QString& entryID, const QString&) override {
        TMemoryFolderData* found = nullptr;
        std::function<void(TMemoryFolderData*)> visit = [&](TMemoryFolderData* f) {
            for (const auto& m : f->Items)
                if (m.EntryID == entryID)
                    found = f;
            for (auto& c : f->Children)
                visit(c.get());
        };
        for (auto& s : FMail.Stores)
            visit(s.get());
        return found ? std::make_shared<TMemoryItem>(FMail, found, entryID) : nullptr;
    }

private:
    TMemoryMail& FMail;
};

} // namespace

// The store's StoreID is its name, and AddFolder copies it down, so every folder under a store
// shares it. One counter numbers folders and messages: AddStore, AddFolder, AddMail give F1, F2,
// M3.
TMemoryFolderData* TMemoryMail::AddStore(const QString& name) {
    auto data = std::make_unique<TMemoryFolderData>();
    data->Name = name;
    data->EntryID = u"F%1"_s.arg(FNextID++);
    data->StoreID = name;
    // The raw pointer stays valid when the vector grows, since the folder data lives on the heap.
    return Stores.emplace_back(std::move(data)).get();
}

TMemoryFolderData* TMemoryMail::AddFolder(TMemoryFolderData* parent, const QString& name) {
    auto data = std::make_unique<TMemoryFolderData>();
    data->Name = name;
    data->EntryID = u"F%1"_s.arg(FNextID++);
    data->StoreID = parent->StoreID;
    data->Parent = parent;
    return parent->Children.emplace_back(std::move(data)).get();
}

// An EntryID the test supplies is kept as given, without checking that it is unique.
QString TMemoryMail::AddMail(TMemoryFolderData* folder, TMemoryMessage message) {
    if (message.EntryID.isEmpty())
        message.EntryID = u"M%1"_s.arg(FNextID++);
    folder->Items.push_back(message);
    return message.EntryID;
}

// Searches stores in order, depth-first, and returns the first folder whose EntryID matches, or
// nullptr.
TMemoryFolderData* TMemoryMail::FindFolder(const QString& entryID) {
    std::function<TMemoryFolderData*(TMemoryFolderData*)> find =
        [&](TMemoryFolderData* f) -> TMemoryFolderData* {
        if (f->EntryID == entryID)
            return f;
        for (auto& c : f->Children)
            if (TMemoryFolderData* r = find(c.get()))
                return r;
        return nullptr;
    };
    for (auto& s : Stores)
        if (TMemoryFolderData* r = find(s.get()))
            return r;
    return nullptr;
}

std::unique_ptr<TMailStore> TMemoryMail::Open() {
    return std::make_unique<TMemoryStore>(*this);
}

} // namespace kestrix::test
