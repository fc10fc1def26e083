#!/usr/bin/env python3
"""Prints what mutagen reads from audio files, as JSON, for the cross-check test."""
import json
import sys

import mutagen
from mutagen.asf import ASF


def first(tags, *names):
    for name in names:
        if tags is not None and name in tags:
            value = tags[name]
            value = value[0] if isinstance(value, list) else value
            return str(value)
    return ""


def describe(path):
    audio = mutagen.File(path)
    info = {"path": path, "length": audio.info.length, "bitrate": audio.info.bitrate / 1000.0}
    if isinstance(audio, ASF):
        tags = audio.tags
        info.update(title=first(tags, "Title"), artist=first(tags, "Author"),
                    album=first(tags, "WM/AlbumTitle"), genre=first(tags, "WM/Genre"))
        return info
    easy = mutagen.File(path, easy=True)
    tags = easy.tags
    info.update(title=first(tags, "title"), artist=first(tags, "artist", "performer"),
                album=first(tags, "album"), genre=first(tags, "genre"), date=first(tags, "date"),
                track=first(tags, "tracknumber"))
    return info


print(json.dumps([describe(path) for path in sys.argv[1:]], ensure_ascii=False))
