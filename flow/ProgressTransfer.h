#pragma once
// Saved progress to and from a JSON file (tengates-sim --export-progress / --import-progress):
// one object with every key of the saved-keys table and its value,
//
//   {"Total_Coin": 1500, "Current_Car": 2, "Current_Bike": 6, "PrchasedVehicle0": 1, ...}
//
// The export writes every key (families over the roster's vehicles and both players), unwritten
// keys with their defaults. An import checks every key and value first and changes nothing when
// one is wrong, naming it: a key the table does not know, a value that is not a whole number
// within the 32-bit range. Keys it does not list keep their values; the rest are written together.

#include <string>

namespace tg {

namespace ProgressTransfer {

inline constexpr int kPlayers = 2;   // "CameraIndex0", "CameraIndex1"

// The export's text for `vehicleCount` vehicles.
std::string ExportText(int vehicleCount);
bool Export(const std::string& file, int vehicleCount, std::string& error);
// Checks the text and, when every entry is sound, writes it to the store; false with `error`
// (naming the key) and nothing written otherwise.
bool ImportText(const std::string& text, std::string& error);
bool Import(const std::string& file, std::string& error);

} // namespace ProgressTransfer

} // namespace tg
