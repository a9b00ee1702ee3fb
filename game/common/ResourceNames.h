// The resources nearly every screen uses, named once: the click of every button, the game's three
// fonts, the purple button and the sound of a completed purchase. A screen names them in its
// block of fixed values by what they do there (`kNumberFont = ResourceNames::kSemiBoldFont`).
#pragma once

struct ResourceNames {
    static constexpr const char* kClickSound = "sounds/click.mp3";
    static constexpr const char* kPurchaseSound = "sounds/buy_success.mp3";
    // Numbers, button titles.
    static constexpr const char* kSemiBoldFont = "fonts/Rubik-SemiBold.ttf";
    // Texts and messages.
    static constexpr const char* kMediumFont = "fonts/Rubik-Medium.ttf";
    // Popup and screen titles.
    static constexpr const char* kTitleFont = "fonts/Macondo-Regular.ttf";
    static constexpr const char* kPurpleButton = "images/CommonImages/btn_purple.png";
};
