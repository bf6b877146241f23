#pragma once
// Content assets: settings assets (JSON records loaded by name) and object templates.

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace tg {

class GameObject;

// A designer-made data asset. Subclasses list their fields in Reflect and register with
// TG_REGISTER_ASSET; content/resources/NAME.json holds {"type": "Settings", "fields": {...}}.
class Asset : public Object {
public:
    virtual void Reflect(Reflector& r) { (void)r; }
    virtual const char* TypeName() const = 0;
};

#define TG_ASSET(Type)                                                  \
public:                                                                 \
    static constexpr const char* kTypeName = #Type;                     \
    const char* TypeName() const override { return kTypeName; }         \
                                                                        \
private:

class Resources {
public:
    // Loads content/resources/NAME.json once and returns the cached asset (null, with one logged
    // error naming the file and the problem, when it is missing, malformed or of another type).
    static Asset* LoadAsset(const std::string& name);
    template <class T> static T* Load(const std::string& name) { return dynamic_cast<T*>(LoadAsset(name)); }

    // Object templates: content/templates/NAME.json, loaded once; never receive calls.
    static GameObject* LoadTemplate(const std::string& name);

    // Drops every cached asset and template (their references read absent afterwards).
    static void UnloadAll();

    // The content folder (default: "content" beside the executable's working copy; the runner and
    // tests set it).
    static void SetContentRoot(const std::string& path);
    static const std::string& ContentRoot();
};

} // namespace tg
