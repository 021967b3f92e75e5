// The one include of tinygltf: the same configuration for its implementation and its
// users. Images are decoded by our own hardened codecs and nothing is read from disk
// on a file's behalf (a model's buffers and images must be inside the .glb).
#pragma once
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <tiny_gltf.h>
#pragma clang diagnostic pop
