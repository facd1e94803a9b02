// How the renderer draws its rows of pixels: a plain loop a pixel at a time,
// or 8 to 16 pixels at a time with the widest vector instructions the
// processor has, chosen once at start-up.
#pragma once

enum class row_path { scalar, avx2, avx512 };
constexpr row_path row_paths[] = {row_path::scalar, row_path::avx2, row_path::avx512};

bool row_path_available(row_path path);
// The widest available path unless another was asked for.
row_path row_path_in_use();
// False, changing nothing, when the processor lacks the path.
bool use_row_path(row_path path);
const char* row_path_name(row_path path);
