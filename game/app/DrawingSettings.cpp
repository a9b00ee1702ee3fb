// The game's drawing settings.
#include "game/app/DrawingSettings.h"

#include "engine/draw/Texture2D.h"

namespace DrawingSettings {

void apply() {
    engine::Texture2D::setPVRImagesHavePremultipliedAlpha(true);
}

}  // namespace DrawingSettings
