#pragma once
// The keys of the run's ramp, hazard and pack tables: the ramp's tag, the hazard's kind and tag,
// the pack's tag.

#include <cstdio>
#include <string>

inline std::string rampTableKey(int tag) {
    char key[48];
    std::snprintf(key, sizeof key, "keyForRamps_%d", tag);
    return key;
}

inline std::string hazardTableKey(int kind, int tag) {
    char key[64];
    std::snprintf(key, sizeof key, "keyForAntagonist_%d_%d", kind, tag);
    return key;
}

inline std::string packTableKey(int tag) {
    char key[48];
    std::snprintf(key, sizeof key, "keyForHealthPack_%d", tag);
    return key;
}
