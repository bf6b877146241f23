// Component and asset types by name. Filled by static registrars before main, so the maps live
// in function-local statics (no order-of-initialisation trouble between translation units).

#include "engine/core/Registry.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Assert.h"
#include "engine/core/Asset.h"

namespace tg {

namespace {
std::unordered_map<std::string, ComponentType>& Components() {
    static std::unordered_map<std::string, ComponentType> m;
    return m;
}
std::unordered_map<std::string, AssetType>& Assets() {
    static std::unordered_map<std::string, AssetType> m;
    return m;
}
// Hash map order is unspecified and can shift as types are added, so the names are copied out and
// sorted to give callers a stable list. An empty map gives an empty vector.
template <class Map>
std::vector<std::string> SortedNames(const Map& m) {
    std::vector<std::string> names;
    names.reserve(m.size());
    for (const auto& [name, type] : m) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

std::vector<std::string> Registry::ComponentTypeNames() { return SortedNames(Components()); }
std::vector<std::string> Registry::AssetTypeNames() { return SortedNames(Assets()); }

void Registry::AddComponentType(ComponentType t) {
    std::string name = t.name;
    // Checked before the insert because operator[] below would overwrite an existing entry of the
    // same name.
    TG_ASSERT(!Components().count(name), "two component types share a name (or TG_REGISTER_COMPONENT is written twice)");
    Components()[name] = std::move(t);
}

// The result points into the map itself. Later registrations leave it valid even if the table
// rehashes, since unordered_map keeps its elements in place. An unknown name gives null.
const ComponentType* Registry::FindComponentType(const std::string& name) {
    auto it = Components().find(name);
    return it == Components().end() ? nullptr : &it->second;
}

void Registry::AddAssetType(AssetType t) {
    std::string name = t.name;
    TG_ASSERT(!Assets().count(name), "two settings asset types share a name (or TG_REGISTER_ASSET is written twice)");
    Assets()[name] = std::move(t);
}

// Matching is exact and case-sensitive; null means no such asset type, and component types are not
// searched.
const AssetType* Registry::FindAssetType(const std::string& name) {
    auto it = Assets().find(name);
    return it == Assets().end() ? nullptr : &it->second;
}

} // namespace tg
