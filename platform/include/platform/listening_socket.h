#pragma once
// How a listening TCP socket is set up on this operating system.

namespace platform {

// Whether a listening socket should set SO_REUSEADDR. On Linux that only lets a restarted program
// listen again while the previous run's connections linger in TIME_WAIT; on Windows it would let
// a second program bind the same port and share its connections, so it stays off there and a
// busy port is reported as busy.
bool listener_reuses_address();

}  // namespace platform
