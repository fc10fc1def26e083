/*
 * Stores, reads and deletes account passwords in the desktop keyring through QtKeychain, all under
 * the one service name. Each public call builds a job, runs it to its end in RunJob's local event
 * loop, then maps the job's error code. The result is a password, an absent entry, or a text from
 * ErrorText that names the cause.
 */
#include "core/email/keyring.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace kestrix::email {

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"Kestrix"_s;

// Runs a job to its end; the job never falls back to a plain-text file.
void RunJob(QKeychain::Job& job, const QString& key) {
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    QEventLoop loop;
    // The connection is made before start(), so the loop cannot miss the finish.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

QString ErrorText(const QKeychain::Job& job) {
    if (job.error() == QKeychain::NoBackendAvailable)
        return u"No desktop keyring is reachable (Secret Service or KWallet): %1"_s.arg(job.errorString());
    if (job.error() == QKeychain::AccessDenied || job.error() == QKeychain::AccessDeniedByUser)
        return u"The desktop keyring refused access: %1"_s.arg(job.errorString());
    // Without a session bus or a Secret Service, QtKeychain answers with a bare "Unknown error".
    return u"The desktop keyring (Secret Service or KWallet) cannot be reached: %1"_s.arg(job.errorString());
}

} // namespace

TKeyringAnswer ReadKeyringPassword(const QString& key) {
    QKeychain::ReadPasswordJob job(Service);
    RunJob(job, key);
    if (job.error() == QKeychain::NoError)
        return {job.textData(), QString()};
    // A missing entry is no failure: both the password and the error stay empty.
    if (job.error() == QKeychain::EntryNotFound)
        return {};
    return {std::nullopt, ErrorText(job)};
}

QString WriteKeyringPassword(const QString& key, const QString& password) {
    QKeychain::WritePasswordJob job(Service);
    job.setTextData(password);
    RunJob(job, key);
    return job.error() == QKeychain::NoError ? QString() : ErrorText(job);
}

QString DeleteKeyringPassword(const QString& key) {
    QKeychain::DeletePasswordJob job(Service);
    RunJob(job, key);
    // Deleting an entry that is not there counts as success, so a repeated delete reports no
    // error.
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound ? QString()
                                                                                        : ErrorText(job);
}

} // namespace kestrix::email
