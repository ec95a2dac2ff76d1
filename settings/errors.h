#pragma once
// Exceptions carrying the framework's German texts. They reach the application's error box.
#include <stdexcept>
#include <string>

namespace vx {

// A text that is not a valid number, or a drive character that is no letter.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened, read, created or written.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "'<text>' ist kein gültiger Integerwert"
ConversionError InvalidIntegerError(const std::string& text);
// "Datei <name> kann nicht geöffnet werden"
FileError FileOpenError(const std::string& fileName);
// "Datei <name> kann nicht erstellt werden"
FileError FileCreateError(const std::string& fileName);

} // namespace vx
