#include "core/tools/stacktrace.h"

#include <boost/stacktrace.hpp>
#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <QFileInfo>
#include <vector>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

QString Hex(quint64 value) {
    return u"%1"_s.arg(value, 16, 16, QChar(u'0'));
}

QString ModuleOffset(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName() + u"+0x"_s +
               QString::number(
                   reinterpret_cast<quintptr>(address) - reinterpret_cast<quintptr>(info.dli_fbase), 16);
    return u"??"_s;
}

QString FrameLine(const void* address) {
    const boost::stacktrace::frame frame(address);
    QString line = u'[' + Hex(reinterpret_cast<quintptr>(address)) + u"] "_s;
    const std::string name = frame.name();
    line += name.empty() ? ModuleOffset(address) : QString::fromStdString(name);
    const std::string file = frame.source_file();
    if (!file.empty())
        line += u" ("_s + QString::fromStdString(file) + u':' + QString::number(frame.source_line()) + u')';
    return line;
}

struct LoadedModule {
    QString Path;
    ElfW(Addr) Bias = 0;
    std::vector<ElfW(Phdr)> Loads;
};

std::vector<LoadedModule> LoadedModules() {
    std::vector<LoadedModule> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& list = *static_cast<std::vector<LoadedModule>*>(data);
            LoadedModule module;
            module.Path = info->dlpi_name && *info->dlpi_name
                              ? QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).canonicalFilePath()
                              : QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
            module.Bias = info->dlpi_addr;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                    module.Loads.push_back(info->dlpi_phdr[i]);
            list.push_back(std::move(module));
            return 0;
        },
        &modules);
    return modules;
}

} // namespace

TStackFrames CaptureStack(std::size_t skip) {
    TStackFrames frames;
    frames.Count = boost::stacktrace::safe_dump_to(skip + 1, frames.Addresses.data(),
                                                   sizeof(void*) * frames.Addresses.size());
    return frames;
}

QStringList SymbolizeFrames(const TStackFrames& frames) {
    QStringList lines;
    for (std::size_t i = 0; i < frames.Count; ++i)
        if (frames.Addresses[i]) // the end mark of some unwinds
            lines << FrameLine(frames.Addresses[i]);
    return lines;
}

QStringList SymbolizeForeignFrames(const std::vector<quint64>& addresses, const QString& maps) {
    struct Mapping {
        quint64 Start, End, Offset;
        QString Path;
    };
    std::vector<Mapping> mappings;
    for (QStringView line : QStringView(maps).split(u'\n')) {
        const auto fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 6 || !fields[5].startsWith(u'/'))
            continue;
        const auto range = fields[0].split(u'-');
        if (range.size() != 2)
            continue;
        // The path is everything after the inode column; names may hold blanks.
        const qsizetype at = line.indexOf(fields[5]);
        mappings.push_back({range[0].toULongLong(nullptr, 16), range[1].toULongLong(nullptr, 16),
                            fields[2].toULongLong(nullptr, 16), line.mid(at).toString()});
    }
    const std::vector<LoadedModule> modules = LoadedModules();
    QStringList lines;
    for (quint64 address : addresses) {
        const Mapping* mapping = nullptr;
        for (const Mapping& m : mappings)
            if (address >= m.Start && address < m.End)
                mapping = &m;
        if (!mapping) {
            lines << u'[' + Hex(address) + u"] ??"_s;
            continue;
        }
        const quint64 fileOffset = address - mapping->Start + mapping->Offset;
        const QString canonical = QFileInfo(mapping->Path).canonicalFilePath();
        const void* here = nullptr;
        for (const LoadedModule& module : modules) {
            if (module.Path != canonical)
                continue;
            for (const ElfW(Phdr) & load : module.Loads)
                if (fileOffset >= load.p_offset && fileOffset < load.p_offset + load.p_filesz)
                    here = reinterpret_cast<const void*>(module.Bias + load.p_vaddr +
                                                         (fileOffset - load.p_offset));
        }
        if (here) {
            QString line = FrameLine(here);
            line.replace(1, 16, Hex(address)); // show the address the crashed process had
            lines << line;
        } else {
            lines << u'[' + Hex(address) + u"] "_s + QFileInfo(mapping->Path).fileName() + u"+0x"_s +
                         QString::number(fileOffset, 16);
        }
    }
    return lines;
}

} // namespace kestrix
