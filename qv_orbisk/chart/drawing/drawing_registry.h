// The drawing tools by key: each figure class registers the keys it serves
// (with a creator and a display name) from a global initializer of its own
// source file, and the factory turns a key into a fresh object. Keys are
// case-sensitive; an unknown key makes nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

namespace kit {
class PropExchange;
}

using DrawingObjectCreator = std::function<DrawingObjectPtr()>;

// Stores or replaces the key's entry; an empty display name becomes the key.
// Returns 0, for the global int of a registration.
int register_drawing_object_type(const std::string& key, DrawingObjectCreator creator,
                                 const std::string& displayName);
// A new object of the key, with its type key and its display name as the
// instance name; empty for a key not registered.
DrawingObjectPtr create_drawing_object(const std::string& key);
// The registered keys, in key order.
std::vector<std::string> drawing_object_type_keys();

// One saved figure: the object of the section's "Type" loaded from the
// section (mode as in DoPropExchange). Empty, with nothing else read, when
// the type is missing or not registered: the caller skips the entry.
DrawingObjectPtr load_drawing_object(kit::PropExchange& section, int mode = 0);
