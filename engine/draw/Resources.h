// Where the drawing nodes find their files: one place that asks the engine's file service, so
// every image, sheet, font and particle file is searched the same way.
#pragma once

#include <string>

namespace engine::resources {

// The full path of a resource, or "" when no search path holds it (the file service warns once
// per missing name, so callers add no warning of their own for a missing file).
std::string fullPath(const std::string& name);
// Whether a resource exists, without any warning (for callers that warn in their own words).
bool exists(const std::string& name);
// The whole file; false when it is missing or unreadable.
bool read(const std::string& name, std::string& bytes);
// The folder part of a resource name, ending in "/" ("" for a bare name): sheets name their
// texture relative to themselves.
std::string folderOf(const std::string& name);

}  // namespace engine::resources
