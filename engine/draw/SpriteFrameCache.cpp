// The sprite-frame cache and the sheet reader.
#include "engine/draw/SpriteFrameCache.h"

#include <cmath>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/draw/Resources.h"

namespace engine {

// Reads packer sheets into a table of named frames and answers lookups by name or alias. A file
// passes through parsedSheet, which reuses or makes the parsed tree; addSpriteFramesWithDictionary
// then settles format and texture, and readFrame turns each entry into a FrameRecord from which a
// SpriteFrame is made and stored. framesOfFile_ and sheetOfFrame_ record where frames came from,
// so that a sheet can be dropped without taking frames that others now own. Parsed trees live
// apart from the frames: removing frames leaves them, so adding the same unchanged file again
// skips the parse.
SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache cache;
    return &cache;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return addSpriteFramesWithFile(plist, "");
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                               const std::string& textureName) {
    std::shared_ptr<const PlistValue> sheet = parsedSheet(plist);
    if (!sheet) return false;
    return addSpriteFramesWithDictionary(*sheet, plist, textureName);
}

std::shared_ptr<const PlistValue> SpriteFrameCache::parsedSheet(const std::string& plist) {
    std::string path = resources::fullPath(plist);
    std::error_code sizeError, timeError;
    std::uintmax_t size = path.empty() ? 0 : std::filesystem::file_size(path, sizeError);
    auto modified = path.empty() ? std::filesystem::file_time_type{}
                                 : std::filesystem::last_write_time(path, timeError);
    // Without a path, size and time there is nothing to compare, so the sheet is neither reused
    // nor kept; the load below still runs and gives the warning.
    bool known = !path.empty() && !sizeError && !timeError;
    if (auto found = parsedSheets_.find(plist); found != parsedSheets_.end()) {
        const ParsedSheet& kept = found->second;
        if (known && kept.path == path && kept.size == size && kept.modified == modified)
            return kept.sheet;
        parsedSheets_.erase(found);
    }
    auto loaded = loadPropertyList(plist);  // warns once for a missing or broken file
    if (!loaded) return nullptr;
    auto sheet = std::make_shared<const PlistValue>(std::move(*loaded));
    // Size and time were read before the parse, so a file rewritten in between normally differs
    // from the kept stamp at the next call and is parsed again.
    if (known) parsedSheets_[plist] = ParsedSheet{path, size, modified, sheet};
    return sheet;
}

namespace {

std::string textureOfSheet(const PlistValue& sheet, const std::string& plist) {
    if (const PlistValue* meta = sheet.find("metadata")) {
        for (const char* key : {"realTextureFileName", "textureFileName"}) {
            if (const PlistValue* name = meta->find(key)) {
                std::string file = name->asString();
                if (!file.empty()) return resources::folderOf(plist) + file;
            }
        }
    }
    std::string base = plist;
    auto dot = base.find_last_of('.');
    // Swaps the extension: "ui/a.plist" gives "ui/a.png". The dot counts only past the first
    // character of the last path part, so "v1.2/sheet" gives "v1.2/sheet.png". Without a slash,
    // npos + 1 wraps to 0 and the test still holds.
    if (dot != std::string::npos && dot > base.find_last_of('/') + 1) base.erase(dot);
    return base + ".png";
}

// A frame's picture as the sheet describes it, in any of the packers' formats 0 to 3.
struct FrameRecord {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases;
};

// Used per frame when the metadata gives no format. Formats 1 and 2 share the "frame" key; 2 is
// the wider reading, as a missing "rotated" flag simply counts as false.
int guessFormat(const PlistValue& frame) {
    if (frame.find("textureRect")) return 3;
    if (frame.find("frame")) return 2;
    return 0;
}

bool readString(const PlistValue& frame, const char* key, auto parse, auto& out) {
    const PlistValue* value = frame.find(key);
    return value && parse(value->asString(), out);
}

bool readFrame(const PlistValue& frame, int format, FrameRecord& out, std::string& why) {
    if (!frame.isDictionary()) {
        why = "not a dictionary";
        return false;
    }
    auto number = [&](const char* key, float fallback) {
        const PlistValue* v = frame.find(key);
        return v ? v->asFloat(fallback) : fallback;
    };
    auto flag = [&](const char* key) {
        const PlistValue* v = frame.find(key);
        return v && v->asBool();
    };
    switch (format) {
        case 0: {
            if (!frame.find("width") || !frame.find("height")) {
                why = "no width or height";
                return false;
            }
            out.rect = {number("x", 0), number("y", 0), number("width", 0), number("height", 0)};
            out.offset = {number("offsetX", 0), number("offsetY", 0)};
            // Some packers write the untrimmed size negated; its magnitude is what counts.
            out.originalSize = {std::fabs(number("originalWidth", out.rect.size.width)),
                                std::fabs(number("originalHeight", out.rect.size.height))};
            break;
        }
        case 1:
        case 2: {
            if (!readString(frame, "frame", parseRectString, out.rect)) {
                why = "no readable \"frame\" rectangle";
                return false;
            }
            out.rotated = format == 2 && flag("rotated");
            readString(frame, "offset", parsePointString, out.offset);
            // Set first, so a frame without "sourceSize" counts as untrimmed.
            out.originalSize = out.rect.size;
            readString(frame, "sourceSize", parseSizeString, out.originalSize);
            break;
        }
        case 3: {
            if (!readString(frame, "textureRect", parseRectString, out.rect)) {
                why = "no readable \"textureRect\" rectangle";
                return false;
            }
            out.rotated = flag("textureRotated");
            readString(frame, "spriteOffset", parsePointString, out.offset);
            out.originalSize = out.rect.size;
            readString(frame, "spriteSourceSize", parseSizeString, out.originalSize);
            if (const PlistValue* aliases = frame.find("aliases"); aliases && aliases->isArray())
                for (const PlistValue& alias : aliases->items())
                    if (!alias.asString().empty()) out.aliases.push_back(alias.asString());
            break;
        }
        default:
            why = "unknown format";
            return false;
    }
    // Written as a negated test so that NaN, which fails each comparison, is refused as well. Zero
    // sizes pass.
    if (!(out.rect.size.width >= 0 && out.rect.size.height >= 0 && out.rect.origin.x >= 0 &&
          out.rect.origin.y >= 0)) {
        why = "negative rectangle";
        return false;
    }
    return true;
}

}  // namespace

// Both false returns come before anything is stored, so they leave the cached frames as they were.
// Past them the result is true even if single frames are skipped.
bool SpriteFrameCache::addSpriteFramesWithDictionary(const PlistValue& sheet,
                                                     const std::string& plist,
                                                     const std::string& textureName) {
    const PlistValue* frames = sheet.find("frames");
    if (!frames || !frames->isDictionary()) {
        log::warnOnce("bad-sheet:" + plist, "sprite sheet " + plist + " has no frames dictionary");
        return false;
    }
    int format = -1;
    if (const PlistValue* meta = sheet.find("metadata")) {
        if (const PlistValue* f = meta->find("format")) {
            format = f->asInt(-1);
            if (format < 0 || format > 3) {
                log::warnOnce("bad-sheet:" + plist,
                              "sprite sheet " + plist + " has unknown format " + f->asString());
                return false;
            }
        }
    }
    std::string texture = textureName.empty() ? textureOfSheet(sheet, plist) : textureName;
    // Creates the entry even if no frame turns out readable, so the sheet counts as loaded. The
    // reference stays valid through the loop because nothing there touches framesOfFile_.
    std::vector<std::string>& names = framesOfFile_[plist];
    for (const auto& [name, value] : frames->entries()) {
        FrameRecord record;
        std::string why;
        if (!readFrame(value, format >= 0 ? format : guessFormat(value), record, why)) {
            log::warnOnce("bad-frame:" + plist + ":" + name,
                          "sprite sheet " + plist + ": frame " + name + " skipped: " + why);
            continue;
        }
        SpriteFrame* frame = SpriteFrame::create(texture, record.rect, record.rotated,
                                                 record.offset, record.originalSize);
        if (!frame) continue;
        addSpriteFrame(frame, name);
        // Must come after addSpriteFrame, which erases the name's owner.
        sheetOfFrame_[name] = plist;
        names.push_back(name);
        // Aliases store the name, not the frame, so they follow a later replacement under that
        // name.
        for (const std::string& alias : record.aliases) aliases_[alias] = name;
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return framesOfFile_.count(plist) != 0;
}

// Forgetting the owner makes a frame added by hand independent of sheets:
// removeSpriteFramesFromFile then passes over it, even where a sheet had brought in the same name.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    frames_[name] = frame;
    sheetOfFrame_.erase(name);
}

// A real frame name wins over an alias, and an alias is followed one step only.
SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) const {
    if (auto found = frames_.find(name); found != frames_.end()) return found->second.get();
    if (auto alias = aliases_.find(name); alias != aliases_.end()) {
        if (auto found = frames_.find(alias->second); found != frames_.end())
            return found->second.get();
    }
    return nullptr;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    SpriteFrame* frame = findSpriteFrame(name);
    if (!frame) log::warnOnce("missing-frame:" + name, "sprite frame not found: " + name);
    return frame;
}

// Given only an alias, this drops the alias and the frame stays. Given a frame's name, aliases to
// it remain but find nothing until that name is filled again.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
    aliases_.erase(name);
    sheetOfFrame_.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto found = framesOfFile_.find(plist);
    if (found == framesOfFile_.end()) return;
    for (const std::string& name : found->second) {
        auto owner = sheetOfFrame_.find(name);
        // If sheets A and B both bring "hero" and B came last, dropping A skips it. A sheet added
        // twice lists its names twice; the second pass finds no owner and moves on.
        if (owner == sheetOfFrame_.end() || owner->second != plist) continue;
        frames_.erase(name);
        sheetOfFrame_.erase(owner);
    }
    // Runs once the frames are gone, as it drops each alias whose target no longer exists,
    // whichever sheet it came from.
    for (auto it = aliases_.begin(); it != aliases_.end();)
        it = frames_.count(it->second) ? std::next(it) : aliases_.erase(it);
    // Last, because the loop over the names reads the list this erases.
    framesOfFile_.erase(found);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    aliases_.clear();
    framesOfFile_.clear();
    sheetOfFrame_.clear();
}

}  // namespace engine
