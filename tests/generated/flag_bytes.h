// The five condition-code bytes of cpu_state as one XNZVC value (bit 4 X,
// bit 0 C), the way the status register holds them.
#pragma once

#include <cstdint>

#include "exec/cpu_state.h"

inline void set_ccr_bytes(uint32_t ccr) {
    cpu_state.x_flag = (ccr >> 4) & 1;
    cpu_state.n_flag = (ccr >> 3) & 1;
    cpu_state.z_flag = (ccr >> 2) & 1;
    cpu_state.v_flag = (ccr >> 1) & 1;
    cpu_state.c_flag = ccr & 1;
}

inline uint32_t ccr_bytes() {
    const cpu_state_record& s = cpu_state;
    return static_cast<uint32_t>(s.x_flag << 4 | s.n_flag << 3 | s.z_flag << 2 | s.v_flag << 1 | s.c_flag);
}

// True when every flag byte holds 0 or 1.
inline bool flag_bytes_are_boolean() {
    const cpu_state_record& s = cpu_state;
    return s.x_flag <= 1 && s.n_flag <= 1 && s.z_flag <= 1 && s.v_flag <= 1 && s.c_flag <= 1;
}
