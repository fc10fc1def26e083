#pragma once

#include "flacfile.h"
#include "mpegaudio.h"
#include "oggvorbis.h"
#include "realmedia.h"
#include "wmafile.h"

// The engine behind the handle: one reader of each kind. Each keeps the results of the last
// file it read until it reads the next one.
struct SonveraTagEngine {
    sonvera::TFLACfile FLAC;
    sonvera::TMPEGaudio MPEG;
    sonvera::TOggVorbis OggVorbis;
    sonvera::TRealMediaFile RealMedia;
    sonvera::TWMAfile WMA;
};
