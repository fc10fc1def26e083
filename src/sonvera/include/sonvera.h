/* Sonvera: reads the music tags and stream properties of audio files.
 *
 * The caller owns every buffer. Texts are UTF-16 with a terminating null; each text has a count
 * in characters that is the buffer's capacity (null included) on input and the characters the
 * text needs (length + 1) on output. The tag functions return 0 (read and valid, everything
 * written), 1 (unreadable or not a file of the family, nothing written) or -1 (valid, but a
 * buffer that is not null is too small: only the five counts are written). A null path reuses
 * the file read by the previous call of the same function on the same engine.
 *
 * Embedded nulls: in every format a text ends at its first null character, so the count always
 * matches what a reader of the null-terminated buffer sees. What follows a null (the further
 * values of an ID3v2.4 frame, the rest of a Vorbis comment, an ASF or RealMedia string) is not
 * returned; trimming of blanks, where a format has it, applies to what precedes the null.
 *
 * Threads: the library has no shared state. Separate engines used from separate threads at the
 * same time (one engine per thread) are safe. One engine used from several threads is not:
 * calls on the same engine must never overlap (it holds the last file of each reader),
 * UninitializeTagEngine included; a caller that shares an engine between threads must
 * serialise the calls and keep the null-path call right after the call with the path it
 * reuses. GetGenreName may be called from any thread at any time.
 *
 * Paths are UTF-16 and are turned into the bytes of a Linux file name as UTF-8, except that a
 * lone surrogate from U+DC80 to U+DCFF stands for the single raw byte 0x80 to 0xFF (so a name
 * that is not valid UTF-8, such as "bad-\xff.mp3" carried as "bad-\uDCFF.mp3", can be read).
 * Any other lone surrogate makes the path invalid: the call returns 1 and the reader forgets
 * its previous file. */
#ifndef SONVERA_H
#define SONVERA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#include <uchar.h>
#endif

#if defined(SONVERA_BUILDING)
#define SONVERA_API __attribute__((visibility("default")))
#else
#define SONVERA_API
#endif

typedef struct SonveraTagEngine SonveraTagEngine;

/* Null when the engine cannot be created. */
SONVERA_API SonveraTagEngine* InitializeTagEngine(void);
SONVERA_API void UninitializeTagEngine(SonveraTagEngine* engine);

/* The five tag functions share one signature. Duration in seconds, bit rate in kilobits per second. */
SONVERA_API int32_t MPEGTags(SonveraTagEngine* engine, const char16_t* path, double* duration, int32_t* track,
                             int32_t* bitRate, char16_t* title, char16_t* album, char16_t* artist,
                             char16_t* genre, char16_t* year, int32_t* titleCount, int32_t* albumCount,
                             int32_t* artistCount, int32_t* genreCount, int32_t* yearCount);
SONVERA_API int32_t WMATags(SonveraTagEngine* engine, const char16_t* path, double* duration, int32_t* track,
                            int32_t* bitRate, char16_t* title, char16_t* album, char16_t* artist,
                            char16_t* genre, char16_t* year, int32_t* titleCount, int32_t* albumCount,
                            int32_t* artistCount, int32_t* genreCount, int32_t* yearCount);
SONVERA_API int32_t OggVorbisTags(SonveraTagEngine* engine, const char16_t* path, double* duration,
                                  int32_t* track, int32_t* bitRate, char16_t* title, char16_t* album,
                                  char16_t* artist, char16_t* genre, char16_t* year, int32_t* titleCount,
                                  int32_t* albumCount, int32_t* artistCount, int32_t* genreCount,
                                  int32_t* yearCount);
SONVERA_API int32_t FLACTags(SonveraTagEngine* engine, const char16_t* path, double* duration, int32_t* track,
                             int32_t* bitRate, char16_t* title, char16_t* album, char16_t* artist,
                             char16_t* genre, char16_t* year, int32_t* titleCount, int32_t* albumCount,
                             int32_t* artistCount, int32_t* genreCount, int32_t* yearCount);
SONVERA_API int32_t RealMediaTags(SonveraTagEngine* engine, const char16_t* path, double* duration,
                                  int32_t* track, int32_t* bitRate, char16_t* title, char16_t* album,
                                  char16_t* artist, char16_t* genre, char16_t* year, int32_t* titleCount,
                                  int32_t* albumCount, int32_t* artistCount, int32_t* genreCount,
                                  int32_t* yearCount);

/* The ID3v1 genre name of number 0 to 147. byteCount is in bytes (null included): when it is
 * too small, or buffer is null, it is set to the need and false is returned; a number out of
 * range sets it to 0. */
SONVERA_API bool GetGenreName(int32_t number, char16_t* buffer, int32_t* byteCount);

#ifdef __cplusplus
}
#endif

#endif
