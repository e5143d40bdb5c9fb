// Cost of one preference write (a durable SQLite commit) and one read, on a store in a scratch folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.hpp"
#include "engine/services/preferences.hpp"

namespace {

// A preference store in a new temporary directory of its own, so each benchmark starts with no
// stored keys. The object owns both and removes them when it goes out of scope.
class ScratchStore {
public:
    ScratchStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tumblix-bench-prefs-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the path is copied to dir_ only after this call.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        prefs_ = engine::Preferences::open(dir_ + "/prefs.db", dir_ + "/prefs.key");
    }
    ~ScratchStore() {
        // Released before the directory goes, because members are otherwise destroyed only after
        // this body has run, when the files would already be deleted.
        prefs_.reset();
        std::error_code ignored;
        // The error_code overload reports failure without throwing a filesystem error out of the
        // destructor.
        std::filesystem::remove_all(dir_, ignored);
    }
    engine::Preferences& prefs() { return *prefs_; }

private:
    std::string dir_;
    std::unique_ptr<engine::Preferences> prefs_;
};

void BM_PreferenceWriteInt(benchmark::State& state) {
    ScratchStore store;
    int i = 0;
    // The value grows on each pass, so no write repeats the one before it.
    for (auto _ : state) benchmark::DoNotOptimize(store.prefs().setInt("keyForNumberOfLivesUsed", ++i));
}
BENCHMARK(BM_PreferenceWriteInt);

void BM_PreferenceWriteSecret(benchmark::State& state) {
    ScratchStore store;
    store.prefs().markSecret("facebooktoken");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.prefs().setString("facebooktoken", "EAAB-bench-token"));
}
BENCHMARK(BM_PreferenceWriteSecret);

void BM_PreferenceReadInt(benchmark::State& state) {
    ScratchStore store;
    // Written before the loop, so it is not timed; 7 differs from the fallback of 10.
    store.prefs().setInt("keyForNumberOfLivesUsed", 7);
    for (auto _ : state) benchmark::DoNotOptimize(store.prefs().getInt("keyForNumberOfLivesUsed", 10));
}
BENCHMARK(BM_PreferenceReadInt);

void BM_PreferenceReadAbsent(benchmark::State& state) {
    ScratchStore store;
    // Nothing has written this key in the new store, so this times the lookup that misses.
    for (auto _ : state) benchmark::DoNotOptimize(store.prefs().getFloat("Music_Value_", 1.0f));
}
BENCHMARK(BM_PreferenceReadAbsent);

void BM_PreferenceReadSecret(benchmark::State& state) {
    ScratchStore store;
    store.prefs().markSecret("facebooktoken");
    store.prefs().setString("facebooktoken", "EAAB-bench-token");
    for (auto _ : state) benchmark::DoNotOptimize(store.prefs().getString("facebooktoken"));
}
BENCHMARK(BM_PreferenceReadSecret);

}  // namespace
