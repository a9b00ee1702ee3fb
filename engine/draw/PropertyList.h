// XML property lists (the format of sprite sheets and particle files): a value tree and the
// parser, plus the "{x,y}" and "{{x,y},{w,h}}" texts that sheets use for points and rectangles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

class PlistValue {
public:
    enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
    using Entries = std::vector<std::pair<std::string, PlistValue>>;

    PlistValue() = default;
    static PlistValue makeString(std::string text, Type type = Type::String);
    static PlistValue makeInteger(long long value);
    static PlistValue makeReal(double value);
    static PlistValue makeBoolean(bool value);
    static PlistValue makeArray(std::vector<PlistValue> items);
    static PlistValue makeDictionary(Entries entries);

    Type type() const { return type_; }
    bool isDictionary() const { return type_ == Type::Dictionary; }
    bool isArray() const { return type_ == Type::Array; }

    // Lenient readers: numbers also read from numeric strings, booleans from numbers and from
    // "true"/"false" strings; anything else gives the fallback.
    std::string asString(std::string fallback = {}) const;
    double asDouble(double fallback = 0) const;
    float asFloat(float fallback = 0) const { return static_cast<float>(asDouble(fallback)); }
    int asInt(int fallback = 0) const;
    bool asBool(bool fallback = false) const;

    const std::vector<PlistValue>& items() const { return items_; }
    // Dictionary entries in file order (empty for other types).
    const Entries& entries() const { return entries_; }
    // The value stored under `key`, or null (also when this is no dictionary).
    const PlistValue* find(std::string_view key) const;

private:
    Type type_ = Type::String;
    std::string text_;
    double number_ = 0;
    bool boolean_ = false;
    std::vector<PlistValue> items_;
    Entries entries_;
};

// Parses an XML property list; the root is the single value inside <plist> (or the document's
// root value when there is no <plist> element). nullopt with a reason in `error` for text that is
// not a well-formed property list. No external entity or DTD is ever fetched.
std::optional<PlistValue> parsePropertyList(std::string_view xml, std::string* error = nullptr);

// Reads and parses a resource file; nullopt when it is missing (one warning per name) or broken
// (one warning per name, with the parser's reason).
std::optional<PlistValue> loadPropertyList(const std::string& file);

// "{1.5,-2}" and "{{x,y},{w,h}}"; false (and the output untouched) for any other text.
bool parsePointString(std::string_view text, Vec2& out);
bool parseSizeString(std::string_view text, Size& out);
bool parseRectString(std::string_view text, Rect& out);

}  // namespace engine
