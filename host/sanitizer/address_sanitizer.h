// SKELWYN_ADDRESS_SANITIZER is defined where this unit is built with
// AddressSanitizer: gcc says so by __SANITIZE_ADDRESS__, clang 14 only
// through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define SKELWYN_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKELWYN_ADDRESS_SANITIZER
#endif
#endif
