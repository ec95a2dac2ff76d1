// Entry actions of the information pages and the download page. The information query and
// the download step are built in their own modules; until then entering these pages only
// applies their button states.
#include "app/wizupdate.h"

namespace vx {

void TWizUpdate::ShowUpdateInfoPrimary() {}
void TWizUpdate::ShowUpdateInfoAlternative() {}
void TWizUpdate::RunDownload() {}

} // namespace vx
