#pragma once
// minizip's directory search overlooks an end record at offset 0, so it refuses the one valid
// archive that consists of nothing else: the empty one. We recognise that archive ourselves.
#include <string>
#include <string_view>

namespace vx::zip {

// True for the bytes of an archive without entries: an end-of-directory record at offset 0
// declaring no entries, followed by exactly its comment.
bool IsEmptyArchive(std::string_view bytes);

// IsEmptyArchive on the file at `path` (reads at most one record and the longest comment).
bool IsEmptyArchiveFile(const std::string& path);

} // namespace vx::zip
