#include "concat.h"

#include "diag.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Kindname {
    char kind;
    const char* prefix;
};

// One table for both directions of the kind marker.
constexpr Kindname kKinds[] = {{'a', "AHS "}, {'e', "EHS "}, {'r', "EHR "}, {'s', "SFX "}, {'v', "VVD "},
                               {'l', "SLK "}, {'p', "VS  "}, {'k', "KKD "}, {'n', "NSL "}, {'d', "DIV "}};

}  // namespace

void concat_error(const char* message, int level) {
    log_printf("Error during concat : %s\n", message);
    log_flush();
    if (level == 0 || level == 1) std::exit(1);
}

Markerinfo make_marker(const std::string& text, int position, int number) {
    Markerinfo m;
    m.position = position;
    m.name = number != 0 ? text + std::to_string(number) : text;
    if (m.name.size() > kMarkerNameMax) m.name.resize(kMarkerNameMax);
    return m;
}

const char* kind_prefix(char kind) {
    for (const Kindname& k : kKinds)
        if (k.kind == kind && kind != 'd') return k.prefix;
    return "";
}

char marker_kind(const std::string& name) {
    if (name.size() < 3) return 0;
    for (const Kindname& k : kKinds)
        if (name.compare(0, 3, k.prefix, 3) == 0) return k.kind;
    return 0;
}
