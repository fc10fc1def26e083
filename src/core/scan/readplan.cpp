/*
 * Picks how many reads a search keeps in flight, and whether content reads follow disk order, from
 * the devices under the searched folders.
 */
#include "core/scan/readplan.h"

#include "core/platform/blockdevice.h"

#include <algorithm>
#include <QFile>

namespace kestrix {

TReadPlan ChooseReadPlan(const TSearchOptions& options) {
    bool rotational = false;
    QStringList folders = options.Directories;
    // With SourceTarget, the excluded folders are probed too.
    if (options.SourceTarget)
        folders += options.ExcludeDirectories;
    for (const QString& folder : folders)
        rotational = rotational ||
                     DeviceKindOfPath(QFile::encodeName(folder).toStdString()) == TDeviceKind::Rotational;
    TReadPlan plan;
    plan.PhysicalOrder = rotational;
    // An explicit depth is capped: 1000 becomes 256.
    if (options.IoDepth > 0)
        plan.Depth = std::min(options.IoDepth, TReadPlan::MaxDepth);
    else
        plan.Depth = rotational ? TReadPlan::RotationalDepth : TReadPlan::SolidStateDepth;
    return plan;
}

} // namespace kestrix
