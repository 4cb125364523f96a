// Planted for the layer check's own test: the bottom layer reaching the top, spaced out.
  #  include "capture/frm_web_browser.h"
