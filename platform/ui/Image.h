// The image widget (declared with the other graphics). Not to be confused with
// platform/media/Image.h, the decoded picture (talon::Image).
#pragma once
#include "platform/ui/Graphic.h"
