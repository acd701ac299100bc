// The 1-based views live with the forward responses, the lowest layer that
// uses them; this header keeps the engine's include path for its callers.
#pragma once

#include "response/onebased.hpp"
