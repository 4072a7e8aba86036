/*
 * Reads a property value as one expected alternative, with a fallback when it holds another;
 * numbers are not converted, so an int 2 reads as float 0.0.
 */
#include "qv_orbisk/chart/drawing/property_value.h"

namespace {

template <typename T>
T read_or(const PropertyValue& value, T fallback) {
  const T* held = std::get_if<T>(&value);
  return held ? *held : fallback;
}

}  // namespace

std::uint32_t property_as_color(const PropertyValue& value) {
  return read_or<std::uint32_t>(value, kOpaqueBlack);
}

int property_as_int(const PropertyValue& value) { return read_or<int>(value, 0); }

float property_as_float(const PropertyValue& value) { return read_or<float>(value, 0.0f); }
