/*
 * Resolves the mesh lazily and copies it before the first write, since MeshGenerator's cache hands
 * one mesh to every filter whose record has the same key.
 */
#include "engine/core/MeshFilter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"

namespace tg {

TG_REGISTER_COMPONENT(MeshFilter);


const std::shared_ptr<Mesh>& MeshFilter::sharedMesh() {
    if (!mesh) {
        std::string err;
        if (!generator.empty()) mesh = MeshGenerator::Generate(generator, &err);
        else if (!meshName.empty()) mesh = MeshGenerator::FromName(meshName, &err);
        if (!mesh && !err.empty()) {
            Debug::LogError("[{0}] MeshFilter: {1}", gameObject().Name(), err);
            // Leave an empty mesh so the error is reported once, not every frame.
            mesh = std::make_shared<Mesh>();
        }
    }
    // Still null, with nothing logged, when both the generator and the name are empty.
    return mesh;
}

Mesh& MeshFilter::MutableMesh() {
    sharedMesh();
    if (!mesh) mesh = std::make_shared<Mesh>();
    // The copy constructor leaves this false, so a clone of an already written object copies again
    // before its own first write.
    if (!m_Owned) {
        mesh = std::make_shared<Mesh>(*mesh);
        mesh->MarkChanged();
        m_Owned = true;
    }
    return *mesh;
}

void MeshFilter::Reflect(Reflector& r) {
    r.Field("mesh", meshName);
    r.Field("generator", generator);
}

} // namespace tg
