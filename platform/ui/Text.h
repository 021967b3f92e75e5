// The text widget (declared with the other graphics).
#pragma once
#include "platform/ui/Graphic.h"
