#pragma once

#include "core/compare/filememory.h"
#include "core/compare/picturedecoder.h"
#include "core/scan/scanstate.h"

namespace kestrix {

// Decodes every file of FoundFiles on `threads` threads (0: one per core) and keeps its size and
// fingerprints in PictureInfo. Files are opened through their folders as the walk recorded them;
// one that changed, cannot be opened or is no picture the decoder reads is listed in Errors (not
// read) and joins no group. Threads stop early on StopRequested. What memory (when given) knows of
// unchanged files is taken from it, and it learns the pictures read.
void ReadFoundPictures(ScanState& state, const TPictureDecoder& decoder, int threads,
                       TFileMemory* memory = nullptr);

// Size and fingerprints of one decoded picture.
TPictureInfo PictureInfoOf(const TDecodedPicture& picture);

} // namespace kestrix
