#pragma once
// The --data option as the game and the lab both take it.
#include "engine/CommandLine.h"

namespace app {

inline engine::CommandLineOption DataOption() {
    return {"--data", "DIR",
            "the data folder holding Data/ (default: $MOLARION_DATA, else\n"
            "share/molarion beside the program's folder)"};
}

} // namespace app
