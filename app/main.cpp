// lanehop — the game's one program: a window to play in, or headless for tests, benchmarks and bots.
#include <exception>
#include <iostream>

#include "app/Game.h"

int main(int argc, char** argv) {
    lanehop::Options options;
    int status = lanehop::ParseOptions(argc, argv, options);
    if (status >= 0) return status;
    try {
        return lanehop::RunGame(options);
    } catch (const std::exception& e) {
        std::cerr << "lanehop: " << e.what() << std::endl;
        return 1;
    }
}
