// Similar pictures: groups around reference pictures.
//
// 1. Order. Every picture that was read, largest (pixels) first, then newest, then by folder and
//    name: the order in which pictures become references, so a group's reference is the best copy.
// 2. Candidates. A BK-tree over the cosine fingerprints finds, for a reference, every picture within
//    the distance limit without comparing all pairs; the gradient fingerprint must agree as well.
// 3. Groups. Walking the order, the first picture not yet in a group is a reference; the pictures
//    within the limit of it that are in no group yet join it, in the order of step 1. A picture is
//    compared with references only, never with another member, so A ~ B ~ C never joins A and C
//    unless both lie near A.
#include "core/compare/picturecompare.h"

#include "core/compare/bktree.h"
#include "core/compare/groupemitter.h"
#include "core/compare/picturehash.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace kestrix {

int PictureDistanceLimit(int similarity) {
    // Measured on photographs and their variants: copies (scaled, recompressed, converted, turned,
    // brightened, cropped, marked) lie at 0 to 8; shots of one scene with the camera moved by 2 to
    // 4 % lie at 6 to 19, so a near-identical burst may fall within the default; unlike pictures
    // lie near 32.
    static constexpr std::array<int, MaxPictureSimilarity> Limits{1, 2, 4, 6, 8, 10, 12, 14, 17, 20};
    const int level = std::clamp(similarity, MinPictureSimilarity, MaxPictureSimilarity);
    return Limits[static_cast<std::size_t>(level - MinPictureSimilarity)];
}

int PictureDistance(const TPictureInfo& a, const TPictureInfo& b) {
    return std::max(HammingDistance(a.DctHash, b.DctHash), HammingDistance(a.GradientHash, b.GradientHash));
}

namespace {

// Step 1: the indexes of the pictures read, in reference order.
std::vector<std::size_t> ReferenceOrder(const TFileList& files) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].PictureInfo->Read)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&files](std::size_t a, std::size_t b) {
        const TFileInfoType& x = files[a];
        const TFileInfoType& y = files[b];
        if (x.PictureInfo->Pixels() != y.PictureInfo->Pixels())
            return x.PictureInfo->Pixels() > y.PictureInfo->Pixels();
        if (x.MTimeNs != y.MTimeNs)
            return x.MTimeNs > y.MTimeNs;
        if (x.PathInd != y.PathInd)
            return x.PathInd < y.PathInd;
        return x.Name < y.Name;
    });
    return order;
}

} // namespace

void CompareBySimilarPictures(ScanState& state, int maxDistance, bool masterSelect, TScanObserver& observer) {
    TFileList& files = state.FoundFiles;
    const std::vector<std::size_t> order = ReferenceOrder(files);
    TBkTree tree;
    for (std::size_t position = 0; position < order.size(); ++position)
        tree.Add(files[order[position]].PictureInfo->DctHash, position);
    std::vector<bool> grouped(order.size());
    std::vector<std::pair<std::size_t, int>> members; // position, distance
    std::vector<const TFileInfoType*> group;
    TGroupEmitter emitter(state, masterSelect, observer);
    for (std::size_t position = 0; position < order.size() && !state.StopRequested; ++position) {
        if (grouped[position])
            continue;
        TFileInfoType& reference = files[order[position]];
        members.clear();
        tree.Find(reference.PictureInfo->DctHash, maxDistance, [&](std::size_t other, int) {
            if (other == position || grouped[other])
                return;
            const int d = PictureDistance(reference.PictureInfo.get(), files[order[other]].PictureInfo.get());
            if (d <= maxDistance)
                members.emplace_back(other, d);
        });
        if (members.empty()) {
            emitter.ReportPercent(static_cast<std::int64_t>(position));
            continue;
        }
        std::sort(members.begin(), members.end());
        reference.PictureInfo.edit().Distance = 0;
        group.assign(1, &reference);
        grouped[position] = true;
        for (const auto& [other, d] : members) {
            grouped[other] = true;
            TFileInfoType& member = files[order[other]];
            member.PictureInfo.edit().Distance = d;
            group.push_back(&member);
        }
        if (emitter.Emit(group))
            emitter.ReportProgress(static_cast<std::int64_t>(position));
    }
    if (!state.StopRequested)
        emitter.ReportEnd();
}

} // namespace kestrix
