// Tests, benchmarks and fuzz targets start from a fresh process state with the saver's own reset.
#pragma once

#include "saver/reset_every_module.h"
