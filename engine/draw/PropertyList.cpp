// XML property lists read with libxml2.
#include "engine/draw/PropertyList.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "engine/base/Log.h"
#include "engine/draw/Resources.h"

namespace engine {

// Turns XML property lists into trees of PlistValue and reads the brace strings used for points,
// sizes and rectangles. loadPropertyList() fetches the bytes, parsePropertyList() has libxml2
// build a document, and convert() walks that document recursively. Parsing is strict, so one bad
// element rejects the whole list, while the getters are lenient and answer a value of the wrong
// kind with the caller's fallback. Brace strings stay plain strings in the tree until a caller
// passes them to parsePointString(), parseSizeString() or parseRectString().
PlistValue PlistValue::makeString(std::string text, Type type) {
    PlistValue v;
    v.type_ = type;
    v.text_ = std::move(text);
    return v;
}

PlistValue PlistValue::makeInteger(long long value) {
    PlistValue v;
    v.type_ = Type::Integer;
    // Integers and reals share one double field, which holds whole numbers exactly up to 2^53.
    v.number_ = static_cast<double>(value);
    return v;
}

PlistValue PlistValue::makeReal(double value) {
    PlistValue v;
    v.type_ = Type::Real;
    v.number_ = value;
    return v;
}

PlistValue PlistValue::makeBoolean(bool value) {
    PlistValue v;
    v.type_ = Type::Boolean;
    v.boolean_ = value;
    // Mirrors the flag as 1 or 0 so that asDouble() and asBool() can read number_ for booleans as
    // well.
    v.number_ = value ? 1 : 0;
    return v;
}

PlistValue PlistValue::makeArray(std::vector<PlistValue> items) {
    PlistValue v;
    v.type_ = Type::Array;
    v.items_ = std::move(items);
    return v;
}

PlistValue PlistValue::makeDictionary(Entries entries) {
    PlistValue v;
    v.type_ = Type::Dictionary;
    v.entries_ = std::move(entries);
    return v;
}

namespace {

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A whole-text number; nullopt for anything with trailing junk, so "12px" is not 12.
std::optional<double> toNumber(std::string_view text) {
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
    std::string s(trim(text));
    if (s.empty()) return std::nullopt;
    // strtod does not clear errno, so an older ERANGE would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(s.c_str(), &end);
    // The end must be that of the whole text, and a result out of range such as "1e999" is
    // refused. "nan" and "inf" do pass, so callers that need a finite value must test for it.
    if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace

std::string PlistValue::asString(std::string fallback) const {
    switch (type_) {
        case Type::String:
        case Type::Date:
        case Type::Data:
            return text_;
        case Type::Integer: {
            char buf[32];
            // Printed as a whole number, so no decimal point or exponent appears.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(number_));
            return ec == std::errc() ? std::string(buf, end) : fallback;
        }
        case Type::Real: {
            char buf[64];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // double, so 0.1 gives "0.1".
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number_);
            return ec == std::errc() ? std::string(buf, end) : fallback;
        }
        case Type::Boolean:
            return boolean_ ? "true" : "false";
        default:
            return fallback;
    }
}

double PlistValue::asDouble(double fallback) const {
    switch (type_) {
        case Type::Integer:
        case Type::Real:
        case Type::Boolean:
            return number_;
        case Type::String:
            // Numeric strings count as numbers: " 12 " gives 12, while "12px" gives the fallback.
            return toNumber(text_).value_or(fallback);
        default:
            return fallback;
    }
}

int PlistValue::asInt(int fallback) const {
    double d = asDouble(static_cast<double>(fallback));
    // The test must precede the cast, because casting a double outside the range of int is
    // undefined. Within it the cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) return fallback;  // also NaN
    return static_cast<int>(d);
}

bool PlistValue::asBool(bool fallback) const {
    switch (type_) {
        case Type::Boolean:
        case Type::Integer:
        case Type::Real:
            return number_ != 0;
        case Type::String: {
            std::string_view t = trim(text_);
            // The words are matched by exact case, and other text is tried as a number: "0" is
            // false, "2" is true and "yes" gives the fallback.
            if (t == "true" || t == "YES") return true;
            if (t == "false" || t == "NO") return false;
            if (auto n = toNumber(t)) return *n != 0;
            return fallback;
        }
        default:
            return fallback;
    }
}

const PlistValue* PlistValue::find(std::string_view key) const {
    // A value that is not a dictionary has no entries, so the search gives null for it. The
    // returned pointer refers into this value and is valid only while the value lives unchanged.
    for (const auto& [k, v] : entries_)
        if (k == key) return &v;
    return nullptr;
}

namespace {

// Nesting deeper than any sheet or particle file needs is refused rather than recursed into.
constexpr int kMaxDepth = 64;

std::string nameOf(const xmlNode* n) {
    return reinterpret_cast<const char*>(n->name);
}

std::string textOf(const xmlNode* n) {
    // xmlNodeGetContent returns a fresh copy that the caller must release with xmlFree; the
    // unique_ptr does so after the text is copied. A null result becomes an empty string.
    std::unique_ptr<xmlChar, void (*)(void*)> content(xmlNodeGetContent(n), xmlFree);
    return content ? reinterpret_cast<const char*>(content.get()) : "";
}

// Skips the whitespace text and comments between elements. A node that is already an element is
// returned as it is, so callers step on by passing c->next.
const xmlNode* nextElement(const xmlNode* n) {
    while (n && n->type != XML_ELEMENT_NODE) n = n->next;
    return n;
}

std::optional<PlistValue> convert(const xmlNode* n, int depth, std::string& error) {
    // The outermost value has depth 0, so 64 further levels are accepted and the next is refused.
    // This bounds the stack that the recursion can use.
    if (depth > kMaxDepth) {
        error = "nesting too deep";
        return std::nullopt;
    }
    std::string name = nameOf(n);
    using T = PlistValue::Type;
    if (name == "string") return PlistValue::makeString(textOf(n));
    if (name == "date") return PlistValue::makeString(textOf(n), T::Date);
    // Kept as its encoded text, without the whitespace around it; nothing is decoded here.
    if (name == "data") return PlistValue::makeString(std::string(trim(textOf(n))), T::Data);
    if (name == "true") return PlistValue::makeBoolean(true);
    if (name == "false") return PlistValue::makeBoolean(false);
    if (name == "integer" || name == "real") {
        std::string text = textOf(n);
        // Both elements use the same number reader, so an <integer> may hold "1e3", and one
        // holding "1.5" is cut to 1 below.
        auto number = toNumber(text);
        if (!number) {
            error = "bad <" + name + "> value \"" + text + "\"";
            return std::nullopt;
        }
        if (name == "real") return PlistValue::makeReal(*number);
        // The limits lie just inside the range of long long, about 9.22e18, since the cast below
        // is undefined beyond it. The negated form refuses NaN too.
        if (!(*number >= -9.2e18 && *number <= 9.2e18)) {
            error = "<integer> out of range: " + text;
            return std::nullopt;
        }
        return PlistValue::makeInteger(static_cast<long long>(*number));
    }
    if (name == "array") {
        std::vector<PlistValue> items;
        for (const xmlNode* c = nextElement(n->children); c; c = nextElement(c->next)) {
            auto item = convert(c, depth + 1, error);
            // One bad item fails the whole array, and the error text set deeper down is passed up
            // unchanged.
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
        return PlistValue::makeArray(std::move(items));
    }
    if (name == "dict") {
        PlistValue::Entries entries;
        for (const xmlNode* c = nextElement(n->children); c; c = nextElement(c->next)) {
            // The children of a <dict> must alternate between key and value, and each pass of the
            // loop takes one such pair.
            if (nameOf(c) != "key") {
                error = "<dict> holds <" + nameOf(c) + "> where a <key> belongs";
                return std::nullopt;
            }
            std::string key = textOf(c);
            const xmlNode* valueNode = nextElement(c->next);
            if (!valueNode) {
                error = "key \"" + key + "\" has no value";
                return std::nullopt;
            }
            // If a key is followed directly by another <key>, this call fails with "unknown
            // element <key>".
            auto value = convert(valueNode, depth + 1, error);
            if (!value) return std::nullopt;
            // A repeated key keeps its last value, as property-list readers do.
            bool replaced = false;
            for (auto& entry : entries)
                if (entry.first == key) {
                    entry.second = std::move(*value);
                    replaced = true;
                }
            // A repeated key stays at its first position: a=1, b=2, a=3 becomes a=3, b=2.
            if (!replaced) entries.emplace_back(std::move(key), std::move(*value));
            // Steps onto the value so that the loop goes on with the next key after it.
            c = valueNode;
        }
        return PlistValue::makeDictionary(std::move(entries));
    }
    error = "unknown element <" + name + ">";
    return std::nullopt;
}

void silence(void*, const char*, ...) {}

}  // namespace

std::optional<PlistValue> parsePropertyList(std::string_view xml, std::string* error) {
    std::string reason;
    // Callers may pass no error string, so the reason is stored only where there is a place for
    // it.
    auto fail = [&](std::string why) -> std::optional<PlistValue> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // xmlReadMemory takes the length as an int, so a larger size must be refused before the cast.
    if (xml.size() > static_cast<size_t>(INT32_MAX)) return fail("file too large");
    // Parser messages go into the returned reason, not onto standard error.
    xmlSetGenericErrorFunc(nullptr, silence);
    // The document is freed on every way out; the returned values hold their own copies of its
    // text. XML_PARSE_NONET keeps the parser from fetching anything over the network, such as a
    // DTD named in the file.
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "plist.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc) {
        const xmlError* last = xmlGetLastError();
        // The message belongs to libxml2 and usually ends in a line break, so it is trimmed and
        // copied.
        std::string why = last && last->message ? std::string(trim(last->message)) : "not XML";
        return fail("not well-formed XML: " + why);
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return fail("empty document");
    const xmlNode* value = root;
    // The <plist> wrapper is optional, and only the first element inside it is read.
    if (nameOf(root) == "plist") {
        value = nextElement(root->children);
        if (!value) return fail("<plist> holds no value");
    }
    auto result = convert(value, 0, reason);
    if (!result) return fail(reason);
    return result;
}

std::optional<PlistValue> loadPropertyList(const std::string& file) {
    std::string bytes;
    // A failed read returns without a message from this function; the warning below covers only
    // content that does not parse.
    if (!resources::read(file, bytes)) return std::nullopt;
    std::string error;
    auto value = parsePropertyList(bytes, &error);
    if (!value)
        log::warnOnce("bad-plist:" + file, "cannot read property list " + file + ": " + error);
    return value;
}

namespace {

// Splits "{a,b}" into its two top-level parts; nested braces stay whole.
bool splitPair(std::string_view text, std::string_view& first, std::string_view& second) {
    text = trim(text);
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
    // For "{{0,1},{20,30}}" this leaves "{0,1},{20,30}", whose only comma outside braces splits it
    // into "{0,1}" and "{20,30}".
    text = text.substr(1, text.size() - 2);
    int depth = 0;
    size_t comma = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '{') ++depth;
        // A closing brace without an opener before it, as in "{1},{2}", is refused here.
        if (ch == '}' && --depth < 0) return false;
        if (ch == ',' && depth == 0) {
            // A second top-level comma means more than two parts, as in "{1,2,3}".
            if (comma != std::string_view::npos) return false;
            comma = i;
        }
    }
    if (depth != 0 || comma == std::string_view::npos) return false;
    first = trim(text.substr(0, comma));
    second = trim(text.substr(comma + 1));
    return true;
}

bool twoNumbers(std::string_view text, float& a, float& b) {
    std::string_view x, y;
    if (!splitPair(text, x, y)) return false;
    auto nx = toNumber(x), ny = toNumber(y);
    if (!nx || !ny) return false;
    // The outputs are written only once both numbers have been read.
    a = static_cast<float>(*nx);
    b = static_cast<float>(*ny);
    return true;
}

}  // namespace

bool parsePointString(std::string_view text, Vec2& out) {
    // These stay unset when parsing fails, so out is assigned only after success and otherwise
    // keeps its old value.
    float x, y;
    if (!twoNumbers(text, x, y)) return false;
    out = {x, y};
    return true;
}

bool parseSizeString(std::string_view text, Size& out) {
    float w, h;
    if (!twoNumbers(text, w, h)) return false;
    out = {w, h};
    return true;
}

bool parseRectString(std::string_view text, Rect& out) {
    std::string_view origin, size;
    // Collected in locals so that a good origin with a bad size leaves out untouched.
    Vec2 o;
    Size s;
    if (!splitPair(text, origin, size) || !parsePointString(origin, o) || !parseSizeString(size, s))
        return false;
    out = {o, s};
    return true;
}

}  // namespace engine
