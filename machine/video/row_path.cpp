// The choice of row path, made once at start-up from what the processor has.
#include "machine/video/row_path.h"

namespace {

row_path widest_path() {
    if (row_path_available(row_path::avx512)) return row_path::avx512;
    if (row_path_available(row_path::avx2)) return row_path::avx2;
    return row_path::scalar;
}

row_path path_in_use = widest_path();

} // namespace

bool row_path_available(row_path path) {
    // Before main the library's own start-up may not have run yet.
    __builtin_cpu_init();
    switch (path) {
    case row_path::scalar: return true;
    case row_path::avx2: return __builtin_cpu_supports("avx2");
    case row_path::avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl");
    }
    return false;
}

row_path row_path_in_use() { return path_in_use; }

bool use_row_path(row_path path) {
    if (!row_path_available(path)) return false;
    path_in_use = path;
    return true;
}

const char* row_path_name(row_path path) {
    switch (path) {
    case row_path::scalar: return "scalar";
    case row_path::avx2: return "avx2";
    case row_path::avx512: return "avx512";
    }
    return "?";
}
