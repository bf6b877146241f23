#pragma once
// Component and asset types by name, for the content loader and cloning.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace tg {

class Asset;

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;  // copy of designer fields
};

struct AssetType {
    std::string name;
    std::function<std::unique_ptr<Asset>()> create;
};

class Registry {
public:
    static void AddComponentType(ComponentType t);
    static const ComponentType* FindComponentType(const std::string& name);
    static std::vector<std::string> ComponentTypeNames();  // every registered component type, sorted
    static void AddAssetType(AssetType t);
    static const AssetType* FindAssetType(const std::string& name);
    static std::vector<std::string> AssetTypeNames();      // every registered settings asset type, sorted
};

namespace detail {
template <class T>
struct ComponentRegistrar {
    ComponentRegistrar() {
        Registry::AddComponentType({T::kTypeName, [] { return std::make_unique<T>(); },
                                    [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); }});
    }
};
template <class T>
struct AssetRegistrar {
    AssetRegistrar() {
        Registry::AddAssetType({T::kTypeName, [] { return std::make_unique<T>(); }});
    }
};
} // namespace detail

// The libraries link whole-archive (see CMakeLists.txt), so these static registrars always run.
#define TG_REGISTER_COMPONENT(Type) \
    static ::tg::detail::ComponentRegistrar<Type> s_Register_##Type
#define TG_REGISTER_ASSET(Type) \
    static ::tg::detail::AssetRegistrar<Type> s_RegisterAsset_##Type

} // namespace tg
