// Q7_ADDRESS_SANITIZER is 1 where AddressSanitizer instruments the build:
// gcc says so with __SANITIZE_ADDRESS__, clang only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define Q7_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Q7_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef Q7_ADDRESS_SANITIZER
#define Q7_ADDRESS_SANITIZER 0
#endif
