// Planted for the layer check's own test: one window folder reaching into another on its layer.
#include "ui/manager/frm_engines.h"
#include "ui/widgets/link.h"
