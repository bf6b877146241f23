#pragma once
// Scene singletons (the game controller, the ground detection, the mobile control panel).
//
//   class GameController : public Singleton<GameController> { TG_COMPONENT(GameController) ... };
//
// The first instance created in a scene registers itself; a later one of the same type removes
// its own component on creation and leaves the rest of its object alone. `Instance()` never
// creates or searches: it returns the registered instance, which reads absent once its object
// has been destroyed (for example with the scene that held it), so the next scene's instance
// registers itself.
//
// Derived types that need their own creation step override `AwakeSingleton()`. A derived type
// that overrides `Awake()` must call `Singleton<T>::Awake()` first, and one that lists designer
// fields must call `Singleton<T>::Reflect(r)`.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace tg {

template <class T>
class Singleton : public Behaviour {
public:
    // Keep the singleton's object alive when another scene is loaded.
    bool dontDestroyOnLoad = false;

    // The registered instance of T, or null when none is registered or it has been destroyed.
    static T* Instance() { return _Instance.Get(); }

    void Awake() override {
        if (!_Instance) {
            _Instance = Ref<T>(static_cast<T*>(this));
            if (dontDestroyOnLoad) DontDestroyOnLoad(&transform().root()->gameObject());
            AwakeSingleton();
            return;
        }
        // The duplicate goes (never the registered instance, which may sit on the same object);
        // the rest of its object stays.
        Destroy(this);
    }

    void Reflect(Reflector& r) override { r.Field("dontDestroyOnLoad", dontDestroyOnLoad); }

protected:
    // Creation step of the registered instance; empty here.
    virtual void AwakeSingleton() {}

private:
    inline static Ref<T> _Instance;
};

} // namespace tg
