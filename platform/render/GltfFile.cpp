// tinygltf's implementation, compiled once.
#define TINYGLTF_IMPLEMENTATION
#include "platform/render/GltfFile.h"
