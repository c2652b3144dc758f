// SPDX-License-Identifier: MIT
// Whether this build checks memory and undefined behaviour as it runs (the
// asan preset). Under those checks every run costs several times what it
// costs elsewhere; a sweep that repeats a run at each of its calls may
// then keep to the runs that reach code or files no other run of the
// sweep reaches, as each says, while the default preset runs it whole.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif
