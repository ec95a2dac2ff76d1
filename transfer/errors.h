#pragma once
// Exceptions that reach the caller with the program's German texts as what().
#include <stdexcept>
#include <string>

namespace vx {

// A text that is not a whole number: "'<text>' ist kein gültiger Integerwert".
class ConversionError : public std::runtime_error {
  public:
    explicit ConversionError(const std::string& text)
        : std::runtime_error("'" + text + "' ist kein g\xC3\xBCltiger Integerwert") {}
};

// A file that cannot be created: "Datei <name> kann nicht erstellt werden".
class FileCreateError : public std::runtime_error {
  public:
    explicit FileCreateError(const std::string& fileName)
        : std::runtime_error("Datei " + fileName + " kann nicht erstellt werden") {}
};

} // namespace vx
