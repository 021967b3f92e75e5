// The button widget (declared with the other selectables).
#pragma once
#include "platform/ui/Selectable.h"
