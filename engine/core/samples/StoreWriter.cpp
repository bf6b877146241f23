#include "engine/core/samples/StoreWriter.h"

#include <unistd.h>

#include <string>

#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"

namespace tg {

TG_REGISTER_COMPONENT(StoreWriter);

void StoreWriter::Update() {
    int next = Prefs::GetInt(Key) + 1;
    Prefs::SetInt(Key, next);
    // One unbuffered write per line, so a kill never leaves a printed value that was not saved.
    std::string line = std::to_string(next) + "\n";
    ssize_t written = ::write(2, line.data(), line.size());
    (void)written;
}

void StoreWriter::Reflect(Reflector& r) { r.Field("Key", Key); }

} // namespace tg
