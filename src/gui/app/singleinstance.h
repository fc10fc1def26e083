#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

namespace kestrix::gui {

// One running program per user: the first process holds a lock file and listens on a local
// socket beside it; a later process sends its arguments there and ends. Both live in a folder
// only the user can enter.
class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // `folder`: where the lock and the socket are made; the user's runtime folder by default.
    explicit TSingleInstance(const QString& folder = DefaultFolder(), QObject* parent = nullptr);
    ~TSingleInstance() override;

    static QString DefaultFolder();

    // True for the first instance, which then listens for the arguments of later ones. A folder
    // where no lock can be made at all also gives true: the program then runs on its own.
    bool Claim();
    bool IsListening() const { return FServer.isListening(); }

    // A later instance: hands the arguments (existing paths made absolute) to the first one.
    // False when no first instance took them within the time.
    bool SendArguments(const QStringList& arguments, int timeoutMs = 5000);

Q_SIGNALS:
    void ArgumentsReceived(const QStringList& arguments);

private:
    void ReadConnection();
    QString SocketPath() const;

    QString FFolder;
    QLockFile FLock;
    QLocalServer FServer;
};

} // namespace kestrix::gui
