/*
 * Turns the raw integers in Prefs into answers about ownership and level progress, and defines
 * which key names count as saved progress. Nothing is cached here: each question reads the store
 * again, so a write shows in the next answer. The key table feeds both the expansion into full
 * names and the check of a single name.
 */
#include "flow/SavedProgress.h"

#include "engine/core/Prefs.h"

namespace tg {

std::string SavedKeys::PurchasedVehicleKey(int vehicleIndex) { return PurchasedVehicle + std::to_string(vehicleIndex); }
std::string SavedKeys::CameraIndexKey(int player) { return CameraIndex + std::to_string(player); }

namespace SavedProgress {

bool IsOwned(int vehicleIndex) { return Prefs::GetInt(SavedKeys::PurchasedVehicleKey(vehicleIndex)) == 1; }

// With 0 levels recorded only level 1 passes (0 <= 0); with 3 recorded, levels 1 to 4 do.
bool IsLevelOpen(int level) { return level >= 1 && level - 1 <= Prefs::GetInt(SavedKeys::CurrentLevelNumber); }

int LevelToStart() {
    int index = Prefs::GetInt(SavedKeys::LevelIndexNumber);
    return index == 0 || index > kLevelCount ? 1 : index;
}

// Finishing build index 10 stores 11, which LevelToStart then turns back into 1.
void RecordLevelDone(int activeBuildIndex) {
    Prefs::SetInt(SavedKeys::CurrentLevelNumber, Prefs::GetInt(SavedKeys::CurrentLevelNumber) + 1);
    Prefs::SetInt(SavedKeys::LevelIndexNumber, activeBuildIndex + 1);
}

const std::vector<KeyInfo>& KeyTable() {
    static const std::vector<KeyInfo> table = {
        {SavedKeys::TotalCoin},          {SavedKeys::CurrentCar},       {SavedKeys::CurrentBike},
        {SavedKeys::PurchasedVehicle, true}, {SavedKeys::CurrentLevelNumber}, {SavedKeys::LevelIndexNumber},
        {SavedKeys::CameraIndex, true},  {SavedKeys::GamePadP1},        {SavedKeys::GamePadP2},
        {SavedKeys::Quality},
    };
    return table;
}

std::vector<std::string> AllKeys(int vehicleCount, int playerCount) {
    std::vector<std::string> out;
    for (const KeyInfo& k : KeyTable()) {
        if (!k.family) {
            out.push_back(k.name);
            continue;
        }
        // Vehicles set the count for one family only; a new family in the table would be counted
        // by players unless this choice is extended.
        const int count = k.name == SavedKeys::PurchasedVehicle ? vehicleCount : playerCount;
        for (int i = 0; i < count; ++i) out.push_back(k.name + std::to_string(i));
    }
    return out;
}

bool IsKnownKey(const std::string& key) {
    for (const KeyInfo& k : KeyTable()) {
        if (!k.family) {
            if (key == k.name) return true;
            continue;
        }
        // A bare family name such as "CameraIndex" is refused: at least one digit must follow.
        if (key.size() <= k.name.size() || key.compare(0, k.name.size(), k.name) != 0) continue;
        // Plain decimal digits without leading zeros, as the writers form them.
        const std::string digits = key.substr(k.name.size());
        // Nine digits at most keep the number within an int. "CameraIndex0" passes and
        // "CameraIndex07" does not. The roster size is not checked, which is what lets an export
        // keep removed vehicles.
        if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) continue;
        bool allDigits = true;
        for (char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
        if (allDigits) return true;
    }
    return false;
}

} // namespace SavedProgress
} // namespace tg
