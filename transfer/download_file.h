#pragma once
// File steps of a download: the exclusive temporary file and its move onto the destination.
#include <cstdint>
#include <string>

namespace vx {

// The folder part of `destination` (up to its last '/', empty without one) + "temp.fil".
std::string TempFileNameFor(const std::string& destination);

// Removes whatever has that name (a symbolic link itself, never its target); true when
// something was removed.
bool RemoveIfExists(const std::string& path);

// Creates `path` anew for reading and writing; fails when anything by that name exists, a
// symbolic link included. Returns the descriptor or -1.
int CreateExclusive(const std::string& path);

// Writes the whole buffer; false on a write error.
bool WriteAll(int fd, const char* data, std::size_t size);

// Brings the temporary file's content onto `destination`: an atomic rename (they share a
// folder), or, where rename is impossible, a kernel-side copy after which the temporary file
// is deleted. Returns the byte count now at the destination, or -1 when the destination
// cannot be created, in which case the temporary file stays, or -2 when the copy failed after
// the destination was created (the temporary file is gone). `tempFd` stays open either way.
std::int64_t MoveOntoDestination(const std::string& tempPath, int tempFd,
                                 const std::string& destination);

} // namespace vx
