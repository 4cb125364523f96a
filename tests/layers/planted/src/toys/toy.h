// Planted for the layer check's own test: a folder that is not in the layer order.
#pragma once

#include "store/engine_store.h"
