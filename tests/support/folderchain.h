#pragma once

#include <fcntl.h>
#include <map>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::test {

// A chain of nested folders deeper than any path the system resolves at once, built and removed
// through descriptors. Files go in at chosen levels (level 0 is the chain's first folder).
class FolderChain {
public:
    FolderChain(const QString& base, const std::string& name, int levels, std::map<int, QByteArray> files)
        : FName(name), FLevels(levels) {
        FBase = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int fd = ::dup(FBase);
        for (int level = 0; level < levels; ++level) {
            if (::mkdirat(fd, name.c_str(), 0700) != 0)
                throw std::runtime_error("mkdirat failed");
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            if (const auto it = files.find(level); it != files.end()) {
                const int f = ::openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                if (f < 0 || ::write(f, it->second.constData(), it->second.size()) != it->second.size())
                    throw std::runtime_error("write failed");
                ::close(f);
            }
        }
        ::close(fd);
    }
    // Goes down once, then removes the levels bottom up through "..": no deep path, two
    // descriptors at a time, linear time.
    ~FolderChain() {
        int fd = ::dup(FBase);
        int depth = 0;
        for (; depth < FLevels; ++depth) {
            const int next = ::openat(fd, FName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                break;
            ::close(fd);
            fd = next;
        }
        for (; depth > 0; --depth) {
            ::unlinkat(fd, "file", 0);
            const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = parent;
            ::unlinkat(fd, FName.c_str(), AT_REMOVEDIR);
        }
        ::close(fd);
        ::close(FBase);
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

private:
    std::string FName;
    int FLevels;
    int FBase = -1;
};

} // namespace kestrix::test
