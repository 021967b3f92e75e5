#include "platform/core/Log.h"

int main(int argc, char** argv) {
    talon::Log::info("talon starting");
    return 0;
}
