#!/usr/bin/env python3
"""Prints what mutagen reads from audio files, as JSON, for the cross-check test."""
import json
import os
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


def describe(argument):
    # "hex:" and the bytes of the name, for names that are not UTF-8.
    path = os.fsdecode(bytes.fromhex(argument[4:])) if argument.startswith("hex:") else argument
    try:
        audio = mutagen.File(path)
        if audio is None:
            return {"error": "not recognised"}
    except Exception as error:  # a file mutagen cannot read is reported, not fatal
        return {"error": str(error)}
    info = {"length": audio.info.length, "bitrate": audio.info.bitrate / 1000.0}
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
