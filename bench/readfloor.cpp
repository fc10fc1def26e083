// The floor of a cold duplicate search: walks a tree (listing every folder, stating every entry)
// and reads exactly the byte ranges a correct finder must read, with a given number of requests in
// flight, and nothing else: no hashing, no grouping. A finder cannot be faster on the same disk
// with the same depth; the benchmark runs it at several depths and takes the best.
//
//   readfloor DEPTH ROOT READS
//
// READS holds NUL-terminated fields, four per read: phase (1 or 2), offset, length, path. Phase 2
// starts once phase 1 has finished (the whole-file reads depend on the first blocks).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct TRead {
    int Phase = 1;
    long long Offset = 0;
    long long Length = 0;
    std::string Path;
};

// Folders are listed by whichever thread is free; the queue ends when it is empty and no thread
// lists a folder any more.
void Walk(const std::string& root, int depth) {
    std::mutex mutex;
    std::condition_variable more;
    std::deque<std::string> folders{root};
    int busy = 0;
    const auto work = [&] {
        for (;;) {
            std::string folder;
            {
                std::unique_lock lock(mutex);
                more.wait(lock, [&] { return !folders.empty() || busy == 0; });
                if (folders.empty())
                    return;
                folder = std::move(folders.front());
                folders.pop_front();
                ++busy;
            }
            std::vector<std::string> found;
            if (DIR* dir = ::opendir(folder.c_str())) {
                const int fd = ::dirfd(dir);
                while (const dirent* e = ::readdir(dir)) {
                    const std::string name = e->d_name;
                    if (name == "." || name == "..")
                        continue;
                    struct statx st {};
                    if (::statx(fd, e->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) == 0 &&
                        S_ISDIR(st.stx_mode))
                        found.push_back(folder + "/" + name);
                }
                ::closedir(dir);
            }
            {
                std::lock_guard lock(mutex);
                folders.insert(folders.end(), found.begin(), found.end());
                --busy;
            }
            more.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < depth; ++i)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
}

long long ReadAll(const std::vector<TRead>& reads, int depth) {
    std::atomic<std::size_t> next{0};
    std::atomic<long long> total{0};
    const auto work = [&] {
        std::vector<char> buffer(1 << 20);
        for (std::size_t i = next++; i < reads.size(); i = next++) {
            const TRead& r = reads[i];
            const int fd = ::open(r.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                continue;
            ::posix_fadvise(fd, 0, 0, r.Length > 1 << 20 ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_RANDOM);
            long long done = 0;
            while (done < r.Length) {
                const ssize_t n = ::pread(
                    fd, buffer.data(), std::min<long long>(buffer.size(), r.Length - done), r.Offset + done);
                if (n <= 0)
                    break;
                done += n;
            }
            total += done;
            ::close(fd);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < depth; ++i)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    return total;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: readfloor DEPTH ROOT READS\n");
        return 2;
    }
    const int depth = std::max(1, std::atoi(argv[1]));
    std::ifstream in(argv[3], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\0', at);
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<TRead> first, second;
    for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
        TRead r{std::stoi(fields[i]), std::stoll(fields[i + 1]), std::stoll(fields[i + 2]), fields[i + 3]};
        (r.Phase == 1 ? first : second).push_back(std::move(r));
    }
    const auto start = std::chrono::steady_clock::now();
    Walk(argv[2], depth);
    const long long bytes = ReadAll(first, depth) + ReadAll(second, depth);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f s, %lld bytes\n", seconds, bytes);
    return 0;
}
