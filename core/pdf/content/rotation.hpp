// Turning a rotated page's content upright.
#pragma once

#include <cstdint>

#include "core/pdf/content/interpreter.hpp"

namespace scrivex_core::pdf {

// Maps run boxes, image and asset boxes and ruling segments of a page
// displayed with /Rotate rotation (degrees) into the upright page of width
// and height (the MediaBox extents). Only multiples of 90 move anything.
// Run origins and baselines move with their boxes where the text reads
// left to right across the turned page.
void normalize_rotation(ContentExtraction& content, std::int32_t rotation, float width, float height);

}  // namespace scrivex_core::pdf
