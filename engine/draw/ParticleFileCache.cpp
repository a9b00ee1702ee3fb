// The particle file cache.
#include "engine/draw/ParticleFileCache.h"

namespace engine {

// Looks a name up in a map of parsed settings and reads the file on a miss. The name is the key
// exactly as given, so two spellings of one path are parsed and held separately.
ParticleFileCache* ParticleFileCache::getInstance() {
    static ParticleFileCache cache;
    return &cache;
}

std::shared_ptr<const PlistValue> ParticleFileCache::find(const std::string& file) {
    if (auto found = files_.find(file); found != files_.end()) return found->second;
    std::optional<PlistValue> loaded = loadPropertyList(file);  // warns once when it cannot
    if (!loaded) return nullptr;
    auto settings = std::make_shared<const PlistValue>(std::move(*loaded));
    // Reached only after a successful load, so a failure leaves no entry behind.
    files_.emplace(file, settings);
    return settings;
}

void ParticleFileCache::removeFile(const std::string& file) {
    files_.erase(file);
}

void ParticleFileCache::removeAllFiles() {
    files_.clear();
}

}  // namespace engine
