#pragma once
// The German lines that tell the user what unpacking and saving did. Pure functions.
#include <string>
#include <vector>

#include "zip/mini_zip.h"

namespace vx {

// A system error number in words ("kein Platz mehr auf dem Datenträger").
std::string SystemErrorText(int error);

// What stopped an unpack, naming the member: "„daten/x.txt“: die Datei kann nicht geschrieben
// werden (kein Platz mehr auf dem Datenträger)". Empty for a complete unpack.
std::string UnpackProblemText(const UnzipReport& report);

// What a save did: "Gespeichert in <folder>: <name>, <name>" when `problem` is empty, else
// "Nicht gespeichert in <folder>: <problem>" or, when some files were written,
// "Nur teilweise gespeichert in <folder> (<names>): <problem>".
std::string SaveLine(const std::string& folder, const std::vector<std::string>& names,
                     const std::string& problem);

} // namespace vx
