#pragma once
// The keys of the run's ramp, hazard and pack tables: the ramp's tag, the hazard's kind and tag,
// the pack's tag.
//
// The tags come from counters that rise for the whole process, so a key's digit count grows as
// the process plays on ("keyForRamps_9999", then "keyForRamps_10000"). Compared as plain strings
// the tables would walk a newer ramp before an older one once the tags crossed such a boundary,
// and the same run would play differently in a fresh process than after many runs. TableKeyOrder
// compares the numbers in a key by value, so the tables walk in the order their objects were made.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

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

/// Orders table keys piece by piece: runs of digits by their value, the text between them as
/// text. The keys' numbers have no leading zeros, so the shorter run is the smaller number; two
/// different strings never compare equal.
struct TableKeyOrder {
    bool operator()(std::string_view a, std::string_view b) const {
        std::size_t i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            if (isDigit(a[i]) && isDigit(b[j])) {
                const std::size_t endA = digitsEnd(a, i), endB = digitsEnd(b, j);
                const std::string_view numberA = a.substr(i, endA - i);
                const std::string_view numberB = b.substr(j, endB - j);
                if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
                if (numberA != numberB) return numberA < numberB;
                i = endA;
                j = endB;
                continue;
            }
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
        return a.size() - i < b.size() - j;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static std::size_t digitsEnd(std::string_view s, std::size_t from) {
        while (from < s.size() && isDigit(s[from])) ++from;
        return from;
    }
};
