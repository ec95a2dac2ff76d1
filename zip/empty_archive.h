#pragma once
// minizip's directory search overlooks an end record at offset 0, so it refuses the one valid
// archive that consists of nothing else: the empty one. We recognise that archive ourselves.
#include <string>
#include <string_view>

namespace vx::zip {

// True for the bytes of an archive without entries: an end-of-directory record at offset 0
// declaring no entries, followed by exactly its comment.
bool IsEmptyArchive(std::string_view bytes);

// IsEmptyArchive on the file `name` (reads at most one record and the longest comment); with
// `folder` -1 a path, otherwise looked up below that open folder as ArchiveSource says.
bool IsEmptyArchiveFile(int folder, const std::string& name);

} // namespace vx::zip
