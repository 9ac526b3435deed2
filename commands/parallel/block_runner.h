// The runner of the block by block coding and decoding now lives with the
// library's reader; the commands' pipelines include it from here as before.
#pragma once
#include "lib/block_runner.h"
