#pragma once
// Everything the game remembers between runs: integers in the key-value store (Prefs), read when
// needed and written the moment the state changes. This header is the one list of the keys, with
// the rules that hold between them; the menus, the finish and game-over flows, the camera and the
// coin counter call Prefs with these names.
//
//   Prefs::SetInt(SavedKeys::TotalCoin, Prefs::GetInt(SavedKeys::TotalCoin) + 5);
//   bool owned = SavedProgress::IsOwned(3);            // "PrchasedVehicle3" == 1
//   SceneManager::LoadSceneAsync(SavedProgress::LevelToStart());

#include <string>
#include <vector>

namespace tg {

namespace SavedKeys {
inline constexpr const char* TotalCoin = "Total_Coin";                   // coin balance
inline constexpr const char* CurrentCar = "Current_Car";                 // selected car (vehicle index)
inline constexpr const char* CurrentBike = "Current_Bike";               // selected motorbike (vehicle index)
inline constexpr const char* PurchasedVehicle = "PrchasedVehicle";       // + vehicle index: 1 = owned
inline constexpr const char* CurrentLevelNumber = "Current_Level_number"; // levels finished or skipped
inline constexpr const char* LevelIndexNumber = "Level_index_number";    // build index the level menu starts
inline constexpr const char* CameraIndex = "CameraIndex";                // + player number: camera preset
inline constexpr const char* GamePadP1 = "GamePadP1";
inline constexpr const char* GamePadP2 = "GamePadP2";
inline constexpr const char* Quality = "Quality";                        // default: the platform's quality level

// "PrchasedVehicle" + n and "CameraIndex" + p: the number in plain decimal digits.
std::string PurchasedVehicleKey(int vehicleIndex);
std::string CameraIndexKey(int player);
} // namespace SavedKeys

namespace SavedProgress {

// Levels are build indices 1 … kLevelCount; build index 0 is the main menu.
inline constexpr int kMenuBuildIndex = 0;
inline constexpr int kLevelCount = 10;

// Ownership as the store says it: "PrchasedVehicle" + n equals 1 (any other value: not owned).
bool IsOwned(int vehicleIndex);
// Level i (1 … 10) is open when i ≤ "Current_Level_number" + 1.
bool IsLevelOpen(int level);
// The build index the level menu's start action loads: "Level_index_number" when it is 1 … 10,
// else 1.
int LevelToStart();
// A finish or a skip of the level at `activeBuildIndex`, in this order: "Current_Level_number"
// + 1, then "Level_index_number" = activeBuildIndex + 1. Call it at the moment of the finish or
// skip, before any panel or scene change.
void RecordLevelDone(int activeBuildIndex);

// The keys of the store's table, for export and import. `family` keys are "name" + a number of
// 0 … familyCount − 1 (vehicle indices, player numbers).
struct KeyInfo {
    std::string name;
    bool family = false;
};
const std::vector<KeyInfo>& KeyTable();
// Every key the table names that applies to a game with `vehicleCount` vehicles and
// `playerCount` players, families expanded, in table order.
std::vector<std::string> AllKeys(int vehicleCount, int playerCount);
// True when `key` is a key of the table ("Total_Coin", "PrchasedVehicle12", "CameraIndex0").
bool IsKnownKey(const std::string& key);

} // namespace SavedProgress

} // namespace tg
