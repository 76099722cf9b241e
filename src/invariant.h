// Broken invariants in the lexical modules end the process with a message
// that names the source file, the line and the function. Unlike assert(),
// the check stays in release builds.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void invariant_failed(const char* condition, const char* file, int line, const char* function) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, condition);
    std::abort();
}

#define KELVARA_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : invariant_failed(#condition, __FILE__, __LINE__, __func__))
