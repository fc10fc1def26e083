#pragma once

#include <functional>
#include <memory>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <stdexcept>
#include <vector>

namespace kestrix::email {

class TMailFolder;
class TMailItem;
using TMailFolderPtr = std::shared_ptr<TMailFolder>;
using TMailItemPtr = std::shared_ptr<TMailItem>;

// A store failed (connection lost, server refused, file system error). The message is the user's.
class TMailStoreError : public std::runtime_error {
public:
    explicit TMailStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// One message could not be read (gone, permission denied, refused as hostile); the scan goes on.
class TMailItemError : public TMailStoreError {
public:
    using TMailStoreError::TMailStoreError;
};

// One folder could not be read (permission denied, removed); the scan goes on without it.
class TMailFolderError : public TMailStoreError {
public:
    using TMailStoreError::TMailStoreError;
};

// The server's certificate is not trusted by the system and not the one accepted for the account.
// Carries the fingerprint so that the user can be shown it and asked.
class TCertificateError : public TMailStoreError {
public:
    TCertificateError(const QString& message, QString host, QString fingerprint)
        : TMailStoreError(message), Host(std::move(host)), Fingerprint(std::move(fingerprint)) {}
    QString Host;
    QString Fingerprint; // SHA-256, hex with colons; empty when the server sent none readable
};

// A collection walked from its last member to its first; GetPrevious gives nullptr past the first.
template <class T> class TMailCollection {
public:
    virtual ~TMailCollection() = default;
    virtual int Count() = 0;
    virtual std::shared_ptr<T> GetLast() = 0;
    virtual std::shared_ptr<T> GetPrevious() = 0;
};
using TMailItems = TMailCollection<TMailItem>;
using TMailFolders = TMailCollection<TMailFolder>;

// A collection over members already at hand.
template <class T> class TVectorCollection : public TMailCollection<T> {
public:
    explicit TVectorCollection(std::vector<std::shared_ptr<T>> items) : FItems(std::move(items)) {}
    int Count() override { return int(FItems.size()); }
    std::shared_ptr<T> GetLast() override {
        FPos = FItems.size();
        return GetPrevious();
    }
    std::shared_ptr<T> GetPrevious() override { return FPos == 0 ? nullptr : FItems[--FPos]; }

private:
    std::vector<std::shared_ptr<T>> FItems;
    std::size_t FPos = 0;
};

class TMailFolder {
public:
    virtual ~TMailFolder() = default;
    virtual QString Name() = 0;
    // nullptr for a store's top folder, whose parent is the namespace.
    virtual TMailFolderPtr Parent() = 0;
    virtual QString EntryID() = 0;
    virtual QString StoreID() = 0;
    // Both raise TMailFolderError when the folder cannot be read.
    virtual std::unique_ptr<TMailItems> Items() = 0;
    virtual std::unique_ptr<TMailFolders> Folders() = 0;
};

// One item of a folder. Items that are not e-mails answer false to IsMail, and NotMailReason says
// what they are; nothing else is asked of them. A message that cannot be read raises
// TMailItemError from IsMail or the fields.
class TMailItem {
public:
    virtual ~TMailItem() = default;
    virtual bool IsMail() = 0;
    virtual QString NotMailReason() { return {}; }
    virtual QString EntryID() = 0;
    // Where the item is, for the user's reports (a file's path, a mailbox and UID).
    virtual QString Location() { return EntryID(); }
    virtual QString SenderName() = 0;
    virtual QString To() = 0;
    virtual QString Subject() = 0;
    // Local time as days since 30 December 1899, the time of day as the fraction.
    virtual double ReceivedTime() = 0;
    virtual QString Body() = 0;
    virtual int Size() = 0;
    virtual void Delete() = 0;
    virtual void Move(TMailFolder& destination) = 0;
    // The raw message (for a read-only copy the desktop's mail program opens).
    virtual QByteArray Source() = 0;
};

enum class TDefaultFolder { olFolderDeletedItems = 3 };

// The namespace of one thread: every account or mail root it knows, as top folders. One object per
// thread; nothing it returns crosses to another thread.
class TMailStore {
public:
    virtual ~TMailStore() = default;
    virtual std::unique_ptr<TMailFolders> Folders() = 0;
    virtual TMailFolderPtr GetDefaultFolder(TDefaultFolder folder) = 0;
    virtual TMailFolderPtr GetFolderFromID(const QString& entryID, const QString& storeID) = 0;
    virtual TMailItemPtr GetItemFromID(const QString& entryID, const QString& storeID) = 0;
    // What the last actions left for the user to know (messages a server left marked), or "".
    virtual QString ActionNote() { return {}; }
    // Whether the items read from now on will be asked for their Body: a store may read less of
    // each message when not (Body then gives "").
    virtual void SetBodyNeeded(bool /*needed*/) {}
    // Called (from any thread) when the store goes away: a lost connection, a removed mail root.
    void SetOnQuit(std::function<void()> onQuit) { FOnQuit = std::move(onQuit); }

protected:
    void Quit() {
        if (FOnQuit)
            FOnQuit();
    }

private:
    std::function<void()> FOnQuit;
};

// Opens a store of its own for the thread that calls it.
using TMailStoreFactory = std::function<std::unique_ptr<TMailStore>()>;
// The folder picker over a store: nullptr when the user cancels.
using TFolderPicker = std::function<TMailFolderPtr(TMailStore&)>;

// Days since 30 December 1899 in local time, and back.
double ToOleDate(const QDateTime& time);
// The same for a file time: seconds since 1970 (UTC) and milliseconds (0 to 999).
double ToOleDate(qint64 secsSinceEpoch, int msecs);
QDateTime FromOleDate(double oleDate);

} // namespace kestrix::email
