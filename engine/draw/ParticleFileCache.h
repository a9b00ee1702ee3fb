// Particle files by name, read and parsed once: every particle system made from a file shares
// its settings, so an effect that is started often (one per daubed cell) costs no file work after
// the first. Like the texture and sprite-frame caches it holds what it loaded until dropped.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/draw/PropertyList.h"

namespace engine {

class ParticleFileCache {
public:
    static ParticleFileCache* getInstance();

    // The file's settings, read on first use; null when it is missing or not a property list
    // (one warning per name; it is tried again the next time, in case it has appeared).
    std::shared_ptr<const PlistValue> find(const std::string& file);
    // Systems already made keep the settings they have; the next one reads the file again.
    void removeFile(const std::string& file);
    void removeAllFiles();
    std::size_t fileCount() const { return files_.size(); }

private:
    std::map<std::string, std::shared_ptr<const PlistValue>> files_;
};

}  // namespace engine
