/* A C program's use of the library: the header must compile as C and the calls work from C. */
#include "sonvera.h"

#include <stdlib.h>
#include <string.h>

/* Reads the title of an MP3 file into out (capacity in characters) with the two calls of the
 * program's protocol; returns the last result, or 2 when out is too small or memory runs out. */
int32_t SonveraCReadTitle(const char16_t* path, char16_t* out, int32_t capacity, double* duration) {
    SonveraTagEngine* engine = InitializeTagEngine();
    if (engine == NULL)
        return 2;
    int32_t counts[5] = {0, 0, 0, 0, 0};
    int32_t track = 0, bitRate = 0;
    int32_t result = MPEGTags(engine, path, duration, &track, &bitRate, NULL, NULL, NULL, NULL, NULL,
                              &counts[0], &counts[1], &counts[2], &counts[3], &counts[4]);
    if (result == 0) {
        char16_t* title = malloc((size_t)counts[0] * sizeof(char16_t));
        if (title == NULL || counts[0] > capacity) {
            result = 2;
        } else {
            result = MPEGTags(engine, NULL, duration, &track, &bitRate, title, NULL, NULL, NULL, NULL,
                              &counts[0], &counts[1], &counts[2], &counts[3], &counts[4]);
            if (result == 0)
                memcpy(out, title, (size_t)counts[0] * sizeof(char16_t));
        }
        free(title);
    }
    UninitializeTagEngine(engine);
    return result;
}
