// The engine's process-wide state put back as a fresh process has it.
#include "engine/testing/ProcessReset.h"

#include "engine/base/Log.h"
#include "engine/draw/FontLibrary.h"
#include "engine/draw/ParticleFileCache.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/service/FileUtils.h"

namespace engine {

void resetProcessState() {
    Director::getInstance()->reset();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    TextureCache::getInstance()->removeAllTextures();
    ParticleFileCache::getInstance()->removeAllFiles();
    FontLibrary::getInstance().forgetLookups();
    FileUtils::getInstance()->forgetResolvedNames();
    log::resetOnce();
}

}  // namespace engine
