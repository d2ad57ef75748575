#pragma once

#include "assemble/parser.h"
#include "base/run_state.h"
