// assetgen: draws, synthesises and writes the whole asset pack of the game.
//   assetgen --out DIR [--contact-sheet FILE.png]
// Output is deterministic: the same generator writes the same bytes every run.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "contact_sheet.hpp"
#include "generators.hpp"

namespace {

// Returns 2, so a caller can tell a wrong command line from a failed run, which exits with 1.
int usage(const char* why) {
    std::fprintf(stderr, "assetgen: %s\nusage: assetgen --out DIR [--contact-sheet FILE.png]\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::string contactSheet;
    for (int i = 1; i < argc; ++i) {
        // An option given last, without its value, fails both comparisons below and ends in the
        // usage message.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--contact-sheet") == 0 && hasValue) {
            contactSheet = argv[++i];
        } else {
            return usage((std::string("unknown or incomplete argument ") + argv[i]).c_str());
        }
    }
    if (out.empty()) return usage("--out is required");

    const auto started = std::chrono::steady_clock::now();
    try {
        assetgen::Pack pack(out);
        const std::vector<std::function<void(assetgen::Pack&)>> modules = {
            assetgen::generatePictures, assetgen::generateFonts, assetgen::generateSounds,
            assetgen::generateEmitters, assetgen::generateData};

        // One slot per module, sized before the threads start, so each worker writes its own
        // element and needs no lock.
        std::vector<std::exception_ptr> failures(modules.size());
        std::vector<std::thread> workers;
        for (std::size_t i = 0; i < modules.size(); ++i) {
            workers.emplace_back([&, i] {
                // An exception that leaves a thread's function ends the process through
                // std::terminate, so it is parked here and rethrown on the main thread.
                try {
                    modules[i](pack);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        }
        // The workers hold references to pack, modules and failures, so they must be joined before
        // anything here can throw past them.
        for (auto& worker : workers) worker.join();
        // With several failures the first in module order is reported, whichever happened first in
        // time.
        for (const auto& failure : failures) {
            if (failure) std::rethrow_exception(failure);
        }
        // Runs after the joins, when the workers have stopped using the pack, and is skipped if a
        // module failed.
        if (!contactSheet.empty()) assetgen::writeContactSheet(pack, contactSheet);

        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("assetgen: %llu files, %.1f MiB in %.1f s -> %s\n",
                    static_cast<unsigned long long>(pack.filesWritten()),
                    static_cast<double>(pack.bytesWritten()) / (1024.0 * 1024.0), seconds, out.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
