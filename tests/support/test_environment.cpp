// Linked into every test binary: SDL's dummy video and audio drivers for the whole process and
// the game binaries it starts, unless the one running the tests chose others. A window test then
// gets a window that needs no display, and no test opens the machine's sound card.

#include <cstdlib>

namespace {

const bool kDriversChosen = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
