#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrix {

// What makes a folder or file the same object whatever path reaches it.
struct TFileId {
    std::uint64_t Dev = 0;
    std::uint64_t Ino = 0;
    bool operator==(const TFileId&) const = default;
};

struct TFileIdHash {
    std::size_t operator()(const TFileId& id) const noexcept {
        return std::hash<std::uint64_t>()(id.Ino * 0x9E3779B97F4A7C15ull ^ id.Dev);
    }
};

// A folder the walk entered (or that holds a listed file): its name below its parent, or for a
// root (Parent < 0) the whole path, and its identity as the walk saw it. The content comparison
// reopens folders step by step along these links and checks each identity, so a folder swapped
// for a link or another folder after the walk is never entered.
struct TFolderNode {
    std::int32_t Parent = -1;
    bool FollowLinks = false; // a root from a list file: links inside the path the user wrote count
    std::string Name;         // bytes as the file system has them
    TFileId Id;
};
using TFolderTree = std::vector<TFolderNode>;

} // namespace kestrix
