#pragma once
// A request the server refuses: thrown by a route's handler, it becomes the
// answer {"error": <name>, "message": <text>} with its status.
#include "services/Errors.h"

#include <string>

namespace server {

struct HttpRefusal {
    int status;
    services::ErrorCode code;
    std::string message;
};

} // namespace server
