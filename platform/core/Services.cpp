/*
 * Makes the one shared hub on first use, thread-safely.
 */
#include "platform/core/Services.h"

namespace talon {

Services& Services::hub() {
    static Services services;
    return services;
}

} // namespace talon
