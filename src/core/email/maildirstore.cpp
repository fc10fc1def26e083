// Maildir back end. Folders are opened through directory handles without following links; message
// files are regular files opened with O_NOFOLLOW below those handles.
#include "core/email/maildirstore.h"

#include "core/email/mimefields.h"
#include "core/email/mutf7.h"
#include "core/email/olrecords.h"
#include "core/email/readahead.h"
#include "core/platform/filenames.h"
#include "core/platform/uniquefd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::email {

namespace {

// Size() returns an int, so a file's size is capped here rather than wrapped into a negative
// number.
constexpr int MaxMessageBytes = INT_MAX;

// Reads errno when it is called, so it must follow the failing system call before anything else
// can change errno.
QString SysError(const QString& what, const QByteArray& path) {
    return u"%1 \"%2\": %3"_s.arg(what, DecodeFileName(path.toStdString()),
                                  QString::fromLocal8Bit(std::strerror(errno)));
}

// An empty name reopens the directory itself through ".". O_NOFOLLOW makes a symbolic link fail to
// open instead of being entered. On failure the descriptor is invalid and openat's errno is left
// for the caller.
TUniqueFd OpenDir(int at, const QByteArray& name) {
    return TUniqueFd(::openat(at, name.isEmpty() ? "." : name.constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

struct TDirEntry {
    QByteArray Name;
    unsigned char Type = DT_UNKNOWN; // DT_UNKNOWN when even a stat could not tell
};

// A folder's entries but "." and "..", sorted by name; false (errno set) when it cannot be listed.
bool ListEntries(int dirFd, std::vector<TDirEntry>& entries) {
    entries.clear();
    // fdopendir takes over the descriptor it gets and closedir closes it, so a duplicate is handed
    // over and the caller's dirFd stays open.
    const int fd = ::dup(dirFd);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    ::rewinddir(dir);
    // The duplicate shares its read offset with dirFd, so the rewind above is what makes a second
    // listing of the same descriptor start from the first entry.
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared before each
        // call, tells the two apart.
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e)
            break;
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        unsigned char type = e->d_type;
        // Some file systems report no type. fstatat without following links fills it in, and when
        // that fails too the type stays DT_UNKNOWN.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = IFTODT(st.st_mode);
        }
        entries.push_back({name, type});
    }
    // Still the value readdir left: zero at the end, non-zero on a read error. It is kept across
    // closedir so the caller sees it.
    const int error = errno;
    ::closedir(dir);
    errno = error;
    if (error != 0)
        return false;
    // Byte-wise sorting gives the same order for the same entries whatever order the file system
    // returns them in.
    std::sort(entries.begin(), entries.end(),
              [](const TDirEntry& a, const TDirEntry& b) { return a.Name < b.Name; });
    return true;
}

// Names of a folder's entries of one type (DT_DIR or DT_REG), sorted; empty when it cannot be listed.
std::vector<QByteArray> ListNames(int dirFd, bool directories) {
    std::vector<TDirEntry> entries;
    std::vector<QByteArray> names;
    if (!ListEntries(dirFd, entries))
        return names;
    for (TDirEntry& e : entries)
        if (e.Type == (directories ? DT_DIR : DT_REG))
            names.push_back(std::move(e.Name));
    return names;
}

// What an entry of cur/ or new/ is when it is no message file; empty for a regular file.
QString SpecialEntry(unsigned char type) {
    switch (type) {
    case DT_LNK:
        return u"a symbolic link, not a message file"_s;
    case DT_FIFO:
        return u"a FIFO, not a message file"_s;
    case DT_DIR:
        return u"a folder inside a message folder"_s;
    case DT_SOCK:
        return u"a socket, not a message file"_s;
    case DT_CHR:
    case DT_BLK:
        return u"a device, not a message file"_s;
    // DT_REG and DT_UNKNOWN land here, so such entries are read as messages; the fstat in Fields
    // then rejects any that is no regular file.
    default:
        return {};
    }
}

// A Maildir file name is a unique part, then ':' and the flags. For example, "123.abc:2,S" gives
// "123.abc", which stays the same when only the flags change. A name without ':' is returned
// whole.
QByteArray UniqueName(const QByteArray& fileName) {
    const qsizetype colon = fileName.indexOf(':');
    return colon < 0 ? fileName : fileName.left(colon);
}

// A directory counts as a mail folder only when it holds a cur/ that is itself a directory; a link
// named cur does not count.
bool IsMaildir(int at, const QByteArray& dir) {
    struct stat st {};
    return ::fstatat(at, QByteArray(dir + "/cur").constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}

// A root with its layout, detected once when the store is made. Folders and items share it
// read-only.
struct TRootData {
    TMaildirRoot Root;
    // True for dot-named subfolders such as ".A.B" and false for nested directories such as "A/B";
    // it picks the separator that Name, Parent and Folders work with.
    bool MaildirPlusPlus = true;
};

class TMaildirStore;

// A folder: the root's data and the folder below it ("" for the root, ".A.B" or "A/B").
class TMaildirFolder : public TMailFolder, public std::enable_shared_from_this<TMaildirFolder> {
public:
    TMaildirFolder(std::shared_ptr<const TRootData> root, QByteArray dir)
        : FRoot(std::move(root)), FDir(std::move(dir)) {}
    QString Name() override;
    TMailFolderPtr Parent() override;
    // The bytes of a name that is not UTF-8 survive, so the folder can be found again.
    QString EntryID() override { return DecodeFileName(FDir.toStdString()); }
    QString StoreID() override { return FRoot->Root.Path; }
    std::unique_ptr<TMailItems> Items() override;
    std::unique_ptr<TMailFolders> Folders() override;

    const QByteArray& Dir() const { return FDir; }
    const std::shared_ptr<const TRootData>& Root() const { return FRoot; }
    // Built for error texts and Location; file access goes through Open instead.
    QByteArray AbsolutePath() const {
        return QFile::encodeName(FRoot->Root.Path) + (FDir.isEmpty() ? QByteArray() : "/" + FDir);
    }
    // Returns an invalid descriptor, with errno from the failing openat, when the root or any
    // component is missing, a link or no directory. A Maildir++ name holds no '/', so it takes a
    // single step below the root.
    TUniqueFd Open() const {
        TUniqueFd root(::open(QFile::encodeName(FRoot->Root.Path).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!root.valid() || FDir.isEmpty())
            return root;
        // Every component is opened without following a link.
        TUniqueFd at = std::move(root);
        for (const QByteArray& part : FDir.split('/')) {
            TUniqueFd next = OpenDir(at.get(), part);
            if (!next.valid())
                return next;
            at = std::move(next);
        }
        return at;
    }

private:
    std::shared_ptr<const TRootData> FRoot;
    QByteArray FDir;
};

// One message file, found through its folder, its subdirectory and its current file name. Fields
// reads the headers, size and time once and caches them. Relocate and MoveInto update the location
// in place, so the same item stays usable after a flag change or a move.
class TMaildirItem : public TMailItem {
public:
    TMaildirItem(std::shared_ptr<TMaildirFolder> folder, QByteArray sub, QByteArray fileName,
                 std::shared_ptr<TUniqueFd> subFd = nullptr, QString special = {})
        : FFolder(std::move(folder)), FSub(std::move(sub)), FFileName(std::move(fileName)),
          FSubFd(std::move(subFd)), FSpecial(std::move(special)) {}
    // An entry that is no regular file is never opened; its kind serves as the reason.
    bool IsMail() override { return FSpecial.isEmpty() && Fields().Kind == TMessageKind::Mail; }
    QString NotMailReason() override { return FSpecial.isEmpty() ? Fields().NotMailReason : FSpecial; }
    // The flags after ':' are left out, so the ID still finds the message after a mail program
    // changes its flags; GetItemFromID matches on the same unique part.
    QString EntryID() override {
        return FFolder->EntryID() + u'/' + DecodeFileName(UniqueName(FFileName).toStdString());
    }
    QString Location() override {
        const QByteArray path = FFolder->AbsolutePath() + '/' + FSub + '/' + FFileName;
        return DecodeFileName(path.toStdString());
    }
    QString SenderName() override { return Fields().SenderName; }
    QString To() override { return Fields().To; }
    QString Subject() override { return Fields().Subject; }
    // Fields() is called only to fill FReceived and FSize on first use.
    double ReceivedTime() override {
        Fields();
        return FReceived;
    }
    QString Body() override { return Fields().Body; }
    int Size() override {
        Fields();
        return FSize;
    }
    QByteArray Source() override;
    void Delete() override;
    void Move(TMailFolder& destination) override;
    // Reads the message now, on a read-ahead thread; a failure is kept for the scan to meet.
    void Prepare() noexcept {
        if (!FSpecial.isEmpty())
            return;
        // An exception must not leave the read-ahead thread, so it is stored and Fields rethrows
        // it on the scan's thread when the item is used.
        try {
            Fields();
        } catch (...) {
            FFailure = std::current_exception();
        }
    }

private:
    TUniqueFd OpenFile(TUniqueFd& dirFd);
    // Finds the message again by its unique name in cur/ or new/; false when it is gone.
    bool Relocate();
    const TMimeFields& Fields();
    void MoveInto(TMaildirFolder& target);

    std::shared_ptr<TMaildirFolder> FFolder;
    QByteArray FSub; // "cur" or "new"
    QByteArray FFileName;
    std::optional<TMimeFields> FFields;
    std::shared_ptr<TUniqueFd> FSubFd; // cur/ or new/ as the folder's listing opened it, for reading
    QString FSpecial;                  // what the entry is when it is no regular file
    std::exception_ptr FFailure;       // what reading it ahead met
    double FReceived = 0.0;
    int FSize = 0;
};

// The messages of a folder, read ahead on threads of their own in the order the scan asks for them
// (last to first).
class TMaildirItems : public TMailItems {
public:
    // Lists cur/ and then new/ once, at construction; Count and the order of items come from this
    // snapshot, so files that arrive later are not seen.
    explicit TMaildirItems(std::shared_ptr<TMaildirFolder> folder) : FFolder(std::move(folder)) {
        TUniqueFd dir = FFolder->Open();
        if (!dir.valid())
            throw TMailFolderError(SysError(u"Cannot open the mail folder"_s, FFolder->AbsolutePath()));
        for (const char* sub : {"cur", "new"}) {
            // The subdirectory's descriptor is shared by all of its entries, so reading a message
            // needs no walk from the root; it stays open while any item holds it.
            auto subFd = std::make_shared<TUniqueFd>(OpenDir(dir.get(), sub));
            // A folder of Maildir++ that only holds subfolders has neither.
            if (!subFd->valid() && errno == ENOENT)
                continue;
            std::vector<TDirEntry> entries;
            // When the descriptor is invalid, errno still comes from OpenDir, so the error text
            // names that failure.
            if (!subFd->valid() || !ListEntries(subFd->get(), entries))
                throw TMailFolderError(
                    SysError(u"Cannot read the mail folder"_s, FFolder->AbsolutePath() + '/' + sub));
            // Dot files are no messages by the Maildir convention (a program's own files).
            for (TDirEntry& e : entries)
                if (!e.Name.startsWith('.'))
                    FEntries.push_back({sub, std::move(e.Name), subFd, SpecialEntry(e.Type)});
        }
    }
    // Stops the reading ahead before the items it reads go.
    ~TMaildirItems() override { FReadAhead.reset(); }
    int Count() override { return int(FEntries.size()); }
    // Starts the scan over. Any running read-ahead is stopped before the old items go, then a
    // fresh item is made for each entry in reverse order. For example, entries a, b, c give the
    // items c, b, a.
    TMailItemPtr GetLast() override {
        FReadAhead.reset();
        FTaken = 0;
        FItems.clear();
        std::vector<TMaildirItem*> order;
        for (auto e = FEntries.rbegin(); e != FEntries.rend(); ++e)
            order.push_back(FItems
                                .emplace_back(std::make_shared<TMaildirItem>(FFolder, e->Sub, e->Name,
                                                                             e->SubFd, e->Special))
                                .get());
        // The raw pointers rely on FItems holding each item until GetPrevious hands it out, and on
        // FReadAhead being reset before FItems is cleared.
        if (!order.empty())
            FReadAhead = std::make_unique<TReadAhead>(
                order.size(), [order](std::size_t k) { order[k]->Prepare(); }, TReadAhead::FileThreads(),
                ReadAheadWindow);
        return GetPrevious();
    }
    TMailItemPtr GetPrevious() override {
        // Null marks the end, also when GetLast was never called, since FItems is then empty.
        if (FTaken >= FItems.size())
            return nullptr;
        const std::size_t k = FTaken++;
        // Blocks on the read-ahead for position k before that item is handed out.
        if (FReadAhead)
            FReadAhead->Wait(k);
        // The threads go with the last item, not with the folder: subfolders are scanned meanwhile.
        if (FTaken == FItems.size())
            FReadAhead.reset();
        // The scan keeps what it needs: the collection lets the item (and its body) go with it.
        return std::move(FItems[k]);
    }

private:
    // Bodies read but not yet taken are held: a bound on them, enough to keep the disk busy.
    static constexpr std::size_t ReadAheadWindow = 256;
    struct TEntry {
        QByteArray Sub;
        QByteArray Name;
        std::shared_ptr<TUniqueFd> SubFd;
        QString Special;
    };
    std::shared_ptr<TMaildirFolder> FFolder;
    std::vector<TEntry> FEntries;
    std::vector<std::shared_ptr<TMaildirItem>> FItems; // in the order handed out, last entry first
    std::size_t FTaken = 0;
    std::unique_ptr<TReadAhead> FReadAhead;
};

// Takes the part after the last separator. For example, ".Work.Projects" in Maildir++ and
// "Work/Projects" in the nested layout both give "Projects".
QString TMaildirFolder::Name() {
    if (FDir.isEmpty())
        return FRoot->Root.Name;
    const QByteArray name = FDir.mid(FDir.lastIndexOf(FRoot->MaildirPlusPlus ? '.' : '/') + 1);
    // Eight-bit names are file names in UTF-8 or worse, not modified UTF-7.
    if (std::any_of(name.begin(), name.end(), [](char c) { return uchar(c) > 0x7E; }))
        return DecodeFileName(name.toStdString());
    // Names made only of ASCII are read as modified UTF-7.
    return DecodeModifiedUtf7(name);
}

// Drops the last component. ".Work.Projects" gives ".Work". For ".Work" the cut is at 0, and for
// nested "Work" it is -1; both give the root.
TMailFolderPtr TMaildirFolder::Parent() {
    if (FDir.isEmpty())
        return nullptr;
    const qsizetype cut = FDir.lastIndexOf(FRoot->MaildirPlusPlus ? '.' : '/');
    return std::make_shared<TMaildirFolder>(FRoot, cut <= 0 ? QByteArray() : FDir.left(cut));
}

std::unique_ptr<TMailItems> TMaildirFolder::Items() {
    // Must be called on a folder owned by a shared_ptr; the items keep that folder alive.
    return std::make_unique<TMaildirItems>(shared_from_this());
}

// In Maildir++ every folder is a dot directory directly in the root, so children are found by name
// prefix. In the nested layout they are the directories inside this folder.
std::unique_ptr<TMailFolders> TMaildirFolder::Folders() {
    std::vector<TMailFolderPtr> children;
    std::vector<TDirEntry> entries;
    const auto list = [&](const TUniqueFd& dir) {
        if (!dir.valid() || !ListEntries(dir.get(), entries))
            throw TMailFolderError(
                SysError(u"Cannot read the mail folder"_s,
                         FRoot->MaildirPlusPlus ? QFile::encodeName(FRoot->Root.Path) : AbsolutePath()));
        // Only directories can be folders, so both layouts see directories only.
        std::erase_if(entries, [](const TDirEntry& e) { return e.Type != DT_DIR; });
    };
    if (FRoot->MaildirPlusPlus) {
        list(TMaildirFolder(FRoot, {}).Open());
        // Children are the direct next level; a missing middle level still shows as a folder.
        const QByteArray prefix = FDir + '.';
        std::vector<QByteArray> names;
        for (const TDirEntry& e : entries) {
            const QByteArray& name = e.Name;
            if (!name.startsWith(prefix) || name.size() <= prefix.size())
                continue;
            // For example, in the root (prefix ".") the entries ".A.B" and ".A.C" yield ".A" once,
            // even with no ".A" directory. In ".A" (prefix ".A.") the entry ".A.B.X" yields
            // ".A.B".
            const qsizetype dot = name.indexOf('.', prefix.size());
            const QByteArray child = dot < 0 ? name : name.left(dot);
            // The linear search keeps the first-seen order, which follows the sorted listing.
            if (std::find(names.begin(), names.end(), child) == names.end())
                names.push_back(child);
        }
        for (const QByteArray& n : names)
            children.push_back(std::make_shared<TMaildirFolder>(FRoot, n));
    } else {
        list(Open());
        // cur, new and tmp belong to the folder itself, and dot entries are no folders by the
        // Maildir convention.
        for (const TDirEntry& e : entries)
            if (e.Name != "cur" && e.Name != "new" && e.Name != "tmp" && !e.Name.startsWith('.'))
                children.push_back(
                    std::make_shared<TMaildirFolder>(FRoot, FDir.isEmpty() ? e.Name : FDir + '/' + e.Name));
    }
    return std::make_unique<TVectorCollection<TMailFolder>>(std::move(children));
}

// Walks from the root on every call, unlike the shared descriptor in Fields. It leaves the cur/ or
// new/ descriptor in dirFd, which MoveInto needs for the rename.
TUniqueFd TMaildirItem::OpenFile(TUniqueFd& dirFd) {
    TUniqueFd folder = FFolder->Open();
    dirFd = folder.valid() ? OpenDir(folder.get(), FSub) : TUniqueFd();
    if (!dirFd.valid())
        throw TMailStoreError(SysError(u"Cannot open the mail folder"_s, FFolder->AbsolutePath()));
    // With O_NONBLOCK, opening a FIFO for reading returns at once instead of waiting for a writer.
    TUniqueFd file(
        ::openat(dirFd.get(), FFileName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid() && errno == ENOENT && Relocate()) // a mail program changed its flags meanwhile
        return OpenFile(dirFd);
    if (!file.valid())
        throw TMailStoreError(
            SysError(u"Cannot read the message"_s, FFolder->AbsolutePath() + '/' + FSub + '/' + FFileName));
    return file;
}

bool TMaildirItem::Relocate() {
    TUniqueFd folder = FFolder->Open();
    if (!folder.valid())
        return false;
    const QByteArray unique = UniqueName(FFileName);
    for (const char* sub : {"cur", "new"}) {
        TUniqueFd subFd = OpenDir(folder.get(), sub);
        if (!subFd.valid())
            continue;
        for (const QByteArray& name : ListNames(subFd.get(), false)) {
            // The same name in the same subdirectory is the very file that went missing, so only
            // another name or subdirectory counts. For example, "123.abc:2," gone from new/ is
            // found as "123.abc:2,S" in cur/.
            if (UniqueName(name) == unique && !(name == FFileName && FSub == sub)) {
                FSub = sub;
                FFileName = name;
                // The shared listing descriptor belongs to the old subdirectory, so later opens
                // walk the path instead.
                FSubFd.reset();
                return true;
            }
        }
    }
    return false;
}

const TMimeFields& TMaildirItem::Fields() {
    if (FFields)
        return *FFields;
    // A failure met on the read-ahead thread is raised again on every call, so the scan meets it
    // whenever it touches the item.
    if (FFailure)
        std::rethrow_exception(FFailure);
    try {
        TUniqueFd dir;
        // Uses the listing's descriptor when there is one; after a move or a relocation it is gone
        // and OpenFile walks the path.
        TUniqueFd file = FSubFd ? TUniqueFd(::openat(FSubFd->get(), FFileName.constData(),
                                                     O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK))
                                : OpenFile(dir);
        if (!file.valid() && errno == ENOENT && Relocate())
            file = OpenFile(dir);
        if (!file.valid())
            throw TMailItemError(SysError(u"Cannot read the message"_s,
                                          FFolder->AbsolutePath() + '/' + FSub + '/' + FFileName));
        struct stat st {};
        if (::fstat(file.get(), &st) != 0)
            throw TMailItemError(SysError(u"Cannot read the message"_s,
                                          FFolder->AbsolutePath() + '/' + FSub + '/' + FFileName));
        if (!S_ISREG(st.st_mode))
            throw TMailItemError(u"Not a message file: \"%1\""_s.arg(Location()));
        FSize = int(std::min<off_t>(st.st_size, MaxMessageBytes));
        // The file's modification time serves as the received time, in milliseconds.
        FReceived = ToOleDate(st.st_mtim.tv_sec, int(st.st_mtim.tv_nsec / 1'000'000));
        FFields = DecodeMessageFile(file.get());
    } catch (const TMailItemError&) {
        // A TMailItemError raised above already names the file, so it passes through unwrapped.
        throw;
    } catch (const std::runtime_error& e) {
        // Reading or decoding this one message failed; the folder and the store are fine.
        throw TMailItemError(
            u"Cannot read the message \"%1\": %2"_s.arg(Location(), QString::fromStdString(e.what())));
    }
    return *FFields;
}

// Reads the whole file anew on each call, with no caching. QFile opened on a descriptor does not
// close it by default, so file keeps it.
QByteArray TMaildirItem::Source() {
    TUniqueFd dir;
    TUniqueFd file = OpenFile(dir);
    QFile f;
    if (!f.open(file.get(), QIODevice::ReadOnly))
        throw TMailStoreError(u"Cannot read the message"_s);
    return f.readAll();
}

// The root's Trash folder, made (with cur/, new/ and tmp/) when missing.
std::shared_ptr<TMaildirFolder> TrashOf(const std::shared_ptr<const TRootData>& root, bool create) {
    // Maildir++ keeps Trash as a dot folder of the root; the nested layout keeps it as a plain
    // directory.
    const QByteArray dir = root->MaildirPlusPlus ? QByteArray(".Trash") : QByteArray("Trash");
    auto trash = std::make_shared<TMaildirFolder>(root, dir);
    TUniqueFd rootFd = TMaildirFolder(root, {}).Open();
    if (!rootFd.valid())
        throw TMailStoreError(SysError(u"Cannot open the mail folder"_s, QFile::encodeName(root->Root.Path)));
    // An existing Trash is used only when it holds a cur/ directory.
    if (IsMaildir(rootFd.get(), dir))
        return trash;
    // GetDefaultFolder asks without create, so looking Trash up never makes one.
    if (!create)
        return nullptr;
    // EEXIST is accepted, so a directory that already exists without cur/ is completed rather than
    // refused. Mode 0700 limits it to the user.
    if (::mkdirat(rootFd.get(), dir.constData(), 0700) != 0 && errno != EEXIST)
        throw TMailStoreError(SysError(u"Cannot create the Trash folder"_s, trash->AbsolutePath()));
    TUniqueFd trashFd = OpenDir(rootFd.get(), dir);
    if (!trashFd.valid())
        throw TMailStoreError(SysError(u"Cannot open the Trash folder"_s, trash->AbsolutePath()));
    // tmp/ comes first and cur/ last, so IsMaildir, which tests cur/, only finds a Trash that is
    // complete.
    for (const char* sub : {"tmp", "new", "cur"})
        if (::mkdirat(trashFd.get(), sub, 0700) != 0 && errno != EEXIST)
            throw TMailStoreError(SysError(u"Cannot create the Trash folder"_s, trash->AbsolutePath()));
    return trash;
}

void TMaildirItem::Delete() {
    // Deleting is a move into the root's Trash, made on demand; no file is unlinked.
    MoveInto(*TrashOf(FFolder->Root(), true));
}

void TMaildirItem::Move(TMailFolder& destination) {
    // Moving across kinds of store is refused; only another Maildir folder can take the file.
    auto* target = dynamic_cast<TMaildirFolder*>(&destination);
    if (!target)
        throw TMailStoreError(u"An e-mail can only be moved to a folder of the same kind of mail store."_s);
    MoveInto(*target);
}

void TMaildirItem::MoveInto(TMaildirFolder& target) {
    TUniqueFd sourceDir;
    { TUniqueFd probe = OpenFile(sourceDir); } // the message is still there and a regular file
    TUniqueFd targetFolder = target.Open();
    // Messages always land in the target's cur/ and keep their flags after ':'.
    TUniqueFd targetCur = targetFolder.valid() ? OpenDir(targetFolder.get(), "cur") : TUniqueFd();
    if (!targetCur.valid())
        throw TMailStoreError(SysError(u"Cannot open the mail folder"_s, target.AbsolutePath()));
    const QByteArray unique = UniqueName(FFileName);
    const QByteArray info = FFileName.mid(unique.size());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The first try keeps the name; later tries put ".k" and the attempt number before the
        // flags. For example, "123.abc:2,S" becomes "123.abc.k1:2,S", then "123.abc.k2:2,S".
        const QByteArray name = attempt == 0 ? FFileName : unique + ".k" + QByteArray::number(attempt) + info;
        // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing a message of the
        // same name in the target. renameat2 is a Linux call.
        if (::renameat2(sourceDir.get(), FFileName.constData(), targetCur.get(), name.constData(),
                        RENAME_NOREPLACE) == 0) {
            // The item now points at the target. FSubFd goes because it belongs to the source
            // subdirectory.
            FFolder = std::make_shared<TMaildirFolder>(target.Root(), target.Dir());
            FSub = "cur";
            FFileName = name;
            FSubFd.reset();
            return;
        }
        // Any error other than a name clash ends the move at once.
        if (errno != EEXIST)
            throw TMailStoreError(SysError(u"Cannot move the message"_s,
                                           FFolder->AbsolutePath() + '/' + FSub + '/' + FFileName));
    }
    throw TMailStoreError(u"Cannot move the message: no free name in the target folder."_s);
}

class TMaildirStore : public TMailStore {
public:
    explicit TMaildirStore(const std::vector<TMaildirRoot>& roots) {
        for (const TMaildirRoot& r : roots) {
            auto data = std::make_shared<TRootData>();
            data->Root = r;
            TUniqueFd fd(::open(QFile::encodeName(r.Path).constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (fd.valid()) {
                // Nested folders with their own cur/ mean the "fs" layout; dot folders mean Maildir++.
                bool dotted = false, nested = false;
                for (const QByteArray& name : ListNames(fd.get(), true)) {
                    if (name == "cur" || name == "new" || name == "tmp")
                        continue;
                    // A dot directory without cur/ counts for neither layout.
                    if (name.startsWith('.') && IsMaildir(fd.get(), name))
                        dotted = true;
                    else if (!name.startsWith('.'))
                        nested = true;
                }
                // A root with neither kind of subfolder, or one that cannot be opened, is taken as
                // Maildir++. For example, a root holding cur/, new/, tmp/ and a ".Sent" mail
                // folder is Maildir++, while one holding only "Work" is nested.
                data->MaildirPlusPlus = dotted || !nested;
            }
            FRoots.push_back(std::move(data));
        }
    }
    // One top folder per root, in the order the roots were given.
    std::unique_ptr<TMailFolders> Folders() override {
        std::vector<TMailFolderPtr> tops;
        for (const auto& r : FRoots)
            tops.push_back(std::make_shared<TMaildirFolder>(r, QByteArray()));
        return std::make_unique<TVectorCollection<TMailFolder>>(std::move(tops));
    }
    // Whichever folder is asked for, the answer is the first root's existing Trash, or null when
    // it has none; nothing is created.
    TMailFolderPtr GetDefaultFolder(TDefaultFolder) override {
        return FRoots.empty() ? nullptr : TrashOf(FRoots.front(), false);
    }
    // The entry ID is the folder's path below the root, turned back into bytes by EncodeFileName.
    // Absolute IDs and IDs with a ".." component or a NUL byte are refused, and an ID that Open
    // cannot reach gives null.
    TMailFolderPtr GetFolderFromID(const QString& entryID, const QString& storeID) override {
        const auto root = FindRoot(storeID);
        const QByteArray dir = EncodeFileName(entryID);
        if (!root || dir.startsWith('/') || dir.split('/').contains("..") || dir.contains('\0'))
            return nullptr;
        auto folder = std::make_shared<TMaildirFolder>(root, dir);
        TUniqueFd fd = folder->Open();
        return fd.valid() ? folder : nullptr;
    }
    // An item ID is the folder ID, a '/' and the unique part of the file name, so a message of the
    // root starts with '/'. For example, ".Work/123.abc" searches cur/ and then new/ of ".Work"
    // for a name that is "123.abc" up to ':'.
    TMailItemPtr GetItemFromID(const QString& entryID, const QString& storeID) override {
        const qsizetype slash = entryID.lastIndexOf(u'/');
        if (slash < 0)
            return nullptr;
        auto folder =
            std::dynamic_pointer_cast<TMaildirFolder>(GetFolderFromID(entryID.left(slash), storeID));
        if (!folder)
            return nullptr;
        const QByteArray unique = EncodeFileName(entryID.mid(slash + 1));
        TUniqueFd dir = folder->Open();
        for (const char* sub : {"cur", "new"}) {
            TUniqueFd subFd = OpenDir(dir.get(), sub);
            if (!subFd.valid())
                continue;
            // The item gets no shared descriptor, so it reads the file by path.
            for (const QByteArray& name : ListNames(subFd.get(), false))
                if (UniqueName(name) == unique)
                    return std::make_shared<TMaildirItem>(folder, sub, name);
        }
        return nullptr;
    }

private:
    // Roots are matched by their exact configured path, which is what the folders give as StoreID.
    std::shared_ptr<const TRootData> FindRoot(const QString& storeID) const {
        for (const auto& r : FRoots)
            if (r->Root.Path == storeID)
                return r;
        return nullptr;
    }
    std::vector<std::shared_ptr<const TRootData>> FRoots;
};

} // namespace

std::unique_ptr<TMailStore> OpenMaildirStore(const std::vector<TMaildirRoot>& roots) {
    return std::make_unique<TMaildirStore>(roots);
}

// A root named "Maildir" at ~/Maildir under the user's home directory.
TMaildirRoot DefaultMaildirRoot() {
    return {u"Maildir"_s, QDir::homePath() + u"/Maildir"_s};
}

} // namespace kestrix::email
