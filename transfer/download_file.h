#pragma once
// File steps of a download, all relative to the open folder of the destination: the exclusive
// temporary file "temp.fil" and its move onto the destination. No name is looked up outside
// that folder and none through a symbolic link.
#include <cstdint>
#include <string>

namespace vx {

inline constexpr const char* kTempFileLeaf = "temp.fil";

// Removes whatever has that name in `folder` (a symbolic link itself, never its target); true
// when something was removed.
bool RemoveIfExists(int folder, const std::string& leaf);

// Creates `leaf` in `folder` anew for reading and writing; fails when anything by that name
// exists, a symbolic link included. Returns the descriptor or -1.
int CreateExclusive(int folder, const std::string& leaf);

// Writes the whole buffer; false on a write error.
bool WriteAll(int fd, const char* data, std::size_t size);

// Copies everything of `in` from its start to `out` (kernel-side where possible); the byte
// count, or -1 on a read or write error.
std::int64_t CopyContent(int in, int out);

// Brings the temporary file's content onto `destination` in the same folder: an atomic rename,
// or, where rename is impossible, a kernel-side copy after which the temporary file is deleted.
// Returns the byte count now at the destination, or -1 when the destination cannot be created,
// in which case the temporary file stays, or -2 when the copy failed after the destination was
// created (the temporary file is gone). `tempFd` stays open either way.
std::int64_t MoveOntoDestination(int folder, const std::string& tempLeaf, int tempFd,
                                 const std::string& destinationLeaf);

} // namespace vx
