// The game's drawing settings, in one place: the launch applies them, and so does every other
// program that draws the game's art (the screenshot programs, the gallery), so that what they
// draw is what the player sees.
#pragma once

namespace DrawingSettings {

// The sheets' compressed textures (".pvr.ccz") hold colours premultiplied by alpha, as the
// asset generator writes them. Applied before any texture is loaded: each texture keeps the
// setting it was made under.
void apply();

}  // namespace DrawingSettings
