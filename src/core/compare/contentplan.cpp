#include "core/compare/contentplan.h"

namespace kestrix {

std::vector<TSizeRun> FindSizeRuns(const TFileList& files, bool sameNames, const TCompareContext& ctx) {
    std::vector<TSizeRun> runs;
    const int n = static_cast<int>(files.size());
    int slots = 0;
    for (int first = 0; first < n;) {
        int last = first;
        while (last + 1 < n && files[last + 1].Size == files[first].Size &&
               (!sameNames || ctx.Text.Compare(files[last + 1].Name, files[last].Name) == 0))
            ++last;
        if (last > first) {
            TSizeRun run{first, last, slots, files[first].Size};
            if (run.Size != 0)
                slots += last - first + 1;
            runs.push_back(run);
        }
        first = last + 1;
    }
    return runs;
}

} // namespace kestrix
