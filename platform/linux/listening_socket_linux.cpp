/*
 * Gives the fixed Linux answer on whether listeners set SO_REUSEADDR.
 */
#include "platform/listening_socket.h"

namespace platform {

bool listener_reuses_address() { return true; }

}  // namespace platform
