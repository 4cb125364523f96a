// Planted for the layer check's own test: the store reaching up into the widgets.
#pragma once

#include "platform/paths.h"
#include "store/engine_store.h"
#include "ui/widgets/link.h"
