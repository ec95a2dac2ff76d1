/*
 * Builds exceptions that put the given text between fixed German parts.
 */
#include "settings/errors.h"

namespace vx {

ConversionError InvalidIntegerError(const std::string& text) {
    return ConversionError("'" + text + "' ist kein g\xC3\xBCltiger Integerwert");
}

FileError FileOpenError(const std::string& fileName) {
    // The literal is split so the escape ends before the 'f', which would otherwise be read as
    // another hex digit.
    return FileError("Datei " + fileName + " kann nicht ge\xC3\xB6" "ffnet werden");
}

FileError FileCreateError(const std::string& fileName) {
    return FileError("Datei " + fileName + " kann nicht erstellt werden");
}

} // namespace vx
