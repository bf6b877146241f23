// Saved progress to and from JSON: every key of the table goes out, an import checks everything
// before it writes anything, and the keys it accepts are the table's own.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FlowWorld.h"
#include "flow/ProgressTransfer.h"
#include "flow/SavedProgress.h"

namespace tg::testing {
namespace {

using Transfer = FlowWorld;

// Most of the expected keys are never set here, so the export has to list a key even when the
// store has no value for it. The argument 6 asks for the ownership keys 0 to 5, and vehicle 9
// comes on top because it is stored.
TEST_F(Transfer, ExportListsEveryKeyAndImportBringsThemBack) {
    Prefs::SetInt("Total_Coin", 1234);
    Prefs::SetInt("PrchasedVehicle3", 1);
    Prefs::SetInt("CameraIndex1", 2);
    Prefs::SetInt("PrchasedVehicle9", 1);   // beyond a roster of 6: kept all the same
    const auto out = nlohmann::json::parse(ProgressTransfer::ExportText(6));
    for (const char* key : {"Total_Coin", "Current_Car", "Current_Bike", "PrchasedVehicle0", "PrchasedVehicle5",
                            "Current_Level_number", "Level_index_number", "CameraIndex0", "CameraIndex1", "GamePadP1",
                            "GamePadP2", "Quality", "PrchasedVehicle9"})
        EXPECT_TRUE(out.contains(key)) << key;
    EXPECT_EQ(out["Total_Coin"], 1234);
    EXPECT_EQ(out["PrchasedVehicle3"], 1);

    // Empties the store, so the values read below can only come from the import.
    Prefs::UseMemory();
    std::string error;
    ASSERT_TRUE(ProgressTransfer::ImportText(out.dump(), error)) << error;
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 1234);
    EXPECT_EQ(Prefs::GetInt("CameraIndex1"), 2);
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle9"), 1);
}

// One text that must be refused, with the part of the error message that tells why.
struct BadImport {
    const char* name;
    const char* text;
    const char* mentions;
};

class RefusedImport : public FlowWorld, public ::testing::WithParamInterface<BadImport> {};

// The store holds 50 and most of the texts offer 9 for the same key, so a partly applied import
// would show up as 9.
TEST_P(RefusedImport, ChangesNothingAndNamesTheKey) {
    Prefs::SetInt("Total_Coin", 50);
    std::string error;
    EXPECT_FALSE(ProgressTransfer::ImportText(GetParam().text, error));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 50) << "the good key before the bad one is not written either";
}

// The quotes in the expected message tie it to the exact key, as Total_coin differs from
// Total_Coin only in case. 4294967296 is 2 to the power 32, which would become 0 if cut to 32
// bits. The last two texts fail before any key is looked at, so their messages name none.
INSTANTIATE_TEST_SUITE_P(
    Transfer, RefusedImport,
    ::testing::Values(BadImport{"unknown_key", R"({"Total_Coin": 9, "Total_coin": 1})", "\"Total_coin\""},
                      BadImport{"leading_zero", R"({"Total_Coin": 9, "PrchasedVehicle03": 1})", "\"PrchasedVehicle03\""},
                      BadImport{"text_value", R"({"Total_Coin": 9, "Current_Car": "2"})", "\"Current_Car\""},
                      BadImport{"fraction", R"({"Total_Coin": 9, "Quality": 1.5})", "\"Quality\""},
                      BadImport{"too_big", R"({"Total_Coin": 9, "GamePadP2": 4294967296})", "\"GamePadP2\""},
                      BadImport{"not_an_object", "[1, 2]", "expected one object"},
                      BadImport{"not_json", "{\"Total_Coin\": ", "not JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

// A family key is its prefix plus a plain decimal number: 0 and 12 pass, while a missing number, a
// sign, a leading zero or a letter is refused. Case matters too.
TEST(SavedKeyNames, TableKeysAndFamilies) {
    for (const char* key : {"Total_Coin", "PrchasedVehicle0", "PrchasedVehicle12", "CameraIndex1", "Quality"})
        EXPECT_TRUE(SavedProgress::IsKnownKey(key)) << key;
    for (const char* key : {"total_coin", "PrchasedVehicle", "PrchasedVehicle-1", "PrchasedVehicle01", "CameraIndexA", "Coins"})
        EXPECT_FALSE(SavedProgress::IsKnownKey(key)) << key;
}

} // namespace
} // namespace tg::testing
