/*
 * Error warnings shown as a message dialog with an OK button.
 */
#include "app/wizard_dialogs.h"

#include "controls/msg_layout.h"
#include "controls/ud_message.h"

namespace vx {

void WarnError(QWidget* parent, const QString& text) { UDMessageDlg(text, 0, mbOK, parent); }

} // namespace vx
