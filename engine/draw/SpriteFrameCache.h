// Sprite frames by name, loaded from the XML property-list sheets that sprite packers export.
// A sheet's frames can be dropped together by the sheet's file name. A sheet file is parsed once:
// adding it again (a scene that loads its sheet every time it is entered) reads the parsed sheet
// kept for its file, parsed afresh when the file's size or modification time has changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/PropertyList.h"
#include "engine/draw/SpriteFrame.h"

namespace engine {

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // Loads every frame of a sheet; its texture is the metadata's realTextureFileName or
    // textureFileName beside the sheet, else the sheet's name with ".png". False (one warning per
    // name) for a missing or malformed sheet; frames already cached under a name are replaced.
    bool addSpriteFramesWithFile(const std::string& plist);
    // The same with the texture named by the caller.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureName);
    // Reads a sheet that is already parsed (the name is used for warnings and removal).
    bool addSpriteFramesWithDictionary(const PlistValue& sheet, const std::string& plist,
                                       const std::string& textureName);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // The frame, or null with one warning per missing name.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // The frame or null, silently (for callers that try several names).
    SpriteFrame* findSpriteFrame(const std::string& name) const;

    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrames();
    size_t frameCount() const { return frames_.size(); }
    // How many sheet files are kept parsed, and forgetting them (the next add reads the file).
    size_t parsedSheetCount() const { return parsedSheets_.size(); }
    void forgetParsedSheets() { parsedSheets_.clear(); }

private:
    struct ParsedSheet {
        std::string path;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const PlistValue> sheet;
    };
    // The parsed sheet of a file; null (one warning per name) for a missing or malformed one.
    std::shared_ptr<const PlistValue> parsedSheet(const std::string& plist);

    std::map<std::string, ParsedSheet> parsedSheets_;
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::map<std::string, std::string> aliases_;
    // Which frame names each sheet brought in, and which sheet each name last came from, so that
    // dropping a sheet keeps frames a later sheet put under the same names.
    std::map<std::string, std::vector<std::string>> framesOfFile_;
    std::map<std::string, std::string> sheetOfFrame_;
};

}  // namespace engine
