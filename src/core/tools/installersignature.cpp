#include "core/tools/installersignature.h"

#include "core/platform/uniquefd.h"

#include <fcntl.h>
#include <QByteArray>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

QByteArray DecodeBase64(const QString& text) {
    const auto result =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return result ? *result : QByteArray();
}

// A read-only mapping that is released with the object.
class Mapping {
public:
    Mapping(int fd, std::size_t size)
        : FData(size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr), FSize(size) {}
    ~Mapping() {
        if (FData && FData != MAP_FAILED)
            munmap(FData, FSize);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    bool Failed() const { return FData == MAP_FAILED; }
    const unsigned char* Data() const { return static_cast<const unsigned char*>(FData); }

private:
    void* FData;
    std::size_t FSize;
};

} // namespace

QString VerifyOfferSignature(const TUpdateInfo& info, const QString& publicKeyBase64) {
    if (sodium_init() < 0)
        return u"The signature library could not be started."_s;
    const QByteArray key = DecodeBase64(publicKeyBase64);
    if (key.size() != crypto_sign_PUBLICKEYBYTES)
        return u"No valid public key for update signatures is configured."_s;
    const QByteArray signature = DecodeBase64(info.Signature);
    if (signature.size() != crypto_sign_BYTES)
        return u"The update information carries no valid signature."_s;
    const QByteArray manifest = UpdateManifest(info);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(manifest.constData()),
                                    static_cast<unsigned long long>(manifest.size()),
                                    reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return u"The signature of the offered installer (its name, version, size and SHA-256) is not valid."_s;
    return {};
}

QString CheckInstallerAgainstOffer(const QString& path, const TUpdateInfo& info) {
    if (sodium_init() < 0)
        return u"The signature library could not be started."_s;
    const TUniqueFd fd(open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return u"The downloaded file cannot be read."_s;
    if (st.st_size != info.Size)
        return u"The downloaded installer has %1 bytes, not the %2 that were offered."_s.arg(st.st_size)
            .arg(info.Size);
    const Mapping map(fd.get(), static_cast<std::size_t>(st.st_size));
    if (map.Failed())
        return u"The downloaded file cannot be read."_s;
    static const unsigned char empty = 0;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, st.st_size ? map.Data() : &empty, static_cast<unsigned long long>(st.st_size));
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex();
    if (QString::fromLatin1(hex) != info.Sha256)
        return u"The SHA-256 of the downloaded installer is not the one that was offered."_s;
    return {};
}

} // namespace kestrix
