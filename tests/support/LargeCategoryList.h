#pragma once

#include <QString>

#include <string>

namespace tarnwell::testing {

// As many entries as the service may send in a category list.
inline constexpr int largeCategoryListSize = 100'000;

// The i-th name of the large list: domains for the first half, bundle identifiers for the second.
QString largeCategoryListName(int i);

// The large category list as the service sends it, keyed by the real hashed names so that the name filter finds
// them; half of the entries sensitive, a handful of slugs shared by all. Hashing the names costs more than reading
// the list: build it once.
std::string largeCategoryListJson();

} // namespace tarnwell::testing
