// Exports only two of the scanner library's entry points.
#include "scanner/Csp2Api.h"

extern "C" {
__attribute__((visibility("default"))) int32_t csp2InitEx(int32_t)
{
    return 0;
}
__attribute__((visibility("default"))) int32_t csp2Interrogate(void)
{
    return 0;
}
}
