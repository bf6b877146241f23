/*
 * Writes the saved integers out as one JSON object and reads such an object back into Prefs. The
 * SavedProgress key table governs both directions: it sets which keys an export writes first and
 * decides which keys an import accepts. The text functions do the conversion, and the file
 * functions wrap them with disk access and error messages. An import works in two phases,
 * collecting checked pairs and then storing them in one call.
 */
#include "flow/ProgressTransfer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/core/Prefs.h"
#include "engine/render/QualitySettings.h"
#include "flow/SavedProgress.h"

namespace tg::ProgressTransfer {

using json = nlohmann::ordered_json;

// Ordered JSON keeps insertion order, so the table's keys come first and the leftover keys found
// in the store follow them.
std::string ExportText(int vehicleCount) {
    json out = json::object();
    for (const std::string& key : SavedProgress::AllKeys(vehicleCount, kPlayers)) {
        // "Quality" defaults to the platform's current level; every other key to 0.
        const int def = key == SavedKeys::Quality ? QualitySettings::GetQualityLevel() : 0;
        out[key] = Prefs::GetInt(key, def);
    }
    // Keys of the table beyond the roster (a vehicle since removed) are kept too.
    for (const auto& [key, value] : Prefs::All())
        if (!out.contains(key) && SavedProgress::IsKnownKey(key)) out[key] = value;
    return out.dump(2) + "\n";
}

bool Export(const std::string& file, int vehicleCount, std::string& error) {
    // Written beside the target and moved over it, so a failed write leaves the old file whole.
    const std::string tmp = file + ".tmp";
    {
        // The inner block closes the stream before the rename, since Windows normally refuses to
        // move a file that is still open.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << ExportText(vehicleCount);
        // Flushing pushes buffered data out, so a full disk shows in the stream state tested next.
        f.flush();
        if (!f) {
            error = "cannot write " + tmp;
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        // The message is built before the clean-up, because remove overwrites ec.
        error = "cannot move " + tmp + " to " + file + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool ImportText(const std::string& text, std::string& error) {
    // With exceptions off, a syntax error gives a discarded value instead of a throw.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not JSON";
        return false;
    }
    if (!doc.is_object()) {
        error = "expected one object of saved keys and their values";
        return false;
    }
    std::vector<std::pair<std::string, int>> values;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        if (!SavedProgress::IsKnownKey(key)) {
            error = "unknown key \"" + key + "\" (not a saved key of the game)";
            return false;
        }
        const json& v = it.value();
        const bool whole = v.is_number_integer() || v.is_number_unsigned();
        if (!whole) {
            error = "key \"" + key + "\": expected a whole number, got " + std::string(v.type_name()) + " " + v.dump();
            return false;
        }
        // The parser stores non-negative numbers as unsigned and negative ones as signed, so each
        // is compared in its own type: 2147483648 fails the first test, -2147483649 the second.
        if ((v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) ||
            (!v.is_number_unsigned() && (v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX))) {
            error = "key \"" + key + "\": " + v.dump() + " is outside the 32-bit range";
            return false;
        }
        values.emplace_back(key, static_cast<int>(v.get<int64_t>()));
    }
    Prefs::SetMany(values);
    return true;
}

bool Import(const std::string& file, std::string& error) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        error = "cannot read " + file;
        return false;
    }
    // An empty file ends up as empty text, which ImportText rejects as not JSON.
    std::ostringstream s;
    s << f.rdbuf();
    if (!ImportText(s.str(), error)) {
        error = file + ": " + error + "; nothing was imported";
        return false;
    }
    return true;
}

} // namespace tg::ProgressTransfer
