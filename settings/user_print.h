#pragma once
// The per-user print and preview values, read when a per-user file other than the main file
// exists. A malformed "crossboxcolor" or "zoompos" raises ConversionError; the values before
// it stay applied.
namespace vx {

void LoadUserPrintSettings();

} // namespace vx
