// The bytes the process holds from the heap now: the address sanitizer's
// own count in a sanitizer build (its allocator stands in for the C
// library's), the C library's otherwise. Meant for differences taken around
// a piece of work in one thread, not for absolute figures.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KAV_HEAPBYTES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAV_HEAPBYTES_ASAN 1
#endif
#endif

#ifdef KAV_HEAPBYTES_ASAN
// From the sanitizer's run-time library (its interface header is not always
// installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace KavTest {

inline long long heapBytes()
{
#ifdef KAV_HEAPBYTES_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#else
    const struct mallinfo info = mallinfo();
    return static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
#endif
}

} // namespace KavTest
